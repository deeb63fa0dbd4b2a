/* tyx: zero-filled allocation; every failure is reported. */
#ifndef TYX_ALLOC_H
#define TYX_ALLOC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A zero-filled block of size bytes, released with free; NULL after
 * "alloc: zero size" or "alloc: failed to allocate memory". */
TYX_API void * alloc (Uw size);

/* Returns the small blocks the calling thread keeps for reuse to the
 * system, and keeps none from then on, as at the thread's end: for a
 * caller that counts or fails the system allocator's calls. */
TYX_API void alloc_cache_close (void);

TYX_EXTERN_C_END

#endif
