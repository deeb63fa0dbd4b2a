/* tyx: F32, single-precision floats. */
#ifndef TYX_F32_H
#define TYX_F32_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API F32 * f32_init_cast (F32 *dest, const Sym * const *type,
                             const Tag *src);
TYX_API F32 * f32_init_copy (F32 *dest, F32 value);
/* min when x < min, else max when x > max, else x (NaN unchanged). */
TYX_API F32   f32_clamp (F32 x, F32 min, F32 max);
/* 0 to 1, both included. */
TYX_API F32   f32_random (void);

TYX_EXTERN_C_END

#endif
