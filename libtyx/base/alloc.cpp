// Zero-filled allocation that reports its failures.
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"

void * alloc (Uw size)
{
  if (! size) {
    err_puts("alloc: zero size");
    return nullptr;
  }
  void *p = calloc(1, size);
  if (! p)
    err_puts("alloc: failed to allocate memory");
  return p;
}
