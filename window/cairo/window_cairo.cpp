// The cairo window: the generic window with callbacks that report
// each event and draw a white frame.
#include <cairo.h>
#include <xkbcommon/xkbcommon.h>
#include "window/cairo/window_cairo.h"

// Sets up a window record and gives each callback a working default. window_cairo_init overwrites
// the whole record, so a caller puts its own callbacks in afterwards. The backend's event loop
// then calls them through the record and stops once one that returns a value answers false. Of the
// defaults only render reads the record: it draws on the context the backend has put in the
// handle, so it cannot run before that.
WindowCairo * window_cairo_init (WindowCairo *window, S64 x, S64 y,
                                 U64 w, U64 h, const char *title,
                                 U32 sequence_count)
{
  // Built aside and copied last, so a failed window_init leaves the caller's record as it was.
  WindowCairo tmp;
  if (! window_init(&tmp, x, y, w, h, title ? title : "TYX.Window.Cairo",
                    sequence_count))
    return nullptr;
  tmp.button = window_cairo_button_default;
  tmp.key = window_cairo_key_default;
  tmp.load = window_cairo_load_default;
  tmp.motion = window_cairo_motion_default;
  tmp.render = window_cairo_render_default;
  tmp.resize = window_cairo_resize_default;
  tmp.unload = window_cairo_unload_default;
  *window = tmp;
  return window;
}

void window_cairo_clean (WindowCairo *window)
{
  window_clean(window);
}

bool window_cairo_button_default (WindowCairo *window, U8 button, S64 x,
                                  S64 y)
{
  (void) window;
  err_write_1("window_cairo_button_default: ");
  err_inspect_u8(button);
  err_write_1(" (");
  err_inspect_s64_decimal(x);
  err_write_1(", ");
  err_inspect_s64_decimal(y);
  err_puts(")");
  return true;
}

bool window_cairo_key_default (WindowCairo *window, U32 keysym)
{
  (void) window;
  char name[64];
  // A negative answer means an invalid keysym, printed as its number with an empty name; a name
  // too long for the buffer is cut but still terminated.
  if (xkb_keysym_get_name(keysym, name, sizeof(name)) < 0)
    name[0] = 0;
  err_write_1("window_cairo_key_default: ");
  err_inspect_u32_decimal(keysym);
  err_write_1(" ");
  err_puts(name);
  return true;
}

bool window_cairo_load_default (WindowCairo *window)
{
  (void) window;
  err_puts("window_cairo_load_default");
  return true;
}

bool window_cairo_motion_default (WindowCairo *window, S64 x, S64 y)
{
  (void) window;
  (void) x;
  (void) y;
  return true;
}

bool window_cairo_render_default (WindowCairo *window)
{
  err_puts("window_cairo_render_default");
  cairo_t *cr = static_cast<cairo_t *>(window->handle);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // The size is read on each frame, because a resize stores a new one along with a new context.
  cairo_rectangle(cr, 0, 0, F64(window->w), F64(window->h));
  cairo_fill(cr);
  return true;
}

bool window_cairo_resize_default (WindowCairo *window, U64 w, U64 h)
{
  (void) window;
  // The record still holds the old size here: the XCB loop stores w and h only after this returns
  // true.
  err_write_1("window_cairo_resize_default: ");
  err_inspect_u64(w);
  err_write_1(" x ");
  err_inspect_u64(h);
  err_puts("");
  return true;
}

void window_cairo_unload_default (WindowCairo *window)
{
  (void) window;
}

void tyx_window_cairo_init (void)
{
}

void tyx_window_cairo_clean (void)
{
}
