// The OpenGL ES window on X11: EGL draws straight into the X window
// and the loop never waits, drawing and swapping after every drained
// batch of events; the pace comes from the swap and from the scene
// sequencer's cap. Events sent by other clients count as real ones
// (there may be no window manager to send them).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <xkbcommon/xkbcommon-x11.h>
#include "window/egl/xcb/window_egl_xcb.h"

namespace {

// Each bit feeds a case of window_egl_xcb_event; the structure bit brings the configure events.
// Client messages need no bit, as the window manager sends them straight to the client that made
// the window.
constexpr uint32_t EVENT_MASK = XCB_EVENT_MASK_KEY_PRESS |
  XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION |
  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
// 0x1 for keys, 0x4 for buttons, 0x40 for motion, 0x8000 for exposure and 0x20000 for structure
// add up to this.
static_assert(EVENT_MASK == 0x28045);
// X reads the value list in ascending order of the mask bits, so the back pixel (0x2) must stand
// before the event mask (0x800) in the values of window_egl_xcb_run.
static_assert(XCB_CW_BACK_PIXEL + 0 == 0x2 && XCB_CW_EVENT_MASK == 0x800);

// The sizes are minimums: EGL may choose a configuration with more bits.
const EGLint CONFIG_ATTRIBUTES[] = {
  EGL_SURFACE_TYPE, EGL_WINDOW_BIT,
  EGL_BLUE_SIZE, 8,
  EGL_GREEN_SIZE, 8,
  EGL_RED_SIZE, 8,
  EGL_DEPTH_SIZE, 8,
  EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
  EGL_NONE,
};

const EGLint CONTEXT_ATTRIBUTES[] = {
  EGL_CONTEXT_MAJOR_VERSION, 3,
  EGL_CONTEXT_MINOR_VERSION, 0,
  EGL_NONE,
};

void need (const void *window, const char *who)
{
  if (! window) {
    err_write_1(who);
    err_puts(": no window");
    abort();
  }
}

// Everything a run makes on the X side, released by release().
struct Run {
  xcb_connection_t *conn;
  xcb_window_t window;
  struct xkb_context *ctx;
  struct xkb_keymap *keymap;
  struct xkb_state *state;
  // Allocated by XCB and released with free. It may be NULL, and then no close message is
  // recognised.
  xcb_intern_atom_reply_t *wm_delete;
};

// Accepts a Run that was only partly filled, so every failure after the connection can end here.
// The state goes before its keymap and the keymap before its context.
void release (Run *r)
{
  if (r->state)
    xkb_state_unref(r->state);
  if (r->keymap)
    xkb_keymap_unref(r->keymap);
  if (r->ctx)
    xkb_context_unref(r->ctx);
  free(r->wm_delete);
  // Closing the connection also makes the server destroy the window, which is why nothing destroys
  // it by name.
  xcb_disconnect(r->conn);
}

// Waits for the server's answer. The caller frees the reply, which is NULL when the request
// failed.
xcb_intern_atom_reply_t * intern (xcb_connection_t *conn, const char *name)
{
  // Made when missing: on a server where no window manager ran yet an
  // existing-only lookup gives atom 0, and the property set with it
  // would be refused.
  return xcb_intern_atom_reply(
    conn, xcb_intern_atom(conn, 0, uint16_t(strlen(name)), name), nullptr);
}

// The sizes start at 0 and stay so if a query fails.
void surface_size (WindowEGL *w)
{
  EGLint width = 0;
  EGLint height = 0;
  eglQuerySurface(w->egl_display, w->egl_surface, EGL_WIDTH, &width);
  eglQuerySurface(w->egl_display, w->egl_surface, EGL_HEIGHT, &height);
  w->window.pixel_w = U64(width);
  w->window.pixel_h = U64(height);
}

// EGL on the XCB platform, drawing into the X window; each failure
// leaves what was made in the record for window_egl_clean.
bool setup (WindowEGL *w, xcb_connection_t *conn, xcb_window_t window)
{
  w->egl_display = eglGetPlatformDisplay(EGL_PLATFORM_XCB_EXT, conn,
                                         nullptr);
  if (w->egl_display == EGL_NO_DISPLAY) {
    err_puts("window_egl_xcb_setup: eglGetDisplay failed");
    return false;
  }
  if (! eglInitialize(w->egl_display, nullptr, nullptr)) {
    err_puts("window_egl_xcb_setup: eglInitialize failed");
    return false;
  }
  EGLint count = 0;
  // The call can succeed with no match, so the count is checked as well.
  if (! eglChooseConfig(w->egl_display, CONFIG_ATTRIBUTES, &w->egl_config,
                        1, &count) || count != 1) {
    err_puts("window_egl_xcb_setup: eglChooseConfig failed");
    return false;
  }
  // Comes before eglCreateContext, which makes a context for the API bound at that moment.
  eglBindAPI(EGL_OPENGL_ES_API);
  // The XCB platform takes the address of the window id.
  w->egl_surface = eglCreatePlatformWindowSurface(w->egl_display,
                                                  w->egl_config, &window,
                                                  nullptr);
  if (w->egl_surface == EGL_NO_SURFACE) {
    err_puts("window_egl_xcb_setup: eglCreateWindowSurface failed");
    return false;
  }
  EGLContext context = eglCreateContext(w->egl_display, w->egl_config,
                                        EGL_NO_CONTEXT, CONTEXT_ATTRIBUTES);
  if (context == EGL_NO_CONTEXT) {
    err_puts("window_egl_xcb_setup: eglCreateContext failed");
    return false;
  }
  // Stored before it is made current: should the next step fail, window_egl_clean still finds the
  // context and destroys it.
  w->window.handle = context;
  if (! eglMakeCurrent(w->egl_display, w->egl_surface, w->egl_surface,
                       context)) {
    err_puts("window_egl_xcb_setup: eglMakeCurrent failed");
    return false;
  }
  const GLubyte *version = glGetString(GL_VERSION);
  if (version) {
    err_write_1("OpenGL Version: ");
    err_puts(reinterpret_cast<const char *>(version));
  }
  // Gives load real pixel sizes, before any configure event has arrived.
  surface_size(w);
  return true;
}

// The keyboard of the X server, read once.
bool keyboard (Run *r)
{
  // Context, keymap and state build on each other in this order. Each goes into the Run at once,
  // so release() finds it if a later step fails.
  if (! (r->ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS))) {
    err_puts("window_egl_xcb_run: xkb_context_new failed");
    return false;
  }
  // Must succeed before the other xkb_x11 calls can use the connection; 1 is its success value.
  if (xkb_x11_setup_xkb_extension(r->conn, 1, 0,
                                  XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                                  nullptr, nullptr, nullptr,
                                  nullptr) != 1) {
    err_puts("window_egl_xcb_run: xkb_x11_setup_xkb_extension failed");
    return false;
  }
  int32_t device = xkb_x11_get_core_keyboard_device_id(r->conn);
  if (device == -1) {
    err_puts("window_egl_xcb_run: xkb_x11_get_core_keyboard_device_id"
             " failed");
    return false;
  }
  r->keymap = xkb_x11_keymap_new_from_device(r->ctx, r->conn, device,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (! r->keymap) {
    err_puts("window_egl_xcb_run: xkb_x11_keymap_new_from_device failed");
    return false;
  }
  r->state = xkb_x11_state_new_from_device(r->keymap, r->conn, device);
  if (! r->state) {
    err_puts("window_egl_xcb_run: xkb_x11_state_new_from_device failed");
    return false;
  }
  return true;
}

} // namespace

