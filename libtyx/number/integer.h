/* tyx: Integer, integers of any size over libtommath. Every operation
 * that writes an Integer initialises it: the destination holds no
 * storage on entry and is not one of the operands. */
#ifndef TYX_INTEGER_H
#define TYX_INTEGER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Integer * integer_init (Integer *a);
TYX_API Integer * integer_init_zero (Integer *a);
TYX_API Integer * integer_init_copy (Integer *a, const Integer *src);
TYX_API Integer * integer_init_s8 (Integer *a, S8 v);
TYX_API Integer * integer_init_s16 (Integer *a, S16 v);
TYX_API Integer * integer_init_s32 (Integer *a, S32 v);
TYX_API Integer * integer_init_s64 (Integer *a, S64 v);
TYX_API Integer * integer_init_sw (Integer *a, Sw v);
TYX_API Integer * integer_init_u8 (Integer *a, U8 v);
TYX_API Integer * integer_init_u16 (Integer *a, U16 v);
TYX_API Integer * integer_init_u32 (Integer *a, U32 v);
TYX_API Integer * integer_init_u64 (Integer *a, U64 v);
TYX_API Integer * integer_init_uw (Integer *a, Uw v);
TYX_API Integer * integer_init_f32 (Integer *a, F32 v);
TYX_API Integer * integer_init_f64 (Integer *a, F64 v);
TYX_API Integer * integer_init_ratio (Integer *a, const Ratio *r);
TYX_API Integer * integer_init_str (Integer *a, const Str *src);
TYX_API Integer * integer_init_1 (Integer *a, const char *text);
TYX_API Integer * integer_init_cast (Integer *a, const Sym * const *type,
                                     const Tag *src);
TYX_API Integer * integer_new (void);
TYX_API Integer * integer_new_copy (const Integer *src);
TYX_API void      integer_clean (Integer *a);

/* Setters on an initialised Integer. */
TYX_API Integer * integer_set_s32 (Integer *a, S32 v);
TYX_API Integer * integer_set_s64 (Integer *a, S64 v);
TYX_API Integer * integer_set_sw (Integer *a, Sw v);
TYX_API Integer * integer_set_u32 (Integer *a, U32 v);
TYX_API Integer * integer_set_u64 (Integer *a, U64 v);
TYX_API Integer * integer_set_uw (Integer *a, Uw v);
TYX_API Integer * integer_set_f32 (Integer *a, F32 v);
TYX_API Integer * integer_set_f64 (Integer *a, F64 v);
/* Initialises a (no storage on entry). */
TYX_API Integer * integer_set_ratio (Integer *a, const Ratio *r);

/* Conversions out: the value modulo 2^width. */
TYX_API S8  integer_to_s8 (const Integer *a);
TYX_API S16 integer_to_s16 (const Integer *a);
TYX_API S32 integer_to_s32 (const Integer *a);
TYX_API S64 integer_to_s64 (const Integer *a);
TYX_API Sw  integer_to_sw (const Integer *a);
TYX_API U8  integer_to_u8 (const Integer *a);
TYX_API U16 integer_to_u16 (const Integer *a);
TYX_API U32 integer_to_u32 (const Integer *a);
TYX_API U64 integer_to_u64 (const Integer *a);
TYX_API Uw  integer_to_uw (const Integer *a);
TYX_API F32 integer_to_f32 (const Integer *a);
TYX_API F64 integer_to_f64 (const Integer *a);

/* A cell holding an Integer turned in place into the fixed-width value
 * integer_to_<t> gives; NULL, the cell unchanged, for any other cell. */
#define TYX_TAG_CAST_INTEGER(X)                                        \
  X(s8, S8, TAG_S8) X(s16, S16, TAG_S16) X(s32, S32, TAG_S32)          \
  X(s64, S64, TAG_S64) X(u8, U8, TAG_U8) X(u16, U16, TAG_U16)          \
  X(u32, U32, TAG_U32) X(u64, U64, TAG_U64)
#define TYX_TAG_CAST_INTEGER_DECLARE(t, T, code)                       \
  TYX_API Tag * tag_cast_integer_to_ ## t (Tag *tag);
TYX_TAG_CAST_INTEGER(TYX_TAG_CAST_INTEGER_DECLARE)
#undef TYX_TAG_CAST_INTEGER_DECLARE

/* Arithmetic into a fresh destination. */
TYX_API Integer * integer_add (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_sub (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_mul (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_div (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_mod (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_gcd (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_lcm (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_band (const Integer *a, const Integer *b,
                                Integer *dest);
TYX_API Integer * integer_bor (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Integer * integer_bxor (const Integer *a, const Integer *b,
                                Integer *dest);
TYX_API Integer * integer_bnot (const Integer *a, Integer *dest);
TYX_API Integer * integer_neg (const Integer *a, Integer *dest);
TYX_API Integer * integer_abs (const Integer *a, Integer *dest);
/* A negative count shifts right, rounding toward minus infinity. */
TYX_API Integer * integer_lshift (const Integer *a, S32 n, Integer *dest);
TYX_API Integer * integer_expt_u32 (const Integer *a, U32 e,
                                    Integer *dest);
TYX_API Integer * integer_pow (const Integer *a, const Integer *b,
                               Integer *dest);
TYX_API Tag *     integer_sqrt (const Integer *a, Tag *dest);
TYX_API Integer * integer_sqrt_positive (const Integer *a, Integer *dest);

TYX_API bool integer_is_zero (const Integer *a);
TYX_API bool integer_is_negative (const Integer *a);
TYX_API bool integer_is_positive (const Integer *a);
TYX_API Uw   integer_bits (const Integer *a);
TYX_API Uw   integer_bytes (const Integer *a);

/* The smallest fixed-width type that holds a, else a copy; dest is
 * overwritten without being released. */
TYX_API Tag * integer_reduce (const Integer *a, Tag *dest);
/* Whether a lies in the range of the fixed-width types. */
TYX_API bool  integer_needs_cast (const Integer *a);

TYX_EXTERN_C_END

#endif
