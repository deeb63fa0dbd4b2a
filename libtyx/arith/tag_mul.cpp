// Multiplication, and the repetition of a Str.
#include <cstring>
#include "libtyx/number/ratio.h"
#include "libtyx//base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/arith/complex_arith.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/integer.h"
#include "libtyx/text/str_join.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

// Result of a * b by operand class (rows a, columns b).
constexpr Table k_mul = {
  //            F32    F64    Integer Ratio  fixed  Complex
  /* F32 */     {F32R, F64R,  F32R,   RATR,  F32R,  CPXR},
  /* F64 */     {F64R, F64R,  F64R,   RATR,  F64R,  CPXR},
  /* Integer */ {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Ratio */   {RATR, RATR,  RATR,   RATR,  RATR,  CPXR},
  /* fixed */   {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Complex */ {CPXR, CPXR,  CPXR,   CPXR,  CPXR,  CPXR},
};

Tag * mul_f32 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F32>(dest, TAG_F32, as_f32(a) * as_f32(b));
}

Tag * mul_f64 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F64>(dest, TAG_F64, as_f64(a) * as_f64(b));
}

// Two fixed-width operands multiply exactly in 128 bits: unsigned when
// both are unsigned (up to (2^64 - 1)^2), signed otherwise (at most
// 2^63 (2^64 - 1) in magnitude).
Tag * mul_integer (const Tag *a, const Tag *b, Tag *dest)
{
  if (is_fixed(a->type) && is_fixed(b->type)) {
    if (! is_signed(a->type) && ! is_signed(b->type))
      return narrow_u128(static_cast<u128>(fixed_value(a)) *
                         static_cast<u128>(fixed_value(b)), dest);
    return narrow(fixed_value(a) * fixed_value(b), dest);
  }
  return integer_route(a, b, dest, integer_mul, nullptr);
}

const NumberOp k_mul_op = {
  "tag_mul", " * ", &k_mul, mul_f32, mul_f64, mul_integer, ratio_mul,
  complex_new_mul, false,
};

Tag * mul_str (const Tag *a, const Tag *b, Tag *dest)
{
  Uw count = 0;
  const Sym *type = &g_sym_Uw;
  if (! uw_init_cast(&count, &type, b)) {
    refuse("tag_mul", a, " * ", b);
    return nullptr;
  }
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_STR;
  if (! str_init_mul(&tmp.data.str, &a->data.str, count)) {
    err_puts("tag_mul: str_init_mul");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

} // namespace

Tag * tag_mul (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  if (a->type == TAG_STR)
    return mul_str(a, b, dest);
  return number_op(k_mul_op, a, b, dest);
}
