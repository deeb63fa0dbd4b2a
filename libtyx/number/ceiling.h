/* tyx: a / b with the magnitude of the quotient rounded up, in each
 * fixed width. A zero b gives 0 (reported for the unsigned types). */
#ifndef TYX_CEILING_H
#define TYX_CEILING_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API S8  ceiling_s8 (S8 a, S8 b);
TYX_API S16 ceiling_s16 (S16 a, S16 b);
TYX_API S32 ceiling_s32 (S32 a, S32 b);
TYX_API S64 ceiling_s64 (S64 a, S64 b);
TYX_API Sw  ceiling_sw (Sw a, Sw b);
TYX_API U8  ceiling_u8 (U8 a, U8 b);
TYX_API U16 ceiling_u16 (U16 a, U16 b);
TYX_API U32 ceiling_u32 (U32 a, U32 b);
TYX_API U64 ceiling_u64 (U64 a, U64 b);
TYX_API Uw  ceiling_uw (Uw a, Uw b);

TYX_EXTERN_C_END

#endif
