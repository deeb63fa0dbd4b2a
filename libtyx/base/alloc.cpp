// Allocation that reports its failures: zero-filled, left as it comes
// for callers that fill the block whole, and blocks on huge pages.
#include <cstdlib>
#include <sys/mman.h>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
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

void * alloc_uninit (Uw size)
{
  if (! size) {
    err_puts("alloc: zero size");
    return nullptr;
  }
  void *p = malloc(size);
  if (! p)
    err_puts("alloc: failed to allocate memory");
  return p;
}

void * alloc_huge ()
{
  void *p = aligned_alloc(ALLOC_HUGE_PAGE, ALLOC_HUGE_PAGE);
  if (! p) {
    err_puts("alloc_huge: failed to allocate memory");
    return nullptr;
  }
  // Only advice: a system without huge pages leaves the block on small
  // ones.
#ifdef MADV_HUGEPAGE
  madvise(p, ALLOC_HUGE_PAGE, MADV_HUGEPAGE);
#endif
  return p;
}
