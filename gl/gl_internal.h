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
