/* tyx: any value as text in a new Str. Numbers give bare decimal
 * digits, characters their UTF-8 bytes, floats a decimal form of
 * their own, symbols and strings their text, and the other printable
 * values the printer's text, printed once into a block of the exact
 * size. Every result owns its bytes, a zero byte after them. */
#ifndef TYX_STR_CAST_H
#define TYX_STR_CAST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The conversion chosen by the value's type; a bound Var converts its
 * value. The type names the requested target in the report of a
 * refused value. */
TYX_API Str * str_init_cast (Str *str, const Sym * const *type,
                             const Tag *src);

/* The printer's text, one conversion per printer: X(name, T, printer,
 * show) for each, where buf_inspect_<printer> prints a T; when show is
 * 1, a failed print pass also prints the value on the error output. */
#define TYX_STR_PRINTED(X)                                              \
  X(array, const Array *, array, 1)                                     \
  X(bool, Bool, bool, 0)                                                \
  X(call, const Call *, call, 1)                                        \
  X(callable, const Callable *, callable, 1)                            \
  X(cfn, const Cfn *, cfn, 1)                                           \
  X(fn, const Fn *, fn, 1)                                              \
  X(ident, const Ident *, ident, 1)                                     \
  X(integer, const Integer *, integer_decimal, 1)                       \
  X(list, const List *, list, 0)                                        \
  X(plist, List * const *, plist, 0)                                    \
  X(map, const Map *, map, 1)                                           \
  X(ptr, void * const *, ptr, 0)                                        \
  X(ptr_free, void * const *, ptr_free, 0)                              \
  X(quote, const Quote *, quote, 1)                                     \
  X(ratio, const Ratio *, ratio, 1)                                     \
  X(struct, const Struct *, struct, 1)                                  \
  X(time, const Time *, time, 1)                                        \
  X(tuple, const Tuple *, tuple, 1)                                     \
  X(var, const Var *, var, 1)
/* Decimal digits without a type mark: X(name, T). */
#define TYX_STR_DECIMAL(X)                                              \
  X(s8, S8) X(s16, S16) X(s32, S32) X(s64, S64) X(sw, Sw)               \
  X(u8, U8) X(u16, U16) X(u32, U32) X(u64, U64) X(uw, Uw)

#define TYX_STR_CAST_DECLARE(name, T)                                   \
  TYX_API Str * str_init_ ## name (Str *str, T src);
#define TYX_STR_PRINTED_DECLARE(name, T, printer, show)                 \
  TYX_STR_CAST_DECLARE(name, T)
TYX_STR_PRINTED(TYX_STR_PRINTED_DECLARE)
TYX_STR_DECIMAL(TYX_STR_CAST_DECLARE)
#undef TYX_STR_PRINTED_DECLARE
#undef TYX_STR_CAST_DECLARE

/* The UTF-8 bytes; the character 0 gives one zero byte. */
TYX_API Str * str_init_character (Str *str, Character c);
/* One digit, the point, at most 6 (F32) or 14 (F64) more digits, cut
 * and not rounded, and "e" with the exponent unless it is 0:
 * 1234.5 gives 1.2345e+3. Infinities and NaN give "Infinity",
 * "-Infinity" and "NaN". */
TYX_API Str * str_init_f32 (Str *str, F32 x);
TYX_API Str * str_init_f64 (Str *str, F64 x);

/* The texts of the elements, each as str_init_cast gives it, joined. */
TYX_API Str * str_init_concatenate_list (Str *str, const List *src);
TYX_API Str * str_init_concatenate_plist (Str *str, List * const *src);

/* A Str printed as a quoted, escaped literal; a buffer as its
 * excerpt. */
TYX_API Str * str_init_inspect_str (Str *str, const Str *src);
TYX_API Str * str_init_inspect_buf (Str *str, const Buf *buf);

TYX_EXTERN_C_END

#endif
