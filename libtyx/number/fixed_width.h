/* tyx: the fixed-width integer types S8 ... Sw and U8 ... Uw: text,
 * casts, copies, random values and square roots. One family of
 * functions per type, named after it. */
#ifndef TYX_FIXED_WIDTH_H
#define TYX_FIXED_WIDTH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

#define TYX_FIXED_WIDTH(t, T)                                          \
  TYX_API T *   t ## _init_1 (T *dest, const char *text);              \
  TYX_API T *   t ## _init_str (T *dest, const Str *src);              \
  TYX_API T *   t ## _init_cast (T *dest, const Sym * const *type,     \
                                 const Tag *src);                      \
  TYX_API T *   t ## _init_copy (T *dest, T value);                    \
  TYX_API T *   t ## _random (T *dest);                                \
  TYX_API Tag * t ## _sqrt (T value, Tag *dest);

/* Unsigned types only: a random value below max (U64, Uw: up to
 * max). */
#define TYX_FIXED_WIDTH_UNSIGNED(t, T)                                 \
  TYX_API T *   t ## _random_uniform (T *dest, T max);

TYX_FIXED_WIDTH(s8, S8)
TYX_FIXED_WIDTH(s16, S16)
TYX_FIXED_WIDTH(s32, S32)
TYX_FIXED_WIDTH(s64, S64)
TYX_FIXED_WIDTH(sw, Sw)
TYX_FIXED_WIDTH(u8, U8)
TYX_FIXED_WIDTH(u16, U16)
TYX_FIXED_WIDTH(u32, U32)
TYX_FIXED_WIDTH(u64, U64)
TYX_FIXED_WIDTH(uw, Uw)
TYX_FIXED_WIDTH_UNSIGNED(u8, U8)
TYX_FIXED_WIDTH_UNSIGNED(u16, U16)
TYX_FIXED_WIDTH_UNSIGNED(u32, U32)
TYX_FIXED_WIDTH_UNSIGNED(u64, U64)
TYX_FIXED_WIDTH_UNSIGNED(uw, Uw)

#undef TYX_FIXED_WIDTH
#undef TYX_FIXED_WIDTH_UNSIGNED

TYX_EXTERN_C_END

#endif
