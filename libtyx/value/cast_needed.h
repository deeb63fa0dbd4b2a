/* tyx: whether the printer writes a fixed-width number's type before
 * it: exactly when narrowing the value would give it another type. */
#ifndef TYX_CAST_NEEDED_H
#define TYX_CAST_NEEDED_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool cast_needed_s8 (S8 value);
TYX_API bool cast_needed_s16 (S16 value);
TYX_API bool cast_needed_s32 (S32 value);
TYX_API bool cast_needed_s64 (S64 value);
TYX_API bool cast_needed_sw (Sw value);
TYX_API bool cast_needed_u8 (U8 value);
TYX_API bool cast_needed_u16 (U16 value);
TYX_API bool cast_needed_u32 (U32 value);
TYX_API bool cast_needed_u64 (U64 value);
TYX_API bool cast_needed_uw (Uw value);

TYX_EXTERN_C_END

#endif
