// The X server and client of the window tests.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include "xvfb.h"

namespace {

// Splits the time because nanosleep wants the nanoseconds below one second: 1500 ms becomes 1 s
// and 500000000 ns. A signal can end the pause early.
void pause_ms (int ms)
{
  struct timespec t = {ms / 1000, long(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

} // namespace

// Starts the server in a child process, which picks a free display and writes its number to a
// pipe. The parent waits for that line and puts it into DISPLAY, so XClient::open must come after
// a successful start. On failure the reason is left in why.
bool Xvfb::start (std::string *why)
{
  int fds[2];
  if (pipe(fds)) {
    *why = std::string("pipe: ") + strerror(errno);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + strerror(errno);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    // Xvfb's chatter would mix with the test's output.
    int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    // The libraries a sanitizer build preloads into the tests (see
    // test/CMakeLists.txt) are not for the server, which fails with them.
    unsetenv("LD_PRELOAD");
    // The write end of the pipe stays open across exec, and the server is told its number as text.
    std::string fd = std::to_string(fds[1]);
    // Without -noreset the server resets when its last client leaves,
    // and a client connecting during the reset is turned away.
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen",
          "0", "1024x768x24", "-nolisten", "tcp", "-noreset",
          (char *) nullptr);
    // Reached only if execl fails. _exit skips the exit handlers and the buffered output inherited
    // from the parent, and the closing pipe tells the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report the end of the pipe, and a dead
  // server would be noticed only by the timeout.
  close(fds[1]);
  // Stored before the wait so that stop() can end the child if no number arrives.
  pid_ = pid;
  std::string number;
  struct pollfd p = {fds[0], POLLIN, 0};
  // The number may come in pieces, so reading goes on until the newline that ends it.
  while (number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 10000) <= 0) {
      *why = "Xvfb: no display number within 10 s";
      break;
    }
    char c[16];
    ssize_t n = read(fds[0], c, sizeof(c));
    if (n <= 0) {
      *why = "Xvfb: ended before giving a display number";
      break;
    }
    number.append(c, size_t(n));
  }
  close(fds[0]);
  size_t end = number.find('\n');
  if (end == std::string::npos) {
    // The reason was set before leaving the loop. Here the child is ended and reaped.
    stop();
    return false;
  }
  // "99" and a newline become ":99". The final 1 in setenv replaces a DISPLAY inherited from the
  // user's session.
  display_ = ":" + number.substr(0, end);
  setenv("DISPLAY", display_.c_str(), 1);
  return true;
}

void Xvfb::stop ()
{
  // Makes a second stop harmless. It also keeps 0 and -1 away from kill, which would signal a
  // whole group of processes.
  if (pid_ <= 0)
    return;
  kill(pid_, SIGTERM);
  int status;
  // Waits until the server is gone, so no zombie remains, and tries again when a signal interrupts
  // the wait.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR)
    ;
  pid_ = -1;
}

// Compares the three colour bytes one by one and ignores the top byte. With a tolerance of 8,
// 0x102030 matches 0x182030 but not 0x192030. The limit holds for each byte, not for their sum.
bool near_colour (uint32_t a, uint32_t b, int tolerance)
{
  for (int shift = 0; shift < 24; shift += 8) {
    int d = int((a >> shift) & 0xff) - int((b >> shift) & 0xff);
    if (d > tolerance || d < -tolerance)
      return false;
  }
  return true;
}

// Gives the matching fraction of a rectangle whose right and bottom edges are exclusive. Parts
// beyond the picture's right or bottom are left out of the count: columns 5 to 20 of a picture 10
// wide cover 5 pixels a row. x0 and y0 are not clipped, so they must not be negative.
double Picture::share (int x0, int y0, int x1, int y1, uint32_t rgb,
                       int tolerance) const
{
  long n = 0, hit = 0;
  for (int y = y0; y < y1 && y < h; y++)
    for (int x = x0; x < x1 && x < w; x++) {
      n++;
      hit += near_colour(at(x, y), rgb, tolerance);
    }
  // A rectangle with no pixel inside the picture gives 0 instead of a division by zero.
  return n ? double(hit) / double(n) : 0;
}

bool Picture::save_png (const std::string &path) const
{
  FILE *f = fopen(path.c_str(), "wb");
  if (! f)
    return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Created before setjmp, so a jump out of libpng does not bypass its construction or its
  // destructor.
  std::vector<png_byte> row(size_t(w) * 3);
  bool ok = png && info;
  // setjmp returns 0 at first. An error inside libpng jumps back here with a non-zero value, and
  // control then goes on to the clean-up.
  if (ok && setjmp(png_jmpbuf(png)))
    ok = false;
  else if (ok) {
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        uint32_t p = at(x, y);
        // Splits 0xRRGGBB from the top: 0x112233 is stored as 0x11, 0x22, 0x33. Each cast keeps
        // the low byte.
        row[size_t(x) * 3] = png_byte(p >> 16);
        row[size_t(x) * 3 + 1] = png_byte(p >> 8);
        row[size_t(x) * 3 + 2] = png_byte(p);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
  }
  png_destroy_write_struct(&png, &info);
  // fclose comes first so that the file is closed even after an error. Its result counts because
  // buffered data may fail to reach the disk only now.
  return fclose(f) == 0 && ok;
}

XClient::~XClient ()
{
  // xcb_connect returns an object even when connecting fails, so a failed open is released here
  // too.
  if (conn)
    xcb_disconnect(conn);
}

bool XClient::open ()
{
  // A null name means the display in DISPLAY, which Xvfb::start sets.
  conn = xcb_connect(nullptr, nullptr);
  return ! xcb_connection_has_error(conn);
}

// Looks for a visible top-level window with exactly this title, trying every 20 ms. A timeout of
// 100 gives six tries, at 0, 20 and so on up to 100. Time spent on server requests is not counted,
// so the real wait can be longer. Returns 0 if none is found.
xcb_window_t XClient::find (const std::string &title, int timeout_ms)
{
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(
      conn, xcb_query_tree(conn, screen->root), nullptr);
    xcb_window_t found = 0;
    if (tree) {
      xcb_window_t *child = xcb_query_tree_children(tree);
      for (int i = 0; ! found && i < xcb_query_tree_children_length(tree);
           i++) {
        // The length is counted in 4-byte units, so up to 1024 bytes of title are fetched.
        xcb_get_property_reply_t *p = xcb_get_property_reply(
          conn, xcb_get_property(conn, 0, child[i], XCB_ATOM_WM_NAME,
                                 XCB_ATOM_STRING, 0, 256), nullptr);
        xcb_get_window_attributes_reply_t *a =
          xcb_get_window_attributes_reply(
            conn, xcb_get_window_attributes(conn, child[i]), nullptr);
        // Either reply is null if the window vanished after the tree was read. The title has no
        // terminating zero, so its length is passed along.
        if (p && a && a->map_state == XCB_MAP_STATE_VIEWABLE &&
            std::string(static_cast<const char *>(
                          xcb_get_property_value(p)),
                        size_t(xcb_get_property_value_length(p))) == title)
          found = child[i];
        free(a);
        free(p);
      }
      free(tree);
    }
    if (found)
      return found;
    pause_ms(20);
  }
  return 0;
}

