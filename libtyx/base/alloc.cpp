// Allocation that reports its failures: zero-filled, left as it comes
// for callers that fill the block whole, tables out of pages no one has
// touched, and blocks on huge pages; the release of small value blocks
// through a per-thread cache.
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/io.h"

// Small blocks are taken with malloc, then filled: calloc passes by the
// thread's cache of freed blocks, which most small blocks come from and
// go back to, and costs several times more. A large block still comes
// from calloc, which skips the fill of fresh pages.
constexpr Uw ALLOC_SMALL = 1024;

namespace {

// Freed small blocks kept by the thread that released them, one chain
// per size class, for the next allocation of their class: values are
// made and dropped in bursts far longer than the system allocator's own
// per-thread cache, whose overflow costs several times more. Every
// block in a chain is a block of malloc and leaves the chain as one,
// so free() of any block stays right whoever calls it. The address
// sanitizer sees every block go back to the system, to catch a use
// after release.
#if defined(__SANITIZE_ADDRESS__)
#define TYX_ALLOC_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TYX_ALLOC_SANITIZED 1
#endif
#endif
#ifdef TYX_ALLOC_SANITIZED
constexpr bool CACHE_ON = false;
#else
constexpr bool CACHE_ON = true;
#endif

// Classes count 16-byte granules of a block with its 8-byte header, as
// the system allocator rounds them: a block of u usable bytes belongs
// to class (u + 8) / 16, and a request of n bytes is served from class
// (n + 23) / 16, whose blocks all hold at least n bytes. Requests of up
// to 8 bytes go to class 2, where the smallest blocks of the system
// allocator (24 bytes) fall.
constexpr Uw CACHE_CLASSES = 66;
constexpr Uw CACHE_DEPTH = 64;

struct FreeBlock {
  FreeBlock *next;
};

// Trivially destroyed, so that reaching it costs no guard: the thread
// hands its cache to a key's destructor when it first keeps a block.
struct BlockCache {
  FreeBlock *first[CACHE_CLASSES];
  U32 count[CACHE_CLASSES];
  // How many blocks a class keeps: 0 until the cache is handed to the
  // key, and again once the key's destructor has emptied it.
  U32 depth;
  bool closed;
};

thread_local BlockCache g_cache;

pthread_key_t g_cache_key;
pthread_once_t g_cache_once = PTHREAD_ONCE_INIT;

// The thread's end: its blocks go back to the system, and a release
// after this frees at once.
void cache_close (void *p)
{
  BlockCache *cache = static_cast<BlockCache *>(p);
  cache->depth = 0;
  cache->closed = true;
  for (Uw c = 0; c < CACHE_CLASSES; c++) {
    while (FreeBlock *block = cache->first[c]) {
      cache->first[c] = block->next;
      free(block);
    }
    cache->count[c] = 0;
  }
}

void cache_key_create ()
{
  if (pthread_key_create(&g_cache_key, cache_close))
    err_puts("alloc: pthread_key_create");
}

// Whether the thread's cache may keep blocks, handing it to the key on
// first use. Out of line: the release of every block passes by.
__attribute__((noinline)) bool cache_open (BlockCache &cache)
{
  if (cache.closed || pthread_once(&g_cache_once, cache_key_create) ||
      pthread_setspecific(g_cache_key, &cache))
    return false;
  cache.depth = CACHE_DEPTH;
  return true;
}

inline Uw request_class (Uw size)
{
  Uw c = (size + 23) >> 4;
  return c < 2 ? 2 : c;
}

// A cached block for a request of size bytes, or NULL.
inline void * cache_take (Uw size)
{
  if (! CACHE_ON)
    return nullptr;
  Uw c = request_class(size);
  if (c >= CACHE_CLASSES)
    return nullptr;
  BlockCache &cache = g_cache;
  FreeBlock *block = cache.first[c];
  if (! block)
    return nullptr;
  cache.first[c] = block->next;
  cache.count[c]--;
  return block;
}

// The span large tables are first carved out of, mapped for the first
// one: the system zeroes its pages as they are first touched. 256 KB
// hold the tables of a start-up, restored or loaded. Carvings are never
// handed out again (a table released leaves its pages to the process),
// so the span costs at most its size whatever a program does. The
// address sanitizer sees every table as a block of its own.
constexpr Uw FRESH_SIZE = Uw(256) << 10;
constexpr Uw FRESH_ALIGN = 64;
constexpr Uw FRESH_PAGE = 4096;
char *g_fresh;
Uw g_fresh_used;

// The span, mapped on first use; NULL without the memory.
char * fresh_span ()
{
  char *span = __atomic_load_n(&g_fresh, __ATOMIC_ACQUIRE);
  if (span)
    return span;
  void *p = mmap(nullptr, FRESH_SIZE, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED)
    return nullptr;
  if (! __atomic_compare_exchange_n(&g_fresh, &span, static_cast<char *>(p),
                                    false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_ACQUIRE)) {
    munmap(p, FRESH_SIZE);
    return span;
  }
  return static_cast<char *>(p);
}

// Room for size bytes in the span, or NULL once it is used up.
void * fresh_take (Uw size)
{
  if (! CACHE_ON || size > FRESH_SIZE)
    return nullptr;
  Uw rounded = (size + FRESH_ALIGN - 1) & ~(FRESH_ALIGN - 1);
  Uw at = __atomic_load_n(&g_fresh_used, __ATOMIC_RELAXED);
  do
    if (rounded > FRESH_SIZE - at)
      return nullptr;
  while (! __atomic_compare_exchange_n(&g_fresh_used, &at, at + rounded,
                                       true, __ATOMIC_RELAXED,
                                       __ATOMIC_RELAXED));
  char *span = fresh_span();
  if (! span)
    return nullptr;
  // A write to each page first: a table is read before it is written,
  // and a page first read maps the system's zero page, which the first
  // write replaces at a second fault.
  for (Uw o = at; o < at + size; o = (o + FRESH_PAGE) & ~(FRESH_PAGE - 1))
    __atomic_store_n(span + o, char(0), __ATOMIC_RELAXED);
  return span + at;
}

} // namespace