xcb_visualtype_t * xcb_screen_visual_type (xcb_screen_t *screen)
{
  // The root visual is known only by its id, so the visuals of each depth are searched for it.
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen);
       d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data);
         v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        return v.data;
  return nullptr;
}

bool window_egl_xcb_event (WindowEGL *window, xcb_connection_t *conn,
                           xcb_screen_t *screen, xcb_window_t xcb_window,
                           xcb_intern_atom_reply_t *wm_delete,
                           xcb_generic_event_t *event,
                           struct xkb_state *state)
{
  need(window, "window_egl_xcb_event");
  (void) conn;
  (void) screen;
  (void) xcb_window;
  Window *w = &window->window;
  // Bit 0x80 marks an event another client sent.
  switch (event->response_type & 0x7f) {
  case XCB_KEY_PRESS: {
    auto *e = reinterpret_cast<xcb_key_press_event_t *>(event);
    // The event carries a key code; the keyboard state turns it into the symbol the callback
    // expects.
    return w->key(w, xkb_state_key_get_one_sym(state, e->detail));
  }
  case XCB_BUTTON_PRESS: {
    auto *e = reinterpret_cast<xcb_button_press_event_t *>(event);
    // With h = 600, an event 10 below the top is reported as 590. The signed conversion lets a
    // point below the window come out negative instead of wrapping.
    return w->button(w, e->detail, e->event_x, S64(w->h) - e->event_y);
  }
  case XCB_MOTION_NOTIFY: {
    auto *e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
    return w->motion(w, e->event_x, e->event_y);
  }
  // Draws at once, in addition to the frame the loop draws after the batch; a refused frame is not
  // swapped.
  case XCB_EXPOSE:
    if (! w->render(w))
      return false;
    eglSwapBuffers(window->egl_display, window->egl_surface);
    return true;
  case XCB_CONFIGURE_NOTIFY: {
    auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
    // Updated before the callback runs, so resize already sees the new window and surface sizes in
    // the record.
    w->w = e->width;
    w->h = e->height;
    surface_size(window);
    return w->resize(w, w->pixel_w, w->pixel_h);
  }
  case XCB_CLIENT_MESSAGE: {
    auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
    // Other client messages are ignored and the loop goes on.
    if (wm_delete && e->data.data32[0] == wm_delete->atom) {
      printf("window close\n");
      // Lets a reader on a pipe see the line now and not when the buffer fills.
      fflush(stdout);
      g_tyx_exit_code = 0;
      return false;
    }
    return true;
  }
  default:
    return true;
  }
}

