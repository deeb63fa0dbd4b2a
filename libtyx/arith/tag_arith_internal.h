/* tyx: the frame shared by the operators: operand classes, exact
 * machine values, narrowing, conversions to the temporaries of the
 * Integer, Ratio and Complex routes, and the refusal report. Not
 * exported. */
#ifndef TYX_TAG_ARITH_INTERNAL_H
#define TYX_TAG_ARITH_INTERNAL_H

#include <cstring>
#include "libtyx/base/types.h"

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
bool  is_fixed (TagType type);
bool  is_signed (TagType type);      /* S8 ... Sw */
bool  is_wide (TagType type);        /* Sw, S64, U64, Uw */
unsigned width (TagType type);       /* 8, 16, 32 or 64 bits */

/* The exact value of a fixed-width cell (or of a Bool as 0 or 1 and a
 * Character as its code point). */
i128 fixed_value (const Tag *tag);

/* A fixed-width, Bool or Character cell holding the low bits of v. */
Tag * cell_fixed (Tag *dest, TagType type, i128 v);

template <typename T>
inline Tag * cell_set (Tag *dest, TagType type, T value)
{
  Tag tmp;
  std::memset(&tmp, 0, sizeof(Tag));
  tmp.type = type;
  std::memcpy(&tmp.data, &value, sizeof(T));
  *dest = tmp;
  return dest;
}

/* The smallest of U8 ... U64 (v >= 0) or S8 ... S64 (v < 0) that
 * holds v, else an Integer. NULL when that Integer cannot be built. */
Tag * narrow (i128 v, Tag *dest);
Tag * narrow_u128 (u128 v, Tag *dest);
/* An Integer holding v, beyond what fixed-width types hold. */
Integer * integer_init_i128 (Integer *dest, i128 v);

/* Numbers converted to a float as the operators do: fixed-width values
 * directly from their own signedness, an Integer through its F64
 * value, an F32 widened. */
F32 as_f32 (const Tag *tag);
F64 as_f64 (const Tag *tag);

/* Temporaries of the big routes. A conversion either points the
 * temporary at the operand's own record or builds one that `own` says
 * must be cleaned. */
struct BigInt {
  Integer tmp;
  const Integer *p;
  bool own;
};
bool big_int (const Tag *tag, BigInt *dest);
void big_int_clean (BigInt *b);

struct BigRatio {
  Ratio tmp;
  const Ratio *p;
  bool own;
};
bool big_ratio (const Tag *tag, BigRatio *dest);
void big_ratio_clean (BigRatio *r);

struct BigComplex {
  Complex tmp;
  const Complex *p;
  bool own;
};
bool big_complex (const Tag *tag, BigComplex *dest);
void big_complex_clean (BigComplex *c);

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

/* Seconds and nanoseconds with the nanoseconds brought into 0 to
 * 999,999,999; no pair of tags. */
Time * time_normalise (i128 sec, i128 nsec, Time *dest);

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
};
/* NULL with refused = true when the table refuses the pair; NULL with
 * refused = false when a route failed (it has reported). */
Tag * number_op (const NumberOp &op, const Tag *a, const Tag *b, Tag *dest,
                 bool *refused);

} // namespace tag_arith

namespace tag_arith {

/* Bitwise and, or, exclusive or. A cell of their tables is 0 for a
 * refused pair, the type code of the result, or BIT_VIA | T for a
 * result computed on Integers and then taken to T's width. */
enum BitOp : U8 { BIT_AND, BIT_OR, BIT_XOR };
constexpr U8 BIT_VIA = 0x80;

/* Row (and band column) of Integer, Sw, S64, S32, S16, S8, U8, U16,
 * U32, U64, Uw: 0 to 10; -1 for any other type. */
int bit_index (TagType type);

/* Column of or and exclusive or: Bool 0, Character 1, then the
 * columns of bit_index from 2; -1 for any other type. */
int bit_or_column (TagType type);

/* Short names for the cells of the bitwise tables. */
namespace cell {
constexpr U8 I   = TAG_INTEGER;
constexpr U8 SW  = TAG_SW;
constexpr U8 S64 = TAG_S64;
constexpr U8 S32 = TAG_S32;
constexpr U8 S16 = TAG_S16;
constexpr U8 S8  = TAG_S8;
constexpr U8 U8_ = TAG_U8;
constexpr U8 U16 = TAG_U16;
constexpr U8 U32 = TAG_U32;
constexpr U8 U64 = TAG_U64;
constexpr U8 UW  = TAG_UW;
constexpr U8 via (U8 t) { return BIT_VIA | t; }
} // namespace cell

/* Computes one table cell; band narrows its result, or and exclusive
 * or keep the cell's type. NULL after a report. */
Tag * bitwise (BitOp op, U8 cell, const Tag *a, const Tag *b, Tag *dest);

/* The low bits of an Integer as a fixed-width, Bool or Character cell. */
Tag * integer_to_cell (const Integer *i, TagType type, Tag *dest);

} // namespace tag_arith

namespace tag_arith {

/* a << b (left) or a >> b; the result keeps the type of a. */
Tag * shift (bool left, const Tag *a, const Tag *b, Tag *dest);

} // namespace tag_arith

#endif
