// Internal to libtyx_window_demo (C++): what every OpenGL ES scene
// shares. DEMO_GL wraps each OpenGL ES call: the debug build aborts when
// an error is pending before the call or raised by it; the release
// build makes the bare call and never reads the error state.
#pragma once

#include <GLES3/gl3.h>
#include "gl/sprite.h"
#include "libtyx/tyx.h"

#ifdef TYX_DEBUG
void demo_gl_check (const char *function, const char *call,
                    const char *when);
# define DEMO_GL(call)                                                 \
  do {                                                                 \
    demo_gl_check(__func__, #call, "before");                          \
    call;                                                              \
    demo_gl_check(__func__, #call, "after");                           \
  } while (0)
#else
# define DEMO_GL(call) do { call; } while (0)
#endif

// The debug build's check of a scene's entry: aborts with the message
// when the condition fails; the release build does nothing.
#ifdef TYX_DEBUG
void demo_require (bool condition, const char *message);
#else
inline void demo_require (bool, const char *) {}
#endif

// A sprite the program could not load has no frame to draw: scenes
// pass it over (or draw untextured) instead of reading its textures.
inline bool demo_sprite_ready (const GLSprite *sprite)
{
  return sprite->texture && sprite->frame_count;
}
