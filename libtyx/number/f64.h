/* tyx: F64, double-precision floats. */
#ifndef TYX_F64_H
#define TYX_F64_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API F64 * f64_init_cast (F64 *dest, const Sym * const *type,
                             const Tag *src);
TYX_API F64 * f64_init_copy (F64 *dest, F64 value);
/* 0 to 1, both included. */
TYX_API F64 * f64_random (F64 *dest);

TYX_EXTERN_C_END

#endif
