// Subtraction.
#include <cstring>
#include "libtyx/number/ratio.h"
#include "libtyx/value/time.h"
#include "libtyx//arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/arith/complex_arith.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

// Result of a - b by operand class (rows a, columns b).
constexpr Table k_sub = {
  //            F32    F64    Integer Ratio  fixed  Complex
  /* F32 */     {F32R, F64R,  F32R,   RATR,  F32R,  CPXR},
  /* F64 */     {F64R, F64R,  F64R,   RATR,  F64R,  CPXR},
  /* Integer */ {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Ratio */   {RATR, RATR,  RATR,   RATR,  RATR,  CPXR},
  /* fixed */   {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Complex */ {CPXR, CPXR,  CPXR,   CPXR,  CPXR,  CPXR},
};

// Integer - F32 is formed in double precision and then rounded.
Tag * sub_f32 (const Tag *a, const Tag *b, Tag *dest)
{
  // Rounding the Integer to single precision first could lose the difference: 16777217 -
  // 16777216.0f is 1 in double precision, but 2^24 + 1 has no F32 of its own.
  if (a->type == TAG_INTEGER)
    return cell_set<F32>(dest, TAG_F32,
                         static_cast<F32>(as_f64(a) - as_f64(b)));
  return cell_set<F32>(dest, TAG_F32, as_f32(a) - as_f32(b));
}

Tag * sub_f64 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F64>(dest, TAG_F64, as_f64(a) - as_f64(b));
}

Tag * sub_integer (const Tag *a, const Tag *b, Tag *dest)
{
  // The difference of two values of at most 64 bits cannot overflow 128 bits, even between
  // unsigned operands: U8 3 - U8 5 is -2 before narrow picks a type.
  if (is_fixed(a->type) && is_fixed(b->type))
    return narrow(fixed_value(a) - fixed_value(b), dest);
  return integer_route(a, b, dest, integer_sub, nullptr);
}

// The initializers are positional: number_op looks up the operand classes in k_sub and runs the
// function of the route found there.
const NumberOp k_sub_op = {
  "tag_sub", " - ", &k_sub, sub_f32, sub_f64, sub_integer, ratio_sub,
  complex_new_sub, false,
};

} // namespace

Tag * tag_sub (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  // Two Times are taken out first because k_sub has no class for them; a Time paired with another
  // type still goes to number_op.
  if (a->type == TAG_TIME && b->type == TAG_TIME) {
    Tag tmp;
    memset(&tmp, 0, sizeof(Tag));
    tmp.type = TAG_TIME;
    time_sub(&a->data.time, &b->data.time, &tmp.data.time);
    *dest = tmp;
    return dest;
  }
  return number_op(k_sub_op, a, b, dest);
}
