/* tyx: the cairo demo: five scenes played one after the other in a
 * cairo window, with the scene's title, a progress bar and the frame
 * rate drawn over every frame, and the callbacks that drive them.
 *
 * Ownership: the globals below belong to the library and are shared by
 * every window of the process (one demo at a time). The driver's load
 * fills them from files found along the runtime's search path and its
 * unload releases them; what a failed load filled stays until unload.
 * Each scene keeps its state in its Sequence's tag, which the window
 * releases. The cairo context is the window's handle, taken afresh by
 * every callback. */
#ifndef TYX_WINDOW_CAIRO_DEMO_H
#define TYX_WINDOW_CAIRO_DEMO_H

#include "window/cairo/cairo_font.h"
#include "window/cairo/cairo_sprite.h"
#include "window/cairo/window_cairo.h"

TYX_EXTERN_C_BEGIN

#define WINDOW_CAIRO_DEMO_SEQUENCE_COUNT 5

/* The overlay's font, also used by the flies and Mandelbrot scenes:
 * "fonts/Courier New/Courier New.ttf". */
TYX_API extern CairoFont   g_font_courier_new;
/* Declared for programs that bring a font of their own; the demo
 * neither fills nor reads it. */
TYX_API extern CairoFont   g_font_computer_modern;
/* "img/flaps.png", four frames across: the toaster's wings. */
TYX_API extern CairoSprite g_sprite_toaster;
/* "img/toast.png", "img/fly-noto.png", "img/fly-dead.png": one frame
 * each. */
TYX_API extern CairoSprite g_sprite_toast;
TYX_API extern CairoSprite g_sprite_fly;
TYX_API extern CairoSprite g_sprite_dead_fly;

/* The window's callbacks. load wants WINDOW_CAIRO_DEMO_SEQUENCE_COUNT
 * scenes, loads the font and the sprites, fills the scenes and starts
 * the first; false when the count is wrong or a file cannot be loaded.
 * render advances the clock, draws the current scene and the overlay.
 * key: q and Escape set g_tyx_exit_code to 0 and answer false; Left
 * and Right switch scenes; any other key is printed on the output.
 * button prints the press and hands it to the scene's button, if any.
 * resize answers true. unload releases the font and the sprites. */
TYX_API bool window_cairo_demo_load (WindowCairo *window);
TYX_API bool window_cairo_demo_render (WindowCairo *window);
TYX_API bool window_cairo_demo_key (WindowCairo *window, U32 keysym);
TYX_API bool window_cairo_demo_button (WindowCairo *window, U8 button,
                                       S64 x, S64 y);
TYX_API bool window_cairo_demo_resize (WindowCairo *window, U64 w,
                                       U64 h);
TYX_API void window_cairo_demo_unload (WindowCairo *window);

/* The scenes: each takes its Sequence, whose window is a WindowCairo
 * with a cairo context, and draws in window points from the top left.
 * Background rectangles: the window in a colour that moves through
 * black, red, yellow, green, cyan, blue, magenta and white, one second
 * each. */
TYX_API bool bg_rect_load (Sequence *seq);
TYX_API bool bg_rect_render (Sequence *seq);
TYX_API bool bg_rect_unload (Sequence *seq);

/* Flies: a walled board where one fly at a time looks for the exit;
 * one that has not found it after 200 visits dies where it is. The
 * state is a map of board (U8[] 25 x 25), in, out and t (Uw). load
 * answers false when the state cannot be made. */
TYX_API bool flies_load (Sequence *seq);
TYX_API bool flies_render (Sequence *seq);
TYX_API bool flies_unload (Sequence *seq);

/* Lightspeed: 1000 stars streaking away from the centre, faster and
 * faster, reborn at random once they leave the window. */
TYX_API bool lightspeed_load (Sequence *seq);
TYX_API bool lightspeed_render (Sequence *seq);
TYX_API bool lightspeed_unload (Sequence *seq);

/* Mandelbrot in F64 and grey levels over the whole window; button 1
 * recentres the view on the clicked point (y counted from the bottom),
 * button 4 zooms in and 5 out by a factor of the square root of 2. The
 * image is computed again only when the view or the window's size
 * changed. */
TYX_API bool mandelbrot_f64_load (Sequence *seq);
TYX_API bool mandelbrot_f64_render (Sequence *seq);
TYX_API bool mandelbrot_f64_unload (Sequence *seq);
TYX_API bool mandelbrot_f64_button (Sequence *seq, U8 button, S64 x,
                                    S64 y);

/* Toasters flying up and to the right through toasts falling down and
 * to the left, in diagonal rows; only the sky while either sprite has
 * no frame. */
TYX_API bool toasters_load (Sequence *seq);
TYX_API bool toasters_render (Sequence *seq);
TYX_API bool toasters_unload (Sequence *seq);

TYX_EXTERN_C_END

#endif
