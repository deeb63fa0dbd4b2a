/* tyx: Ratio, exact rational numbers: a numerator and a positive
 * denominator. Arithmetic results are in lowest terms; constructors
 * keep the parts as given. A destination holds no storage on entry. */
#ifndef TYX_RATIO_H
#define TYX_RATIO_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Ratio * ratio_init (Ratio *r);
TYX_API Ratio * ratio_init_zero (Ratio *r);
TYX_API Ratio * ratio_init_copy (Ratio *r, const Ratio *src);
TYX_API Ratio * ratio_init_integer (Ratio *r, const Integer *i);
TYX_API Ratio * ratio_init_s8 (Ratio *r, S8 v);
TYX_API Ratio * ratio_init_s16 (Ratio *r, S16 v);
TYX_API Ratio * ratio_init_s32 (Ratio *r, S32 v);
TYX_API Ratio * ratio_init_s64 (Ratio *r, S64 v);
TYX_API Ratio * ratio_init_sw (Ratio *r, Sw v);
TYX_API Ratio * ratio_init_u8 (Ratio *r, U8 v);
TYX_API Ratio * ratio_init_u16 (Ratio *r, U16 v);
TYX_API Ratio * ratio_init_u32 (Ratio *r, U32 v);
TYX_API Ratio * ratio_init_u64 (Ratio *r, U64 v);
TYX_API Ratio * ratio_init_uw (Ratio *r, Uw v);
/* The value truncated toward zero, over 1. */
TYX_API Ratio * ratio_init_f32 (Ratio *r, F32 v);
TYX_API Ratio * ratio_init_f64 (Ratio *r, F64 v);
TYX_API Ratio * ratio_init_1 (Ratio *r, const char *text);
TYX_API Ratio * ratio_init_cast (Ratio *r, const Sym * const *type,
                                 const Tag *src);
TYX_API void    ratio_clean (Ratio *r);

TYX_API Ratio * ratio_add (const Ratio *a, const Ratio *b, Ratio *dest);
TYX_API Ratio * ratio_sub (const Ratio *a, const Ratio *b, Ratio *dest);
TYX_API Ratio * ratio_mul (const Ratio *a, const Ratio *b, Ratio *dest);
TYX_API Ratio * ratio_div (const Ratio *a, const Ratio *b, Ratio *dest);
TYX_API Ratio * ratio_pow (const Ratio *a, const Ratio *b, Ratio *dest);
TYX_API Ratio * ratio_neg (const Ratio *a, Ratio *dest);
TYX_API Tag *   ratio_sqrt (const Ratio *a, Tag *dest);
TYX_API Ratio * ratio_simplify (const Ratio *r, Ratio *dest);

TYX_API bool ratio_is_zero (const Ratio *r);
TYX_API bool ratio_is_negative (const Ratio *r);

/* Conversions: each part narrowed to the type, then divided in it. */
TYX_API F32 ratio_to_f32 (const Ratio *r);
TYX_API F64 ratio_to_f64 (const Ratio *r);
TYX_API S8  ratio_to_s8 (const Ratio *r);
TYX_API S16 ratio_to_s16 (const Ratio *r);
TYX_API S32 ratio_to_s32 (const Ratio *r);
TYX_API S64 ratio_to_s64 (const Ratio *r);
TYX_API Sw  ratio_to_sw (const Ratio *r);
TYX_API U8  ratio_to_u8 (const Ratio *r);
TYX_API U16 ratio_to_u16 (const Ratio *r);
TYX_API U32 ratio_to_u32 (const Ratio *r);
TYX_API U64 ratio_to_u64 (const Ratio *r);
TYX_API Uw  ratio_to_uw (const Ratio *r);

TYX_EXTERN_C_END

#endif