void * alloc (Uw size)
{
  if (! size) {
    err_puts("alloc: zero size");
    return nullptr;
  }
  void *p;
  if (size <= ALLOC_SMALL) {
    p = cache_take(size);
    if (! p)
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
  void *p = cache_take(size);
  if (! p)
    p = malloc(size);
  if (! p)
    err_puts("alloc: failed to allocate memory");
  return p;
}

void alloc_free (void *block)
{
  if (CACHE_ON && block) {
    // Class 2 and up: a kept block holds its link whatever allocator
    // reports the usable sizes.
    Uw c = (malloc_usable_size(block) + 8) >> 4;
    if (c >= 2 && c < CACHE_CLASSES) {
      BlockCache &cache = g_cache;
      if (cache.count[c] < cache.depth ||
          (! cache.depth && cache_open(cache))) {
        FreeBlock *b = static_cast<FreeBlock *>(block);
        b->next = cache.first[c];
        cache.first[c] = b;
        cache.count[c]++;
        return;
      }
    }
  }
  free(block);
}

// A small table costs little to fill: the span is kept for large ones.
void * alloc_table (Uw size)
{
  if (size > ALLOC_SMALL)
    if (void *p = fresh_take(size))
      return p;
  return alloc(size);
}

void * alloc_table_quiet (Uw size)
{
  if (size > ALLOC_SMALL)
    if (void *p = fresh_take(size))
      return p;
  return size ? calloc(1, size) : nullptr;
}

void alloc_table_free (void *block)
{
  Uw p = reinterpret_cast<Uw>(block);
  char *fresh = __atomic_load_n(&g_fresh, __ATOMIC_RELAXED);
  Uw span = reinterpret_cast<Uw>(fresh);
  if (span && p - span < FRESH_SIZE)
    return;
  free(block);
}

void alloc_cache_close ()
{
  if (CACHE_ON)
    cache_close(&g_cache);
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
