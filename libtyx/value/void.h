/* tyx: Void, the value without a payload. */
#ifndef TYX_VOID_H
#define TYX_VOID_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API void * void_init_cast (void *dest, const Sym **type, const Tag *src);

TYX_EXTERN_C_END

#endif
