// Internal to libtyx_gl (C++): records of the library's own.
#pragma once

#include <cstdlib>
#include "libtyx/tyx.h"

// A zero-filled record released with free by the family's _delete, or
// NULL after the family's message (one line, not the allocator's too).
template <typename T>
T * gl_record_new (const char *message)
{
  T *p = static_cast<T *>(calloc(1, sizeof(T)));
  if (! p)
    err_puts(message);
  return p;
}

// A compiled shader of one source, or 0 after writing the message and
// the compiler's log (at most 511 bytes) and a newline.
unsigned gl_shader_compile (unsigned type, const char *source,
                            const char *message);
// A program linked from two shaders with attributes 0 iPos, 1 iNormal
// and 2 iTexCoord; false after the message and the linker's log. The
// program is made either way (0 only when OpenGL ES names none).
bool gl_program_link (unsigned *program, unsigned vertex,
                      unsigned fragment, const char *message);
