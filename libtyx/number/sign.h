/* tyx: the sign (-1, 0 or 1) in each signed fixed width. */
#ifndef TYX_SIGN_H
#define TYX_SIGN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API S8  sign_s8 (S8 x);
TYX_API S16 sign_s16 (S16 x);
TYX_API S32 sign_s32 (S32 x);
TYX_API S64 sign_s64 (S64 x);
TYX_API Sw  sign_sw (Sw x);

TYX_EXTERN_C_END

#endif
