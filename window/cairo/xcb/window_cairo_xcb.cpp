// The cairo window on X11: every frame is drawn into a pixmap through
// cairo and reaches the window in one copy; an idle loop asks itself
// for a frame about 120 times a second. Events sent by other clients
// count as real ones (there may be no window manager to send them).
#include <cairo-xcb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <xkbcommon/xkbcommon-x11.h>
#include "window/cairo/xcb/window_cairo_xcb.h"

namespace {

constexpr uint32_t EVENT_MASK = XCB_EVENT_MASK_KEY_PRESS |
  XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_POINTER_MOTION |
  XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
static_assert(EVENT_MASK == 0x28045);
constexpr long IDLE_NS = 8333333;

void say (const char *line)
{
  fputs(line, stderr);
  fflush(stderr);
}

// Everything a run makes, released by release() whatever was made.
struct Run {
  xcb_connection_t *conn;
  struct xkb_context *ctx;
  struct xkb_keymap *keymap;
  struct xkb_state *state;
  xcb_intern_atom_reply_t *protocols;
  xcb_intern_atom_reply_t *wm_delete;
  xcb_window_t window;
  xcb_pixmap_t pixmap;
  cairo_surface_t *surface;
};

// The back buffer of the window's size: a pixmap, a cairo surface over
// it and a context stored in the window's handle. False with a line on
// standard error, nothing left made, when one cannot be made.
bool back_buffer (WindowCairo *w, xcb_connection_t *conn,
                  xcb_screen_t *screen, xcb_visualtype_t *visual,
                  xcb_window_t window, xcb_pixmap_t *pixmap,
                  cairo_surface_t **surface)
{
  xcb_pixmap_t p = xcb_generate_id(conn);
  xcb_generic_error_t *e = xcb_request_check(
    conn, xcb_create_pixmap_checked(conn, screen->root_depth, p, window,
                                    uint16_t(w->w), uint16_t(w->h)));
  if (e) {
    fprintf(stderr, "window_cairo_xcb: xcb_create_pixmap: X error %d\n",
            e->error_code);
    free(e);
    return false;
  }
  cairo_surface_t *s = cairo_xcb_surface_create(conn, p, visual, int(w->w),
                                                int(w->h));
  cairo_t *cr = cairo_create(s);
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    fprintf(stderr, "window_cairo_xcb: cairo_create: %s\n",
            cairo_status_to_string(cairo_status(cr)));
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    xcb_free_pixmap(conn, p);
    return false;
  }
  *pixmap = p;
  *surface = s;
  w->handle = cr;
  return true;
}

void back_buffer_release (WindowCairo *w, xcb_connection_t *conn,
                          xcb_pixmap_t *pixmap, cairo_surface_t **surface)
{
  if (w->handle)
    cairo_destroy(static_cast<cairo_t *>(w->handle));
  w->handle = nullptr;
  if (*surface)
    cairo_surface_destroy(*surface);
  *surface = nullptr;
  if (*pixmap)
    xcb_free_pixmap(conn, *pixmap);
  *pixmap = 0;
}

void release (WindowCairo *w, Run *r)
{
  back_buffer_release(w, r->conn, &r->pixmap, &r->surface);
  if (r->state)
    xkb_state_unref(r->state);
  if (r->keymap)
    xkb_keymap_unref(r->keymap);
  if (r->ctx)
    xkb_context_unref(r->ctx);
  free(r->protocols);
  free(r->wm_delete);
  xcb_disconnect(r->conn);
}

// The keyboard of the X server, read once: false with a line on
// standard error.
bool keyboard (Run *r)
{
  if (! (r->ctx = xkb_context_new(XKB_CONTEXT_NO_FLAGS))) {
    say("Failed to create XKB context\n");
    return false;
  }
  xkb_x11_setup_xkb_extension(r->conn, 1, 0, XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS,
                              nullptr, nullptr, nullptr, nullptr);
  int32_t device = xkb_x11_get_core_keyboard_device_id(r->conn);
  if (device == -1) {
    say("Failed to get XKB device ID\n");
    return false;
  }
  r->keymap = xkb_x11_keymap_new_from_device(r->ctx, r->conn, device,
                                             XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (! r->keymap) {
    say("window_cairo_xcb_run: no keymap for the core keyboard\n");
    return false;
  }
  if (! (r->state = xkb_x11_state_new_from_device(r->keymap, r->conn,
                                                  device))) {
    say("window_cairo_xcb_run: no state for the core keyboard\n");
    return false;
  }
  return true;
}

xcb_intern_atom_reply_t * intern (xcb_connection_t *conn,
                                  bool only_if_exists, const char *name)
{
  return xcb_intern_atom_reply(
    conn, xcb_intern_atom(conn, only_if_exists, uint16_t(strlen(name)),
                          name), nullptr);
}

// An Expose of the whole window sent to itself: the next poll finds it
// and a frame is drawn.
void ask_frame (const WindowCairo *w, xcb_connection_t *conn,
                xcb_window_t window)
{
  char buf[32] = {};
  xcb_expose_event_t *e = reinterpret_cast<xcb_expose_event_t *>(buf);
  e->response_type = XCB_EXPOSE;
  e->window = window;
  e->x = 0;
  e->y = 0;
  e->width = uint16_t(w->w);
  e->height = uint16_t(w->h);
  e->count = 0;
  xcb_send_event(conn, 0, window, XCB_EVENT_MASK_EXPOSURE, buf);
  xcb_flush(conn);
}

// The back buffer onto the window, through a graphics context made for
// the copy.
void present (const WindowCairo *w, xcb_connection_t *conn,
              xcb_pixmap_t pixmap, cairo_surface_t *surface,
              xcb_window_t window)
{
  cairo_surface_flush(surface);
  xcb_gcontext_t gc = xcb_generate_id(conn);
  uint32_t off = 0;
  xcb_create_gc(conn, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &off);
  xcb_copy_area(conn, pixmap, window, gc, 0, 0, 0, 0, uint16_t(w->w),
                uint16_t(w->h));
  xcb_free_gc(conn, gc);
  xcb_flush(conn);
}

} // namespace

