// Division. Integer quotients are truncated toward zero.
#include "libtyx/number/ratio.h"
#include "libtyx//buf/io.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/arith/complex_arith.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

namespace {

// Result of a / b by operand class (rows a, columns b). F32 / Complex
// is refused while F64 / Complex is not.
constexpr Table k_div = {
  //            F32    F64    Integer Ratio  fixed  Complex
  /* F32 */     {F32R, F64R,  F32R,   RATR,  F32R,  NO  },
  /* F64 */     {F64R, F64R,  F64R,   RATR,  F64R,  CPXR},
  /* Integer */ {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Ratio */   {RATR, RATR,  RATR,   RATR,  RATR,  CPXR},
  /* fixed */   {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Complex */ {CPXR, CPXR,  CPXR,   CPXR,  CPXR,  CPXR},
};

Tag * div_f32 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F32>(dest, TAG_F32, as_f32(a) / as_f32(b));
}

Tag * div_f64 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F64>(dest, TAG_F64, as_f64(a) / as_f64(b));
}

bool is_64_unsigned (TagType type)
{
  return type == TAG_U64 || type == TAG_UW;
}

// Fixed-width pairs that go through Integers: a signed dividend with a
// 64-bit unsigned divisor, a U64 dividend with a signed divisor, a Uw
// dividend beyond the signed range with a signed divisor.
bool big_pair (const Tag *a, const Tag *b)
{
  if (is_signed(a->type))
    return is_64_unsigned(b->type);
  if (! is_signed(b->type))
    return false;
  return a->type == TAG_U64 ||
    (a->type == TAG_UW && a->data.uw > static_cast<Uw>(S64_MAX));
}

// The machine route tests its divisor: a zero fails with a report, as
// on the Integer route, and the quotient of the most negative value by
// -1 is exact (128-bit arithmetic).
Tag * div_integer (const Tag *a, const Tag *b, Tag *dest)
{
  if (is_fixed(a->type) && is_fixed(b->type) && ! big_pair(a, b)) {
    i128 d = fixed_value(b);
    if (! d) {
      err_puts("tag_div: division by zero");
      return nullptr;
    }
    if (! narrow(fixed_value(a) / d, dest)) {
      err_puts("tag_div: tag_integer_reduce");
      return nullptr;
    }
    return dest;
  }
  return integer_route(a, b, dest, integer_div, "tag_div: tag_integer_reduce");
}

const NumberOp k_div_op = {
  "tag_div", " / ", &k_div, div_f32, div_f64, div_integer, ratio_div,
  complex_new_div, false,
};

} // namespace

Tag * tag_div (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  return number_op(k_div_op, a, b, dest);
}
