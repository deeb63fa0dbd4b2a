/* tyx: characters cast from numbers. */
#ifndef TYX_CHARACTER_CAST_H
#define TYX_CHARACTER_CAST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* An integer is taken modulo 2^32, a float truncated toward zero (a
 * negative float or NaN giving 0); the result must be a Unicode code
 * point. */
TYX_API Character * character_init_cast (Character *dest,
                                         const Sym * const *type,
                                         const Tag *src);

TYX_EXTERN_C_END

#endif
