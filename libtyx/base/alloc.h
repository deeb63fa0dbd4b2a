/* tyx: zero-filled allocation; every failure is reported. */
#ifndef TYX_ALLOC_H
#define TYX_ALLOC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A zero-filled block of size bytes, released with free; NULL after
 * "alloc: zero size" or "alloc: failed to allocate memory". */
TYX_API void * alloc (Uw size);

TYX_EXTERN_C_END

#endif
