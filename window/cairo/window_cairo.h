/* tyx: WindowCairo, a Window drawn with cairo, and its default
 * callbacks.
 *
 * Ownership: as for every Window (window/window.h). The handle is the
 * cairo context the callbacks draw on; it belongs to the backend, which
 * may replace it between two callbacks (on a resize), so a callback
 * takes it from the window each time and never keeps it. Cairo windows
 * leave pixel_w and pixel_h at 0. */
#ifndef TYX_WINDOW_CAIRO_H
#define TYX_WINDOW_CAIRO_H

#include "window/window.h"

TYX_EXTERN_C_BEGIN

typedef Window WindowCairo;

/* window_init with the title "TYX.Window.Cairo" when none is given,
 * then the seven default callbacks. NULL when window_init fails. */
TYX_API WindowCairo * window_cairo_init (WindowCairo *window, S64 x, S64 y,
                                         U64 w, U64 h, const char *title,
                                         U32 sequence_count);
/* window_clean; the cairo context is the backend's to destroy. */
TYX_API void          window_cairo_clean (WindowCairo *window);

/* Opens the window, runs its event loop and closes it: defined by the
 * backend library the program links (XCB here). */
TYX_API bool          window_cairo_run (WindowCairo *window);

/* The defaults report the event on the error output, each line opened
 * by the callback's name, and return true. render fills the window
 * white. */
TYX_API bool window_cairo_button_default (WindowCairo *window, U8 button,
                                          S64 x, S64 y);
TYX_API bool window_cairo_key_default (WindowCairo *window, U32 keysym);
TYX_API bool window_cairo_load_default (WindowCairo *window);
TYX_API bool window_cairo_motion_default (WindowCairo *window, S64 x,
                                          S64 y);
TYX_API bool window_cairo_render_default (WindowCairo *window);
TYX_API bool window_cairo_resize_default (WindowCairo *window, U64 w,
                                          U64 h);
TYX_API void window_cairo_unload_default (WindowCairo *window);

/* Cairo windows for programs of the language, held in a cell: new
 * makes the window with a copy of the title and the callables of the
 * map (keys :button, :key, :load, :motion, :render, :resize, :unload;
 * any left out keeps its default), fills the cell and returns it;
 * NULL and a message for anything else in the map. Each callable gets
 * the window as a Ptr, then the callback's own arguments, and answers
 * true to go on; another answer ends the loop, a failed call ends the
 * process. delete cleans the window (scenes, then unload), frees it
 * and clears the cell; a cleared cell is refused. */
TYX_API WindowCairo ** tyx_window_cairo_new (WindowCairo **dest, S64 x,
                                             S64 y, U64 w, U64 h,
                                             const Str *title,
                                             const Map *callbacks);
TYX_API void           tyx_window_cairo_delete (WindowCairo **window);

/* Library hooks the demo programs call; both do nothing. */
TYX_API void tyx_window_cairo_init (void);
TYX_API void tyx_window_cairo_clean (void);

TYX_EXTERN_C_END

#endif
