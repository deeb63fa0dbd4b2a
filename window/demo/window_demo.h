/* tyx: the OpenGL ES demo scenes. Each scene is three functions (load,
 * render, unload) that a window's scene sequencer calls with the
 * scene's Sequence, on the thread whose OpenGL ES context is current;
 * they read the sequence's clock (t, dt) and its window's size.
 *
 * Ownership: a scene's state lives in its Sequence's tag: load replaces
 * it, render changes it in place, and it stays there after unload until
 * it is replaced or the sequence is cleaned. Fonts, textures and
 * sprites live in globals of the library, so each scene runs in one
 * window at a time per process. The driving program fills the exported
 * globals (all but the two flies texts) before it loads the scenes that
 * use them, sizes g_ortho to the window, and releases them at the end.
 * Scenes draw in window points, origin at the bottom left. */
#ifndef TYX_WINDOW_DEMO_H
#define TYX_WINDOW_DEMO_H

#include "gl/font.h"
#include "gl/ortho.h"
#include "gl/shapes.h"
#include "gl/sprite.h"
#include "window/window.h"

TYX_EXTERN_C_BEGIN

TYX_API extern GLOrtho  g_ortho;             /* every 2-D scene */
TYX_API extern GLFont   g_font_courier_new;  /* no scene of this library */
TYX_API extern GLFont   g_font_flies;        /* flies: the counters */
TYX_API extern GLText   g_text_flies_in;     /* made by flies_load */
TYX_API extern GLText   g_text_flies_out;
TYX_API extern GLLines  g_lines_stars;       /* lightspeed: one line a star */
TYX_API extern GLSprite g_sprite_earth;      /* earth: frame 0 */
TYX_API extern GLSprite g_sprite_fly;
TYX_API extern GLSprite g_sprite_dead_fly;
TYX_API extern GLSprite g_sprite_toast;
TYX_API extern GLSprite g_sprite_toaster;    /* frames animate the wings */

/* The address of the exported global of this name (g_ortho, ...), for
 * programs of the language, which fill them; NULL with a message for
 * another name. */
TYX_API void * tyx_window_demo_global (const char *name);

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

/* Stars streaking out from the centre, one per 200 square points of
 * the window, as many as g_lines_stars holds at most. */
TYX_API bool lightspeed_load (Sequence *seq);
TYX_API bool lightspeed_render (Sequence *seq);
TYX_API bool lightspeed_unload (Sequence *seq);

/* The Mandelbrot set over the window in grey; button 1 recentres on
 * the point clicked, the wheel (4, 5) zooms in and out. */
TYX_API bool mandelbrot_f64_load (Sequence *seq);
TYX_API bool mandelbrot_f64_render (Sequence *seq);
TYX_API bool mandelbrot_f64_unload (Sequence *seq);
TYX_API bool mandelbrot_f64_button (Sequence *seq, U8 button, S64 x,
                                    S64 y);

/* Rows of flying toasters and falling toasts. */
TYX_API bool toasters_load (Sequence *seq);
TYX_API bool toasters_render (Sequence *seq);
TYX_API bool toasters_unload (Sequence *seq);

/* Flies wandering through a 25 x 25 board towards its exit. */
TYX_API bool flies_load (Sequence *seq);
TYX_API bool flies_render (Sequence *seq);
TYX_API bool flies_unload (Sequence *seq);

/* A textured globe under one light, the camera rocking; unload
 * releases the globe and the camera. */
TYX_API bool earth_load (Sequence *seq);
TYX_API bool earth_render (Sequence *seq);
TYX_API bool earth_unload (Sequence *seq);

/* Columns of random green glyphs falling down a black window; a text
 * is a map of spacing (F32), text (Ptr to its GLVText, owned) and y
 * (F32, its top); a column a list of texts, newest first; the screen a
 * list of columns, 20 points each. */
TYX_API bool matrix_load (Sequence *seq);
TYX_API bool matrix_render (Sequence *seq);
TYX_API bool matrix_unload (Sequence *seq);
TYX_API bool matrix_screen_init (Tag *screen);
TYX_API bool matrix_screen_render (Sequence *seq, Tag *screen);
TYX_API void matrix_screen_clean (Tag *screen);
TYX_API bool matrix_column_init (Sequence *seq, Tag *column);
TYX_API bool matrix_column_render (Sequence *seq, Tag *column);
TYX_API void matrix_column_clean (Tag *column);
TYX_API bool matrix_text_init (Tag *text, F32 y);
TYX_API bool matrix_text_render (Sequence *seq, Tag *text, F32 **y);
TYX_API void matrix_text_clean (Tag *text);

TYX_EXTERN_C_END

#endif
