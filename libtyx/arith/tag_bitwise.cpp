// Bitwise and, or and exclusive or: one route over a table per operator
// that gives each pair of operand types the type of its result.
#include <array>
#include <cstring>
#include "libtyx/value/tag.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

/* A cell of the tables is 0 for a refused pair, the type code of the
 * result, or BIT_VIA | T for a result computed on Integers and then
 * taken to T's width. */
enum BitOp : U8 { BIT_AND, BIT_OR, BIT_XOR };
constexpr U8 BIT_VIA = 0x80;

// Row (and and's column) of Integer, Sw, S64, S32, S16, S8, U8, U16,
// U32, U64, Uw: 0 to 10; -1 for any other type.
constexpr int bit_index (TagType type)
{
  if (type == TAG_INTEGER)
    return 0;
  if (type >= TAG_SW && type <= TAG_UW)
    return static_cast<int>(type) - TAG_SW + 1;
  return -1;
}

// Column of or and exclusive or: Bool 0, Character 1, then the columns
// of bit_index from 2; -1 for any other type.
constexpr int bit_or_column (TagType type)
{
  if (type == TAG_BOOL)
    return 0;
  if (type == TAG_CHARACTER)
    return 1;
  int i = bit_index(type);
  return i < 0 ? -1 : i + 2;
}

// The low bits of an Integer as a fixed-width, Bool or Character cell.
Tag * integer_to_cell (const Integer *i, TagType type, Tag *dest)
{
  switch (type) {
  case TAG_BOOL:      return cell_set<U8>(dest, type, integer_to_u8(i));
  case TAG_CHARACTER: return cell_set<U32>(dest, type, integer_to_u32(i));
  case TAG_SW:        return cell_set(dest, type, integer_to_sw(i));
  case TAG_S64:       return cell_set(dest, type, integer_to_s64(i));
  case TAG_S32:       return cell_set(dest, type, integer_to_s32(i));
  case TAG_S16:       return cell_set(dest, type, integer_to_s16(i));
  case TAG_S8:        return cell_set(dest, type, integer_to_s8(i));
  case TAG_U8:        return cell_set(dest, type, integer_to_u8(i));
  case TAG_U16:       return cell_set(dest, type, integer_to_u16(i));
  case TAG_U32:       return cell_set(dest, type, integer_to_u32(i));
  case TAG_U64:       return cell_set(dest, type, integer_to_u64(i));
  case TAG_UW:        return cell_set(dest, type, integer_to_uw(i));
  default:
    TYX_ASSERT(! "integer_to_cell: not a fixed-width type");
    return nullptr;
  }
}

const IntegerOp k_integer_op[] = {integer_band, integer_bor, integer_bxor};

U64 machine (BitOp op, U64 x, U64 y)
{
  switch (op) {
  case BIT_AND: return x & y;
  case BIT_OR:  return x | y;
  default:      return x ^ y;
  }
}

// Computes one table cell; and narrows its result, or and exclusive or
// keep the cell's type. NULL after a report.
Tag * bitwise (BitOp op, U8 cell, const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(cell);
  bool narrowed = op == BIT_AND;
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  if (cell == TAG_INTEGER) {
    if (narrowed)
      return integer_route(a, b, dest, k_integer_op[op], nullptr);
    if (! integer_route_keep(a, b, &tmp, k_integer_op[op]))
      return nullptr;
    *dest = tmp;
    return dest;
  }
  TagType type = cell & ~BIT_VIA;
  if (cell & BIT_VIA) {
    Tag exact;
    if (! integer_route_keep(a, b, &exact, k_integer_op[op]))
      return nullptr;
    integer_to_cell(&exact.data.integer, type, &tmp);
    tag_clean(&exact);
  }
  else {
    // Each operand widened to 64 bits by its own signedness.
    U64 x = static_cast<U64>(fixed_value(a));
    U64 y = static_cast<U64>(fixed_value(b));
    cell_fixed(&tmp, type, machine(op, x, y));
  }
  if (narrowed)
    return narrow(fixed_value(&tmp), dest);
  *dest = tmp;
  return dest;
}

// One operator: a's row and b's column (by `column`) in its table, a
// refusal for a pair outside it or a 0 cell.
template <typename Table>
Tag * apply (BitOp op, const Table &table, int (*column) (TagType),
             const char *name, const char *text, const Tag *a,
             const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  int row = bit_index(a->type);
  int col = column(b->type);
  U8 cell = (row < 0 || col < 0) ? 0 : table[row][col];
  if (! cell) {
    refuse(name, a, text, b);
    return nullptr;
  }
  return bitwise(op, cell, a, b, dest);
}

