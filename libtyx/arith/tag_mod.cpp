// Modulo. Two signed fixed-width operands give the truncated remainder
// (the sign of the dividend); every other integer pair the floored one
// (the sign of the divisor). Floats use the C library's fmod.
#include <cmath>
#include "libtyx/buf/io.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

// Operand classes of modulo: the float and integer classes, the
// fixed-width ones split by how exactly a float holds them.
enum ModClass : U8 {
  M_F32, M_F64, M_INT,
  M_SMALL,   // S8, S16, U8, U16: exact in single precision
  M_MID,     // S32, U32: exact in double precision
  M_WIDE,    // S64, Sw, U64, Uw
  M_NO
};

ModClass mod_class (TagType type)
{
  switch (type) {
  case TAG_F32:     return M_F32;
  case TAG_F64:     return M_F64;
  case TAG_INTEGER: return M_INT;
  case TAG_S8: case TAG_S16: case TAG_U8: case TAG_U16: return M_SMALL;
  case TAG_S32: case TAG_U32:                           return M_MID;
  case TAG_S64: case TAG_SW: case TAG_U64: case TAG_UW: return M_WIDE;
  default:          return M_NO;
  }
}

// Result of a mod b (rows a, columns b); Ratio and Complex are refused.
constexpr Route k_mod[6][6] = {
  //            F32    F64    Integer small  mid    wide
  /* F32 */     {F32R, F64R,  F64R,   F32R,  F64R,  F64R},
  /* F64 */     {F64R, F64R,  F64R,   F64R,  F64R,  F64R},
  /* Integer */ {F64R, F64R,  INTR,   INTR,  INTR,  INTR},
  /* small */   {F32R, F64R,  INTR,   INTR,  INTR,  INTR},
  /* mid */     {F64R, F64R,  INTR,   INTR,  INTR,  INTR},
  /* wide */    {F64R, F64R,  INTR,   INTR,  INTR,  INTR},
};

bool is_64_unsigned (TagType type)
{
  return type == TAG_U64 || type == TAG_UW;
}

// Fixed-width pairs that go through Integers.
bool big_pair (TagType a, TagType b)
{
  if (is_signed(a))
    return is_64_unsigned(b);
  if (b == TAG_S64 || b == TAG_SW)
    return true;
  return is_64_unsigned(a) && is_signed(b);
}

// The machine route tests its divisor (a zero fails with a report) and
// computes in 128 bits, so the most negative value modulo -1 is 0.
Tag * mod_machine (const Tag *a, const Tag *b, Tag *dest)
{
  i128 d = fixed_value(b);
  if (! d) {
    err_puts("tag_mod: division by zero");
    return nullptr;
  }
  i128 r = fixed_value(a) % d;
  if (! (is_signed(a->type) && is_signed(b->type)) && r &&
      (r < 0) != (d < 0))
    r += d;
  return narrow(r, dest);
}

} // namespace

Tag * tag_mod (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  ModClass ca = mod_class(a->type);
  ModClass cb = mod_class(b->type);
  Route route = (ca == M_NO || cb == M_NO) ? NO : k_mod[ca][cb];
  switch (route) {
  case F32R:
    return cell_set<F32>(dest, TAG_F32, fmodf(as_f32(a), as_f32(b)));
  case F64R:
    return cell_set<F64>(dest, TAG_F64, fmod(as_f64(a), as_f64(b)));
  case INTR:
    if (is_fixed(a->type) && is_fixed(b->type) &&
        ! big_pair(a->type, b->type))
      return mod_machine(a, b, dest);
    return integer_route(a, b, dest, integer_mod, nullptr);
  default:
    refuse("tag_mod", a, " mod ", b);
    return nullptr;
  }
}
