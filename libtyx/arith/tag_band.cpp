// Bitwise and, with what the three bitwise operators share.
#include <cstring>
#include "libtyx/value/tag.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

namespace tag_arith {

// Decides how a bitwise operator computes and then carries it out. tag_band turns both operand
// types into table indexes with bit_index and passes the cell found there to bitwise, which works
// on Integers, on Integers cut down to a machine type, or directly on 64-bit values. An AND result
// is then narrowed to the smallest type that holds it, while the other two operators keep the type
// the cell names.
int bit_or_column (TagType type)
{
  if (type == TAG_BOOL)
    return 0;
  if (type == TAG_CHARACTER)
    return 1;
  int i = bit_index(type);
  // -1 has to be caught before the shift by 2, which would turn it into 1, the Character column.
  // An Integer lands in column 2 and TAG_SW in column 3.
  return i < 0 ? -1 : i + 2;
}

int bit_index (TagType type)
{
  if (type == TAG_INTEGER)
    return 0;
  // Relies on the tag values from TAG_SW to TAG_UW being contiguous and in the row order of
  // k_band; TAG_SW gives 1.
  if (type >= TAG_SW && type <= TAG_UW)
    return static_cast<int>(type) - TAG_SW + 1;
  return -1;
}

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

namespace {

// Indexed by BitOp, so the order must follow that enum.
const IntegerOp k_integer_op[] = {integer_band, integer_bor, integer_bxor};

U64 machine (BitOp op, U64 x, U64 y)
{
  switch (op) {
  case BIT_AND: return x & y;
  case BIT_OR:  return x | y;
  default:      return x ^ y;
  }
}

} // namespace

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
  // An Integer operand has no fixed_value, so the op runs on Integers first and its result is then
  // cut to the cell's type. exact owns digits and is released once tmp, which owns none, has the
  // value.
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
    // For S8 -1 & U8 200, x is all ones, y is 200 and the AND is 200. The table asks for S16
    // there, because an S8 would read 200 back as -56; narrow then makes it a U8.
    cell_fixed(&tmp, type, machine(op, x, y));
  }
  if (narrowed)
    return narrow(fixed_value(&tmp), dest);
  *dest = tmp;
  return dest;
}

} // namespace tag_arith

using namespace tag_arith;

namespace {

using tag_arith::cell::I;
using tag_arith::cell::SW;
using tag_arith::cell::S64;
using tag_arith::cell::S32;
using tag_arith::cell::S16;
using tag_arith::cell::S8;
using tag_arith::cell::U8_;
using tag_arith::cell::U16;
using tag_arith::cell::U32;
using tag_arith::cell::U64;
using tag_arith::cell::UW;
using tag_arith::cell::via;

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

} // namespace

Tag * tag_band (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  int row = bit_index(a->type);
  int col = bit_index(b->type);
  // Checked before the lookup, since a negative index would read outside k_band.
  if (row < 0 || col < 0) {
    refuse("tag_band", a, " & ", b);
    return nullptr;
  }
  return bitwise(BIT_AND, k_band[row][col], a, b, dest);
}