// The tables, in their own namespace since their short cell names hide
// the type names.
namespace tables {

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

// How a & b is computed (rows a, columns b); the result is narrowed
// whatever the cell.
constexpr U8 k_band[11][11] = {
  //      Integer   Sw   S64  S32  S16  S8   U8   U16  U32  U64  Uw
  /* Integer */ {I, I,   I,   I,   I,   I,   I,   I,   I,   I,   I  },
  /* Sw  */ {via(SW),  SW,  SW,  SW,  SW,  SW,  SW,  SW,  SW,  SW,  SW },
  /* S64 */ {I,        S64, S64, S64, S64, S64, S64, S64, S64, I,   I  },
  /* S32 */ {I,        SW,  S64, S32, S32, S32, S32, S32, S64, I,   I  },
  /* S16 */ {I,        SW,  S64, S32, S16, S16, S16, S32, S64, I,   I  },
  /* S8  */ {I,        SW,  S64, S32, S16, S8,  S16, S32, S64, I,   I  },
  /* U8  */ {via(U8_), U8_, U8_, U8_, U8_, U8_, U8_, U8_, U8_, U8_, U8_},
  /* U16 */ {via(U16), U16, U16, U16, U16, U16, U16, U16, U16, U16, U16},
  /* U32 */ {via(U32), U32, U32, U32, U32, U32, U32, U32, U32, U32, U32},
  /* U64 */ {via(U64), U64, U64, U64, U64, U64, U64, U64, U64, U64, U64},
  /* Uw  */ {via(UW),  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW },
};

using OrTable = std::array<std::array<U8, 13>, 11>;

// Type of a | b (rows a, columns b); 0 is a refused pair. Results keep
// the type of their cell.
constexpr OrTable k_bor = {{
  //   Bool Character Integer Sw S64 S32  S16  S8   U8   U16  U32  U64 Uw
  /* Integer */ {0,   0,   I,   I,   I,   I,   I,   I,   I,   I,   I,   I, I },
  /* Sw  */ {0,   0,   I,        SW,  SW,  SW,  SW,  SW,  SW,  SW,  SW,  I, I },
  /* S64 */ {0,   0,   I,        S64, S64, S64, S64, S64, S64, S64, S64, I, I },
  /* S32 */ {0,   0,   I,        SW,  S64, S32, S32, S32, S32, S32, S64, I, I },
  /* S16 */ {0,   0,   I,        SW,  S64, S32, S16, S16, S16, S32, S64, I, I },
  /* S8  */ {0,   0,   I,        SW,  S64, S32, S16, S8,  S16, S32, S64, I, I },
  /* U8  */ {U8_, U32, I,        SW,  S64, S32, S16, S16, U8_, U16, U32, U64, UW},
  /* U16 */ {U16, U32, I,        SW,  S64, S32, S32, S32, U16, U16, U32, U64, UW},
  /* U32 */ {U32, U32, I,        S64, S64, S64, S64, S64, U32, U32, U32, U64, UW},
  /* U64 */ {U64, U64, I,        I,   I,   I,   I,   I,   I,   I,   I,   I, I },
  /* Uw  */ {UW,  UW,  via(UW),  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW,  UW, UW},
}};

// Type of a ^ b: the table of or but for Sw with S64 and Sw with U32,
// which give S64.
constexpr OrTable bxor_table ()
{
  OrTable t = k_bor;
  t[1][bit_or_column(TAG_S64)] = S64;
  t[1][bit_or_column(TAG_U32)] = S64;
  return t;
}
constexpr OrTable k_bxor = bxor_table();

} // namespace tables

} // namespace

Tag * tag_band (const Tag *a, const Tag *b, Tag *dest)
{
  return apply(BIT_AND, tables::k_band, bit_index, "tag_band", " & ", a, b,
               dest);
}

Tag * tag_bor (const Tag *a, const Tag *b, Tag *dest)
{
  return apply(BIT_OR, tables::k_bor, bit_or_column, "tag_bor", " | ", a, b,
               dest);
}

Tag * tag_bxor (const Tag *a, const Tag *b, Tag *dest)
{
  return apply(BIT_XOR, tables::k_bxor, bit_or_column, "tag_bxor", " ^ ",
               a, b, dest);
}
