/* tyx: absolute value in each fixed width; the most negative value of
 * a signed type gives itself. */
#ifndef TYX_ABS_H
#define TYX_ABS_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API S8  abs_s8 (S8 x);
TYX_API S16 abs_s16 (S16 x);
TYX_API S32 abs_s32 (S32 x);
TYX_API S64 abs_s64 (S64 x);
TYX_API Sw  abs_sw (Sw x);
TYX_API U8  abs_u8 (U8 x);
TYX_API U16 abs_u16 (U16 x);
TYX_API U32 abs_u32 (U32 x);
TYX_API U64 abs_u64 (U64 x);
TYX_API Uw  abs_uw (Uw x);

TYX_EXTERN_C_END

#endif
