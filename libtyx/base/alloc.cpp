// Allocation that reports its failures: zero-filled, left as it comes
// for callers that fill the block whole, and blocks on huge pages.
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/io.h"

// Small blocks are taken with malloc, then filled: calloc passes by the
// thread's cache of freed blocks, which most small blocks come from and
// go back to, and costs several times more. A large block still comes
// from calloc, which skips the fill of fresh pages.
constexpr Uw ALLOC_SMALL = 1024;

void * alloc (Uw size)
{
  if (! size) {
    err_puts("alloc: zero size");
    return nullptr;
  }
  void *p;
  if (size <= ALLOC_SMALL) {
    p = malloc(size);
    // Hides the pair from the compiler, which would fold it back into
    // calloc.
    __asm__("" : "+r"(p));
    if (p)
      memset(p, 0, size);
  }
  else
    p = calloc(1, size);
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
