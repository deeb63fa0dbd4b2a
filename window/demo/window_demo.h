/* tyx: the OpenGL ES demo scenes. Each scene is three functions (load,
 * render, unload) that a window's scene sequencer calls with the
 * scene's Sequence, on the thread whose OpenGL ES context is current.
 *
 * Ownership: a scene's state lives in its Sequence's tag: load replaces
 * it, render changes it in place, and it stays there after unload until
 * it is replaced or the sequence is cleaned. Fonts, textures and
 * sprites live in globals of the library, so each scene runs in one
 * window at a time per process; the driving program fills the exported
 * globals before it loads the scenes that use them. */
#ifndef TYX_WINDOW_DEMO_H
#define TYX_WINDOW_DEMO_H

#include "window/window.h"

TYX_EXTERN_C_BEGIN

/* The window filled with a colour that runs from black through red,
 * yellow, green, cyan, blue, magenta and white in eight seconds, one
 * second from each to the next. */
TYX_API bool bg_rect_load (Sequence *seq);
TYX_API bool bg_rect_render (Sequence *seq);
TYX_API bool bg_rect_unload (Sequence *seq);

/* An empty scene whose load fails: it cannot be entered. */
TYX_API bool player_load (Sequence *seq);
TYX_API bool player_render (Sequence *seq);
TYX_API bool player_unload (Sequence *seq);

TYX_EXTERN_C_END

#endif
