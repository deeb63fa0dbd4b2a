// Internal to libtyx_gl (C++): every OpenGL ES call of the library goes
// through GL_CALL. The debug build aborts when an error is pending
// before the call (left by someone else) or after it (raised by it);
// the release build makes the bare call and reads glGetError only
// where a function reports.
#pragma once

#include <GLES3/gl3.h>
#include "libtyx/tyx.h"

#ifdef TYX_DEBUG
// Aborts, naming the call, when OpenGL ES has an error pending.
void gl_debug_check (const char *file, Sw line, const char *function,
                     const char *call, const char *when);
# define GL_CALL(call)                                                 \
  do {                                                                 \
    gl_debug_check(__FILE__, __LINE__, __func__, #call, "before");     \
    call;                                                              \
    gl_debug_check(__FILE__, __LINE__, __func__, #call, "after");      \
  } while (0)
#else
# define GL_CALL(call) do { call; } while (0)
#endif