xcb_visualtype_t * xcb_screen_visual_type (xcb_screen_t *screen)
{
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen);
       d.rem; xcb_depth_next(&d))
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data);
         v.rem; xcb_visualtype_next(&v))
      if (v.data->visual_id == screen->root_visual)
        return v.data;
  return nullptr;
}

bool window_cairo_xcb_event (WindowCairo *window, xcb_connection_t *conn,
                             xcb_screen_t *screen, xcb_visualtype_t *visual,
                             xcb_pixmap_t *pixmap, cairo_surface_t **surface,
                             xcb_window_t xcb_window,
                             xcb_intern_atom_reply_t *wm_delete,
                             xcb_generic_event_t *event,
                             struct xkb_state *state)
{
  bool result = true;
  // Bit 0x80 marks an event another client sent.
  int type = event->response_type & 0x7f;
  switch (type) {
  case XCB_KEY_PRESS: {
    auto *e = reinterpret_cast<xcb_key_press_event_t *>(event);
    xkb_keysym_t sym = xkb_state_key_get_one_sym(state, e->detail);
    result = window->key(window, sym);
    break;
  }
  case XCB_BUTTON_PRESS: {
    auto *e = reinterpret_cast<xcb_button_press_event_t *>(event);
    result = window->button(window, e->detail, e->event_x,
                            S64(window->h) - e->event_y);
    break;
  }
  case XCB_MOTION_NOTIFY: {
    auto *e = reinterpret_cast<xcb_motion_notify_event_t *>(event);
    result = window->motion(window, e->event_x, e->event_y);
    break;
  }
  case XCB_EXPOSE:
    result = window->render(window);
    if (result)
      present(window, conn, *pixmap, *surface, xcb_window);
    break;
  case XCB_CONFIGURE_NOTIFY: {
    auto *e = reinterpret_cast<xcb_configure_notify_event_t *>(event);
    result = window->resize(window, e->width, e->height);
    if (result) {
      window->w = e->width;
      window->h = e->height;
      back_buffer_release(window, conn, pixmap, surface);
      // Without a back buffer there is nothing to draw on: the loop
      // ends.
      result = back_buffer(window, conn, screen, visual, xcb_window, pixmap,
                           surface);
    }
    break;
  }
  case XCB_CLIENT_MESSAGE: {
    auto *e = reinterpret_cast<xcb_client_message_event_t *>(event);
    if (wm_delete && e->data.data32[0] == wm_delete->atom) {
      printf("window close\n");
      fflush(stdout);
      g_tyx_exit_code = 0;
      result = false;
    }
    break;
  }
  default:
    printf("event type %d\n", type);
    fflush(stdout);
    break;
  }
  free(event);
  return result;
}

bool window_cairo_xcb_run (WindowCairo *window)
{
  Run r = {};
  r.conn = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(r.conn)) {
    say("Error opening display.\n");
    xcb_disconnect(r.conn);
    return false;
  }
  if (! keyboard(&r)) {
    release(window, &r);
    return false;
  }
  xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(r.conn)).data;
  xcb_visualtype_t *visual = xcb_screen_visual_type(screen);
  if (! visual) {
    say("window_cairo_xcb_run: no visual type for the root visual\n");
    release(window, &r);
    return false;
  }
  r.window = xcb_generate_id(r.conn);
  uint32_t mask = EVENT_MASK;
  xcb_create_window(r.conn, XCB_COPY_FROM_PARENT, r.window, screen->root,
                    int16_t(window->x), int16_t(window->y),
                    uint16_t(window->w), uint16_t(window->h), 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_EVENT_MASK, &mask);
  xcb_change_property(r.conn, XCB_PROP_MODE_REPLACE, r.window,
                      XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      uint32_t(strlen(window->title)), window->title);
  // Made when missing: on a server where no window manager ran yet an
  // existing-only lookup gives atom 0, and the property below would be
  // refused with an X error.
  r.protocols = intern(r.conn, false, "WM_PROTOCOLS");
  r.wm_delete = intern(r.conn, false, "WM_DELETE_WINDOW");
  if (r.protocols && r.wm_delete)
    xcb_change_property(r.conn, XCB_PROP_MODE_REPLACE, r.window,
                        r.protocols->atom, XCB_ATOM_ATOM, 32, 1,
                        &r.wm_delete->atom);
  xcb_map_window(r.conn, r.window);
  if (! back_buffer(window, r.conn, screen, visual, r.window, &r.pixmap,
                    &r.surface)) {
    release(window, &r);
    return false;
  }
  xcb_flush(r.conn);
  bool result = window->load(window);
  while (result) {
    xcb_generic_event_t *event = xcb_poll_for_event(r.conn);
    if (event) {
      result = window_cairo_xcb_event(window, r.conn, screen, visual,
                                      &r.pixmap, &r.surface, r.window,
                                      r.wm_delete, event, r.state);
      continue;
    }
    // A lost server sends no more events: the loop would wait forever.
    if (xcb_connection_has_error(r.conn)) {
      say("window_cairo_xcb_run: connection to the display lost\n");
      result = false;
      break;
    }
    struct timespec idle = {0, IDLE_NS};
    nanosleep(&idle, nullptr);
    ask_frame(window, r.conn, r.window);
  }
  release(window, &r);
  return result;
}

bool window_cairo_run (WindowCairo *window)
{
  return window_cairo_xcb_run(window);
}
