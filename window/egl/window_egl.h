/* tyx: WindowEGL, a Window drawn with OpenGL ES 3 through EGL, and its
 * default callbacks.
 *
 * Ownership: as for every Window (window/window.h). The EGL objects
 * (display, surface, and the context held in the window's handle) are
 * made by the backend that shows the window and stay in the record
 * after its run; window_egl_clean destroys those that exist. pixel_w
 * and pixel_h hold the surface size as EGL reports it (w and h until a
 * surface exists). Every function here aborts, with a message, when it
 * is given no window. */
#ifndef TYX_WINDOW_EGL_H
#define TYX_WINDOW_EGL_H

#include <EGL/egl.h>
#include "window/window.h"

TYX_EXTERN_C_BEGIN

typedef struct window_egl WindowEGL;

struct window_egl {
  Window window;            /* first: the callbacks receive its address */
  EGLDisplay egl_display;   /* EGL_NO_DISPLAY until set up */
  EGLConfig egl_config;
  EGLSurface egl_surface;   /* EGL_NO_SURFACE until set up */
};

/* window_init with the title "TYX.Window.EGL" when none is given, the
 * six default callbacks (unload stays unset) and no EGL object. NULL
 * when window_init fails (the record is then left untouched). */
TYX_API WindowEGL * window_egl_init (WindowEGL *window, S64 x, S64 y,
                                     U64 w, U64 h, const char *title,
                                     U32 sequence_count);
/* Destroys the context, the surface and the display that exist, then
 * window_clean. */
TYX_API void        window_egl_clean (WindowEGL *window);

/* Opens the window, runs its event loop and closes it: defined by the
 * backend library the program links (XCB here). */
TYX_API bool        window_egl_run (WindowEGL *window);

/* The defaults report the event on the error output, each line opened
 * by the callback's name, and return true. render clears to opaque
 * white; resize sets the viewport to the new size first. */
TYX_API bool window_egl_button_default (Window *window, U8 button, S64 x,
                                        S64 y);
TYX_API bool window_egl_key_default (Window *window, U32 keysym);
TYX_API bool window_egl_load_default (Window *window);
TYX_API bool window_egl_motion_default (Window *window, S64 x, S64 y);
TYX_API bool window_egl_render_default (Window *window);
TYX_API bool window_egl_resize_default (Window *window, U64 w, U64 h);

/* EGL windows for programs of the language, held in a cell: new makes
 * the window with a copy of the title, sequence_count scenes and the
 * callables of the map (as for every window, window/window.h), fills
 * the cell and returns it; NULL and a message otherwise. delete cleans
 * the window (EGL objects, scenes, then unload), frees it and clears
 * the cell; a cleared cell is refused. */
TYX_API WindowEGL ** tyx_window_egl_new (WindowEGL **dest, S64 x, S64 y,
                                         U64 w, U64 h, const Str *title,
                                         U32 sequence_count,
                                         const Map *callbacks);
TYX_API void         tyx_window_egl_delete (WindowEGL **window);

/* Library hooks; both do nothing. */
TYX_API void tyx_window_egl_init (void);
TYX_API void tyx_window_egl_clean (void);

TYX_EXTERN_C_END

#endif
