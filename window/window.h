/* tyx: Window, the record every window backend shows, and its scene
 * sequencer.
 *
 * Ownership: the record lives in the caller's memory and is never
 * allocated or freed here. window_init gives it the scene array (owned,
 * freed by window_clean) and a Void tag (owned, released by
 * window_clean); the title is the caller's and must outlive the
 * window; the handle belongs to the backend, which releases it before
 * window_clean. A callback that returns false asks the backend to end
 * its event loop. */
#ifndef TYX_WINDOW_H
#define TYX_WINDOW_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef bool (*f_window) (Window *window);
typedef bool (*f_window_button) (Window *window, U8 button, S64 x, S64 y);
typedef bool (*f_window_key) (Window *window, U32 keysym);
typedef bool (*f_window_motion) (Window *window, S64 x, S64 y);
typedef bool (*f_window_resize) (Window *window, U64 w, U64 h);
typedef void (*f_window_unload) (Window *window);

/* Buttons: 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down.
 * Coordinates count from the left edge of the drawing area; which edge
 * y counts from is each backend's, as its header says. */
struct window {
  S64 x;                    /* position asked of the window system */
  S64 y;
  U64 w;                    /* size in points, kept up to date */
  U64 h;
  U64 pixel_w;              /* size in device pixels where known, else 0 */
  U64 pixel_h;
  f_window_button button;
  f_window_key key;         /* an xkbcommon key symbol */
  f_window load;            /* once, before the event loop */
  f_window_motion motion;
  f_window render;          /* one frame */
  void *handle;             /* the backend's: a cairo context, ... */
  f_window_resize resize;   /* w and h still hold the old size */
  Sequence *seq;            /* the current scene, or NULL */
  Sequence *sequence;       /* sequence_count scenes, owned */
  U32 sequence_count;
  U32 sequence_pos;         /* the current scene's index */
  Tag tag;                  /* the program's value, owned */
  const char *title;        /* not owned */
  f_window_unload unload;   /* called last by window_clean */
};

/* Geometry, title ("TYX.Window" when NULL) and sequence_count zeroed
 * scenes; every callback NULL. NULL with a message when the scene
 * array cannot be allocated (the record is then left untouched). */
TYX_API Window * window_init (Window *window, S64 x, S64 y, U64 w, U64 h,
                              const char *title, U32 sequence_count);
/* Makes scene `pos` current with a fresh clock: unloads the current
 * scene, prints the new one's title and loads it. Switching to the
 * current position restarts that scene. Prints
 * "window_set_sequence_pos <pos>" on standard output first; false for
 * a position out of range (nothing changes) or when the unload or load
 * fails. */
TYX_API bool     window_set_sequence_pos (Window *window, U32 pos);
/* Advances the current scene's clock by one frame, sleeping so that
 * frames are at least 1/140 s apart, and moves on to the next scene
 * (the first after the last) once the scene has run for its duration.
 * False when no scene is current or a switch fails. */
TYX_API bool     window_animate (Window *window);
/* Unloads the current scene, releases every scene's tag, the scene
 * array and the window's tag, then calls the window's unload. */
TYX_API void     window_clean (Window *window);

/* What callbacks written in the language read of their window. */
TYX_API U64      tyx_window_w (const Window *window);
TYX_API U64      tyx_window_h (const Window *window);
TYX_API void *   tyx_window_handle (const Window *window);
TYX_API U64      tyx_window_pixel_w (const Window *window);
TYX_API U64      tyx_window_pixel_h (const Window *window);
TYX_API U32      tyx_window_sequence_pos (const Window *window);

/* Callables of the language as a window's callbacks, for the backends'
 * language bindings. set checks the map (keys :button, :key, :load,
 * :motion, :render, :resize, :unload, each a Callable; `who` opens the
 * messages), keeps copies of the callables for the window and puts
 * callbacks that call them in the slots the map names; false with a
 * message, the window unchanged, otherwise. Each callable gets the
 * window as a Ptr, then the callback's own arguments, and answers true
 * to go on: any other answer ends the loop, a failed call ends the
 * process. clean releases the copies (after window_clean, whose unload
 * may still call one). */
TYX_API bool     tyx_window_callables_set (Window *window,
                                           const Map *callbacks,
                                           const char *who);
TYX_API void     tyx_window_callables_clean (Window *window);

/* Scene `pos` of the window made of native functions bound by name:
 * the map's :load, :render and :unload (and, when given, :button) are
 * cfn values of the language, linked here when they are not yet, each
 * taking the Sequence. The title is kept interned. False with a message
 * for a position out of range or anything else in the map. */
TYX_API bool     tyx_window_sequence_init (Window *window, U32 pos,
                                           F64 duration, const Str *title,
                                           const Map *callbacks);
/* The current scene's render (button) on its Sequence; false when no
 * scene is current (or it has no such function: true for button). */
TYX_API bool     tyx_window_sequence_render (Window *window);
TYX_API bool     tyx_window_sequence_button (Window *window, U8 button,
                                             S64 x, S64 y);

TYX_EXTERN_C_END

#endif