// Searches the server's keyboard table, which has one row of keysyms for each keycode, and returns
// 0 if the symbol is not there. Keycodes start at 8, so 0 cannot be mistaken for a key.
xcb_keycode_t XClient::keycode (uint32_t keysym)
{
  const xcb_setup_t *setup = xcb_get_setup(conn);
  uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t *map = xcb_get_keyboard_mapping_reply(
    conn, xcb_get_keyboard_mapping(conn, setup->min_keycode, count), nullptr);
  if (! map)
    return 0;
  xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(map);
  xcb_keycode_t found = 0;
  for (int k = 0; ! found && k < count; k++)
    for (int j = 0; j < map->keysyms_per_keycode; j++)
      if (syms[k * map->keysyms_per_keycode + j] == keysym) {
        found = xcb_keycode_t(setup->min_keycode + k);
        break;
      }
  free(map);
  return found;
}

// Delivers an event and waits for the server's verdict, so a refusal such as an unknown window
// shows up as false. xcb reads 32 bytes from event, which is why the callers fill a buffer of that
// size.
bool XClient::send (xcb_window_t w, const void *event)
{
  // An empty event mask delivers to the client that made the window.
  xcb_generic_error_t *e = xcb_request_check(
    conn, xcb_send_event_checked(conn, 0, w, 0,
                                 static_cast<const char *>(event)));
  free(e);
  return ! e;
}

