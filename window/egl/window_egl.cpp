// The EGL window: the generic window with callbacks that report each
// event and draw white frames, and the release of its EGL objects.
#include <cstdlib>
#include <GLES3/gl3.h>
#include "window/egl/window_egl.h"

namespace {

// Every entry point refuses a missing window, in both builds: there is
// nothing sound to do with none.
void need (const void *window, const char *who)
{
  // The caller's name comes first in the message, so it tells which entry point was misused.
  if (! window) {
    err_write_1(who);
    err_puts(": no window");
    abort();
  }
}

} // namespace

WindowEGL * window_egl_init (WindowEGL *window, S64 x, S64 y, U64 w, U64 h,
                             const char *title, U32 sequence_count)
{
  need(window, "window_egl_init");
  // Starts uninitialised: what window_init does not set has to be set below before the copy.
  WindowEGL tmp;
  if (! window_init(&tmp.window, x, y, w, h,
                    title ? title : "TYX.Window.EGL", sequence_count))
    return nullptr;
  tmp.window.button = window_egl_button_default;
  tmp.window.key = window_egl_key_default;
  tmp.window.load = window_egl_load_default;
  tmp.window.motion = window_egl_motion_default;
  tmp.window.render = window_egl_render_default;
  tmp.window.resize = window_egl_resize_default;
  tmp.window.pixel_w = w;
  tmp.window.pixel_h = h;
  // These values mean "not made" to window_egl_clean, which destroys only what differs from them.
  tmp.egl_display = EGL_NO_DISPLAY;
  tmp.egl_config = nullptr;
  tmp.egl_surface = EGL_NO_SURFACE;
  *window = tmp;
  return window;
}

void window_egl_clean (WindowEGL *window)
{
  need(window, "window_egl_clean");
  if (window->window.handle) {
    // A context that is still current would only be marked for deletion by eglDestroyContext, so
    // it is unbound first.
    eglMakeCurrent(window->egl_display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                   EGL_NO_CONTEXT);
    eglDestroyContext(window->egl_display,
                      static_cast<EGLContext>(window->window.handle));
    // Each field is reset once its object is gone, so a second pass does not destroy it again.
    window->window.handle = nullptr;
  }
  if (window->egl_surface != EGL_NO_SURFACE) {
    eglDestroySurface(window->egl_display, window->egl_surface);
    window->egl_surface = EGL_NO_SURFACE;
  }
  // Last of the EGL steps, since destroying the context and the surface needs the display
  // initialised.
  if (window->egl_display != EGL_NO_DISPLAY) {
    eglTerminate(window->egl_display);
    window->egl_display = EGL_NO_DISPLAY;
  }
  window_clean(&window->window);
}

bool window_egl_button_default (Window *window, U8 button, S64 x, S64 y)
{
  need(window, "window_egl_button_default");
  err_write_1("window_egl_button_default: ");
  err_inspect_u8(button);
  err_write_1(" (");
  err_inspect_s64_decimal(x);
  err_write_1(", ");
  err_inspect_s64_decimal(y);
  err_puts(")");
  return true;
}

bool window_egl_key_default (Window *window, U32 keysym)
{
  need(window, "window_egl_key_default");
  err_write_1("window_egl_key_default: ");
  err_inspect_u32_decimal(keysym);
  err_puts("");
  return true;
}

bool window_egl_load_default (Window *window)
{
  need(window, "window_egl_load_default");
  err_puts("window_egl_load_default");
  return true;
}

bool window_egl_motion_default (Window *window, S64 x, S64 y)
{
  need(window, "window_egl_motion_default");
  (void) x;
  (void) y;
  // Prints nothing, unlike the other defaults.
  return true;
}

bool window_egl_render_default (Window *window)
{
  need(window, "window_egl_render_default");
  err_puts("window_egl_render_default");
  // Needs the context to be current. The swap that shows the frame is left to the caller, as in
  // the XCB loop.
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  return true;
}

bool window_egl_resize_default (Window *window, U64 w, U64 h)
{
  need(window, "window_egl_resize_default");
  // Takes pixels, not window units: the XCB backend passes the surface's size here.
  glViewport(0, 0, GLsizei(w), GLsizei(h));
  err_write_1("window_egl_resize_default: ");
  err_inspect_u64(w);
  err_write_1(" x ");
  err_inspect_u64(h);
  err_puts("");
  return true;
}

void tyx_window_egl_init (void)
{
}

void tyx_window_egl_clean (void)
{
}
