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

/* A zero-filled block of size bytes for a table that starts mostly
 * empty (an index, a set's buckets, a reader's table), released with
 * alloc_table_free alone; NULL after the messages of alloc. The first
 * large tables of a process are carved out of one mapping of pages the
 * system zeroes as they are first touched, where calloc would fill them
 * once more, an instruction or so a byte; the mapping is carved only
 * once, so the room of a table released from it is not used again: for
 * tables made once and kept, not for those made and dropped over and
 * over (an operator table is copied at every module loaded). */
void * alloc_table (Uw size);

/* As alloc_table, but NULL without a message: for a caller that goes
 * on without its table. */
void * alloc_table_quiet (Uw size);

/* Releases a block of alloc_table or alloc_table_quiet, or nothing for
 * NULL. */
void alloc_table_free (void *block);

/* The size and alignment of a huge page. */
constexpr Uw ALLOC_HUGE_PAGE = Uw(2) << 20;

/* A block of one huge page, aligned on it and not zero-filled,
 * released with free; NULL after "alloc_huge: failed to allocate
 * memory". Records reached at random across megabytes each cost a
 * walk of the page tables on small pages; on huge pages their
 * translations stay cached. */
void * alloc_huge ();

#endif
