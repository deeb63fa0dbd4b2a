/* tyx: the frame shared by the operators: operand classes, exact
 * machine values, narrowing, conversions to the temporaries of the
 * Integer, Ratio and Complex routes, and the refusal report. Not
 * exported. */
#ifndef TYX_TAG_ARITH_INTERNAL_H
#define TYX_TAG_ARITH_INTERNAL_H

#include <cstring>
#include "libtyx/base/types.h"
#include "libtyx/base/tyx_assert.h"

namespace tag_arith {

using i128 = __int128;
using u128 = unsigned __int128;

/* Operand classes of the number tables: the row and column order of
 * every 6 x 6 table below. Anything that is not a number is OTHER. */
enum Class : U8 { F32C, F64C, INTC, RATC, FIXC, CPXC, OTHER };

/* What a cell of a number table computes. */
enum Route : U8 {
  NO,     /* refused */
  F32R,   /* an F32 in single precision */
  F64R,   /* an F64 in double precision */
  INTR,   /* the exact integer, narrowed */
  RATR,   /* a Ratio */
  CPXR    /* a Complex */
};

typedef Route Table[6][6];

Class num_class (TagType type);
bool  is_wide (TagType type);        /* Sw, S64, U64, Uw */
unsigned width (TagType type);       /* 8, 16, 32 or 64 bits */

/* The tests, values and narrowing of fixed-width cells are inline:
 * the evaluator's direct path computes with them on every operator
 * call. */
inline bool is_fixed (TagType type)
{
  return type >= TAG_SW && type <= TAG_UW;
}

/* S8 ... Sw */
inline bool is_signed (TagType type)
{
  return type >= TAG_SW && type <= TAG_S8;
}

/* The exact value of a fixed-width cell (or of a Bool as 0 or 1 and a
 * Character as its code point). */
inline i128 fixed_value (const Tag *tag)
{
  switch (tag->type) {
  case TAG_BOOL:      return tag->data.u8 ? 1 : 0;
  case TAG_CHARACTER: return tag->data.character;
  case TAG_SW:        return tag->data.sw;
  case TAG_S64:       return tag->data.s64;
  case TAG_S32:       return tag->data.s32;
  case TAG_S16:       return tag->data.s16;
  case TAG_S8:        return tag->data.s8;
  case TAG_U8:        return tag->data.u8;
  case TAG_U16:       return tag->data.u16;
  case TAG_U32:       return tag->data.u32;
  case TAG_U64:       return tag->data.u64;
  case TAG_UW:        return tag->data.uw;
  default:            TYX_ASSERT(! "fixed_value: not a fixed-width type");
                      return 0;
  }
}

/* A fixed-width, Bool or Character cell holding the low bits of v. */
Tag * cell_fixed (Tag *dest, TagType type, i128 v);

/* Written in place: `value` is read before dest is cleared, so dest
 * may be the cell it was computed from. */
template <typename T>
inline Tag * cell_set (Tag *dest, TagType type, T value)
{
  std::memset(dest, 0, sizeof(Tag));
  dest->type = type;
  std::memcpy(&dest->data, &value, sizeof(T));
  return dest;
}

/* An Integer of magnitude `mag`, negated when `negative`. NULL when
 * it cannot be built. */
Tag * cell_integer (Tag *dest, u128 mag, bool negative);

/* The smallest of U8 ... U64 (v >= 0) or S8 ... S64 (v < 0) that
 * holds v, else an Integer. NULL when that Integer cannot be built. */
inline Tag * narrow_u128 (u128 v, Tag *dest)
{
  if (v <= U8_MAX)  return cell_set(dest, TAG_U8, static_cast<U8>(v));
  if (v <= U16_MAX) return cell_set(dest, TAG_U16, static_cast<U16>(v));
  if (v <= U32_MAX) return cell_set(dest, TAG_U32, static_cast<U32>(v));
  if (v <= U64_MAX) return cell_set(dest, TAG_U64, static_cast<U64>(v));
  return cell_integer(dest, v, false);
}

inline Tag * narrow (i128 v, Tag *dest)
{
  if (v >= 0)
    return narrow_u128(static_cast<u128>(v), dest);
  if (v >= S8_MIN)  return cell_set(dest, TAG_S8, static_cast<S8>(v));
  if (v >= S16_MIN) return cell_set(dest, TAG_S16, static_cast<S16>(v));
  if (v >= S32_MIN) return cell_set(dest, TAG_S32, static_cast<S32>(v));
  if (v >= S64_MIN) return cell_set(dest, TAG_S64, static_cast<S64>(v));
  return cell_integer(dest, -static_cast<u128>(v), true);
}
/* An Integer holding v, beyond what fixed-width types hold. */
Integer * integer_init_i128 (Integer *dest, i128 v);

/* Numbers converted to a float as the operators do: fixed-width values
 * directly from their own signedness, an Integer through its F64
 * value, an F32 widened. */
F32 as_f32 (const Tag *tag);
F64 as_f64 (const Tag *tag);

/* The Integer route: both operands as Integers, op, narrowed. */
typedef Integer * (*IntegerOp) (const Integer *a, const Integer *b,
                                Integer *dest);
/* fail_line, when given, is the line written when narrowing fails. */
Tag * integer_route (const Tag *a, const Tag *b, Tag *dest, IntegerOp op,
                     const char *fail_line);
/* The same, the result kept as an Integer (not narrowed). */
Tag * integer_route_keep (const Tag *a, const Tag *b, Tag *dest,
                          IntegerOp op);

typedef Ratio * (*RatioOp) (const Ratio *a, const Ratio *b, Ratio *dest);
Tag * ratio_route (const Tag *a, const Tag *b, Tag *dest, RatioOp op);

typedef Complex * (*ComplexNewOp) (const Complex *a, const Complex *b);
Tag * complex_route (const Tag *a, const Tag *b, Tag *dest,
                     ComplexNewOp op);

/* An Integer result narrowed into dest; the result is cleaned. */
Tag * reduce_integer (Integer *result, Tag *dest, const char *fail_line);

/* A new list of copies of the elements of a, then of b. */
List ** list_append_copies (List **dest, const List *a, const List *b);

/* "<fn>: invalid tag type: <a><text><b>" on one line. */
void refuse (const char *fn, const Tag *a, const char *text, const Tag *b);
/* "<fn>: invalid tag type: <a>" on one line. */
void refuse_1 (const char *fn, const Tag *a);

/* Number pairs of the operators whose result class follows the order
 * Complex, Ratio, F64, F32, integer: the table gives each pair its
 * route and the operator gives each route's computation. A hook left
 * NULL refuses its routes. */
struct NumberOp {
  const char *name;
  const char *text;
  const Table *table;
  Tag * (*f32) (const Tag *a, const Tag *b, Tag *dest);
  Tag * (*f64) (const Tag *a, const Tag *b, Tag *dest);
  Tag * (*integer) (const Tag *a, const Tag *b, Tag *dest);
  RatioOp ratio;
  ComplexNewOp complex;
  /* Whether a refusal is followed by the evaluator's stack trace
   * (addition only). */
  bool stacktrace;
};
/* NULL after a report: the refusal, under the operator's name and
 * text, of a pair the table refuses, or the report of a failed route. */
Tag * number_op (const NumberOp &op, const Tag *a, const Tag *b, Tag *dest);

/* a << b (left) or a >> b; the result keeps the type of a. */
Tag * shift (bool left, const Tag *a, const Tag *b, Tag *dest);

} // namespace tag_arith

#endif