bool window_egl_xcb_run (WindowEGL *window)
{
  need(window, "window_egl_xcb_run");
  Window *w = &window->window;
  // Zeroed so that release() can tell what was made.
  Run r = {};
  r.conn = xcb_connect(nullptr, nullptr);
  // xcb_connect returns an object even when it fails, and that object must be disconnected too.
  if (xcb_connection_has_error(r.conn)) {
    err_puts("window_egl_xcb_run: xcb_connect");
    xcb_disconnect(r.conn);
    return false;
  }
  // Takes the first screen of the server.
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(r.conn)).data;
  r.window = xcb_generate_id(r.conn);
  const uint32_t values[] = {screen->black_pixel, EVENT_MASK};
  // X carries these positions and sizes in 16 bits, hence the narrowing. The window stays hidden
  // until it is mapped below.
  xcb_create_window(r.conn, XCB_COPY_FROM_PARENT, r.window, screen->root,
                    int16_t(w->x), int16_t(w->y), uint16_t(w->w),
                    uint16_t(w->h), 10, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_intern_atom_reply_t *protocols = intern(r.conn, "WM_PROTOCOLS");
  r.wm_delete = intern(r.conn, "WM_DELETE_WINDOW");
  // Announces that the window handles closing itself. Without this a window manager would usually
  // cut the connection instead of sending the message.
  if (protocols && r.wm_delete)
    xcb_change_property(r.conn, XCB_PROP_MODE_REPLACE, r.window,
                        protocols->atom, XCB_ATOM_ATOM, 32, 1,
                        &r.wm_delete->atom);
  free(protocols);
  // The length leaves out the terminating zero, as X strings are counted.
  xcb_change_property(r.conn, XCB_PROP_MODE_REPLACE, r.window,
                      XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(strlen(w->title)), w->title);
  if (! setup(window, r.conn, r.window)) {
    err_puts("window_egl_xcb_run: window_egl_xcb_setup failed");
    release(&r);
    return false;
  }
  // load runs last, with the context current and the keyboard ready, and is not called when
  // keyboard fails.
  if (! keyboard(&r) || ! w->load(w)) {
    release(&r);
    return false;
  }
  xcb_map_window(r.conn, r.window);
  xcb_flush(r.conn);
  for (;;) {
    xcb_generic_event_t *event;
    bool go_on = true;
    // go_on is tested before polling, so no event is fetched, and left unfreed, once a callback
    // has asked to stop.
    while (go_on && (event = xcb_poll_for_event(r.conn))) {
      go_on = window_egl_xcb_event(window, r.conn, screen, r.window,
                                   r.wm_delete, event, r.state);
      free(event);
    }
    if (! go_on)
      break;
    // A lost server sends no more events: the loop would draw forever
    // into nothing.
    if (xcb_connection_has_error(r.conn)) {
      err_puts("window_egl_xcb_run: connection to the display lost");
      break;
    }
    // A frame that returns false ends the loop without a swap, and the run still counts as a
    // success.
    if (! w->render(w))
      break;
    eglSwapBuffers(window->egl_display, window->egl_surface);
    xcb_flush(r.conn);
  }
  // The context, surface and display are not touched here; they stay for window_egl_clean.
  release(&r);
  return true;
}

bool window_egl_run (WindowEGL *window)
{
  // Makes this backend the one behind the general entry point: a program links only one definition
  // of it.
  return window_egl_xcb_run(window);
}