bool XClient::key (xcb_window_t w, uint32_t keysym)
{
  // The zeroed buffer leaves the modifier state empty and the time at 0, the value of
  // XCB_CURRENT_TIME.
  char buf[32] = {};
  auto *e = reinterpret_cast<xcb_key_press_event_t *>(buf);
  e->response_type = XCB_KEY_PRESS;
  e->detail = keycode(keysym);
  e->root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  e->event = w;
  e->same_screen = 1;
  // A symbol without a key ends here with false, and nothing is sent.
  return e->detail && send(w, buf);
}

// Sends the press only, with no release after it. x and y are relative to the window.
bool XClient::button (xcb_window_t w, uint8_t button, int16_t x, int16_t y)
{
  char buf[32] = {};
  auto *e = reinterpret_cast<xcb_button_press_event_t *>(buf);
  e->response_type = XCB_BUTTON_PRESS;
  e->detail = button;
  e->root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  e->event = w;
  e->event_x = x;
  e->event_y = y;
  e->same_screen = 1;
  return send(w, buf);
}

bool XClient::motion (xcb_window_t w, int16_t x, int16_t y)
{
  char buf[32] = {};
  auto *e = reinterpret_cast<xcb_motion_notify_event_t *>(buf);
  e->response_type = XCB_MOTION_NOTIFY;
  e->root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  e->event = w;
  e->event_x = x;
  e->event_y = y;
  e->same_screen = 1;
  return send(w, buf);
}

// Asks the window's program to close it, as a window manager does for its close button. The window
// is not destroyed here, so true means only that the message was delivered.
bool XClient::close (xcb_window_t w)
{
  auto atom = [this] (const char *name) {
    // The 0 has the server create the name if it is new, so atom 0 comes back only when the
    // request fails.
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
      conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : 0;
    free(r);
    return a;
  };
  char buf[32] = {};
  auto *e = reinterpret_cast<xcb_client_message_event_t *>(buf);
  e->response_type = XCB_CLIENT_MESSAGE;
  e->format = 32;
  e->window = w;
  e->type = atom("WM_PROTOCOLS");
  e->data.data32[0] = atom("WM_DELETE_WINDOW");
  e->data.data32[1] = XCB_CURRENT_TIME;
  return send(w, buf);
}

// Changes the size at the server and waits for the answer. The window's program may not have
// redrawn yet when this returns.
bool XClient::resize (xcb_window_t w, uint16_t width, uint16_t height)
{
  uint32_t v[2] = {width, height};
  xcb_generic_error_t *e = xcb_request_check(
    conn, xcb_configure_window_checked(
      conn, w, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, v));
  free(e);
  return ! e;
}

bool XClient::size (xcb_window_t w, uint16_t *width, uint16_t *height)
{
  // On failure width and height are left unwritten.
  xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(
    conn, xcb_get_geometry(conn, w), nullptr);
  if (! g)
    return false;
  *width = g->width;
  *height = g->height;
  free(g);
  return true;
}

// Reads the window's current pixels. If the size or the image cannot be had, for example because
// the window is not visible, the picture comes back as constructed, without pixels.
Picture XClient::shot (xcb_window_t w)
{
  Picture p;
  uint16_t width, height;
  if (! size(w, &width, &height))
    return p;
  xcb_get_image_reply_t *img = xcb_get_image_reply(
    conn, xcb_get_image(conn, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, 0, width,
                        height, ~0u), nullptr);
  // Depth 24 comes as 32 bits a pixel, blue in the lowest byte.
  if (! img || xcb_get_image_data_length(img) < int(width) * height * 4) {
    // Short data means fewer than 4 bytes a pixel, and the loop below would read past its end. A
    // window of 100 by 50 needs 20000 bytes.
    free(img);
    return p;
  }
  const uint32_t *data =
    reinterpret_cast<const uint32_t *>(xcb_get_image_data(img));
  p.w = width;
  p.h = height;
  p.pixel.resize(size_t(width) * height);
  // Clears the top byte, which carries no colour at this depth, so pixels compare directly with
  // 0xRRGGBB values.
  for (size_t i = 0; i < p.pixel.size(); i++)
    p.pixel[i] = data[i] & 0xffffff;
  free(img);
  return p;
}
