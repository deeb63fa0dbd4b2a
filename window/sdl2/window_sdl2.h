/* tyx: WindowSDL2, a Window shown through SDL2 with an OpenGL ES 3
 * context, and its default callbacks.
 *
 * Ownership: as for every Window (window/window.h). A run makes the SDL
 * window (held in the window's handle) and its GL context and destroys
 * both before it returns, whatever ends it; window_sdl2_clean then
 * cleans the Window part, with or without a run before it. pixel_w and
 * pixel_h hold the GL drawable size.
 *
 * Callbacks: key gets, in place of a key symbol, the address of SDL's
 * key record of the event (const SDL_Keysym *: scan code, SDL key code,
 * modifiers); motion and button get y counted from the bottom (h - y);
 * the wheel is button 4 when its y is above 0, else button 5, at the
 * pointer. */
#ifndef TYX_WINDOW_SDL2_H
#define TYX_WINDOW_SDL2_H

#include <SDL2/SDL_keyboard.h>
#include "window/window.h"

TYX_EXTERN_C_BEGIN

typedef struct window_sdl2 WindowSDL2;

struct window_sdl2 {
  Window window;            /* first: the callbacks receive its address */
  F32 dpi;                  /* diagonal density of the display */
  F32 dpi_w;
  F32 dpi_h;
  void *gl_context;         /* SDL_GLContext, during a run */
};

/* The key callback of an SDL2 window, stored in the key slot. */
typedef bool (*f_window_sdl2_key) (Window *window, const SDL_Keysym *key);

/* Grey levels of three bits as UTF-8 text, from empty to full. */
TYX_API extern const char *g_gray_3_bits_utf8[8];

/* window_init with the title "TYX.Window.Sdl2" when none is given and
 * the seven default callbacks. NULL when window_init fails. */
TYX_API WindowSDL2 * window_sdl2_init (WindowSDL2 *window, S64 x, S64 y,
                                       U64 w, U64 h, const char *title,
                                       U32 sequence_count);
/* Shows the window and renders one frame per pass of its loop, the
 * swaps synchronised with the display, until SDL asks to quit or a
 * callback returns false: true then. False, with a message, when the
 * window, its context or its load fails, or when the context is lost
 * during the loop. */
TYX_API bool         window_sdl2_run (WindowSDL2 *window);
/* window_clean. */
TYX_API void         window_sdl2_clean (WindowSDL2 *window);

/* The defaults report the event on the error output, each line opened
 * by the callback's name (motion reports nothing), and return true. */
TYX_API bool window_sdl2_default_button_cb (Window *window, U8 button,
                                            S64 x, S64 y);
TYX_API bool window_sdl2_default_key_cb (Window *window,
                                         const SDL_Keysym *key);
TYX_API bool window_sdl2_default_load_cb (Window *window);
TYX_API bool window_sdl2_default_motion_cb (Window *window, S64 x, S64 y);
TYX_API bool window_sdl2_default_render_cb (Window *window);
TYX_API bool window_sdl2_default_resize_cb (Window *window, U64 w, U64 h);
TYX_API void window_sdl2_default_unload_cb (Window *window);

TYX_EXTERN_C_END

#endif
