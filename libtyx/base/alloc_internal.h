/* tyx: blocks left as they come, for callers that fill them whole, and
 * blocks that the system is asked to back with huge pages, for the
 * large pools whose records are reached at random. Internal C++ header,
 * not exported. */
#ifndef TYX_ALLOC_INTERNAL_H
#define TYX_ALLOC_INTERNAL_H

#include "libtyx/base/types.h"

/* A block of size bytes that is not zero-filled, for a caller that
 * writes all of it at once; released with free, NULL after the
 * messages of alloc. */
void * alloc_uninit (Uw size);

/* Releases a block of alloc, alloc_uninit or malloc, or nothing for
 * NULL: as free, but a small block may be kept by the thread for its
 * next allocation of that size. */
void alloc_free (void *block);

/* The size and alignment of a huge page. */
constexpr Uw ALLOC_HUGE_PAGE = Uw(2) << 20;

/* A block of one huge page, aligned on it and not zero-filled,
 * released with free; NULL after "alloc_huge: failed to allocate
 * memory". Records reached at random across megabytes each cost a
 * walk of the page tables on small pages; on huge pages their
 * translations stay cached. */
void * alloc_huge ();

#endif
