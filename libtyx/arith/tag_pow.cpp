// Power. Integer pairs are raised as Integers and narrowed; a negative
// integer exponent is refused by the Integer or Ratio power with its
// own report.
#include <cmath>
#include "libtyx/number/ratio.h"
#include "libtyx//arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

// Result of a ^ b by operand class (rows a, columns b).
constexpr Table k_pow = {
  //            F32    F64    Integer Ratio  fixed  Complex
  /* F32 */     {F32R, F64R,  F32R,   RATR,  F32R,  CPXR},
  /* F64 */     {F64R, F64R,  F64R,   RATR,  F64R,  CPXR},
  /* Integer */ {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Ratio */   {RATR, RATR,  RATR,   RATR,  RATR,  CPXR},
  /* fixed */   {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Complex */ {CPXR, CPXR,  CPXR,   CPXR,  CPXR,  CPXR},
};

// F32 ^ Integer is formed in double precision, the exponent taken as
// its single-precision value, and then rounded.
Tag * pow_f32 (const Tag *a, const Tag *b, Tag *dest)
{
  if (b->type == TAG_INTEGER)
    return cell_set<F32>(dest, TAG_F32, static_cast<F32>(
                           pow(static_cast<F64>(a->data.f32),
                               static_cast<F64>(as_f32(b)))));
  return cell_set<F32>(dest, TAG_F32, powf(as_f32(a), as_f32(b)));
}

Tag * pow_f64 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F64>(dest, TAG_F64, pow(as_f64(a), as_f64(b)));
}

Tag * pow_integer (const Tag *a, const Tag *b, Tag *dest)
{
  return integer_route(a, b, dest, integer_pow, nullptr);
}

const NumberOp k_pow_op = {
  "tag_pow", " ^ ", &k_pow, pow_f32, pow_f64, pow_integer, ratio_pow,
  complex_new_pow, false,
};

} // namespace

Tag * tag_pow (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  return number_op(k_pow_op, a, b, dest);
}
