// Complex, a pair of number Tags (real part x, imaginary part y).
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include "libtyx/base/alloc.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/f32.h"
#include "libtyx/number/f64.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/number/ratio.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/base/tyx_assert.h"

namespace {

// x as given, y the U8 zero.
Complex * real (Complex *c, const Tag *x)
{
  // Plain structure assignment: whatever storage x owns now belongs to c, so the callers pass a
  // Tag they have just built and do not clean it afterwards.
  c->x = *x;
  tag_init_inline(&c->y, TAG_U8, U8(0));
  return c;
}

// The tag type is passed beside the value because T cannot tell it: Sw shares its C type with S64,
// and Uw with U64. The two arguments must agree.
template <typename T>
Complex * init_value (Complex *c, TagType type, T v)
{
  TYX_ASSERT(c);
  Tag x;
  tag_init_inline(&x, type, v);
  return real(c, &x);
}

} // namespace

Complex * complex_init (Complex *c)
{
  return init_value(c, TAG_U8, U8(0));
}

Complex * complex_init_s8 (Complex *c, S8 v)   { return init_value(c, TAG_S8, v); }
Complex * complex_init_s16 (Complex *c, S16 v) { return init_value(c, TAG_S16, v); }
Complex * complex_init_s32 (Complex *c, S32 v) { return init_value(c, TAG_S32, v); }
Complex * complex_init_s64 (Complex *c, S64 v) { return init_value(c, TAG_S64, v); }
Complex * complex_init_sw (Complex *c, Sw v)   { return init_value(c, TAG_SW, v); }
Complex * complex_init_u8 (Complex *c, U8 v)   { return init_value(c, TAG_U8, v); }
Complex * complex_init_u16 (Complex *c, U16 v) { return init_value(c, TAG_U16, v); }
Complex * complex_init_u32 (Complex *c, U32 v) { return init_value(c, TAG_U32, v); }
Complex * complex_init_u64 (Complex *c, U64 v) { return init_value(c, TAG_U64, v); }
Complex * complex_init_uw (Complex *c, Uw v)   { return init_value(c, TAG_UW, v); }
Complex * complex_init_f32 (Complex *c, F32 v) { return init_value(c, TAG_F32, v); }
Complex * complex_init_f64 (Complex *c, F64 v) { return init_value(c, TAG_F64, v); }

Complex * complex_init_integer (Complex *c, const Integer *i)
{
  TYX_ASSERT(c && i);
  Tag x;
  memset(&x, 0, sizeof(x));
  // c is written only after the copy succeeds, so a failure leaves it as it was. The type is set
  // by hand because integer_init_copy is given just the Integer inside the Tag.
  if (! integer_init_copy(&x.data.integer, i))
    return nullptr;
  x.type = TAG_INTEGER;
  return real(c, &x);
}

Complex * complex_init_ratio (Complex *c, const Ratio *r)
{
  TYX_ASSERT(c && r);
  Tag x;
  memset(&x, 0, sizeof(x));
  if (! ratio_init_copy(&x.data.ratio, r))
    return nullptr;
  x.type = TAG_RATIO;
  return real(c, &x);
}

// Builds both parts in tmp, so a failure leaves *c as it was. The old contents of *c are
// overwritten without being cleaned, so c must not own anything yet.
Complex * complex_init_copy (Complex *c, const Complex *src)
{
  TYX_ASSERT(c && src);
  Complex tmp;
  if (! tag_init_copy(&tmp.x, &src->x))
    return nullptr;
  if (! tag_init_copy(&tmp.y, &src->y)) {
    // The first copy has no other owner at this point and would leak.
    tag_clean(&tmp.x);
    return nullptr;
  }
  *c = tmp;
  return c;
}

// The tag of src alone picks the initialiser; type is used only in the refusal message. Bool,
// character and string Tags are refused here, though the fixed-width casts accept them.
Complex * complex_init_cast (Complex *c, const Sym * const *type,
                             const Tag *src)
{
  TYX_ASSERT(c && type && src);
  switch (src->type) {
  case TAG_F32:      return complex_init_f32(c, src->data.f32);
  case TAG_F64:      return complex_init_f64(c, src->data.f64);
  case TAG_SW:       return complex_init_sw(c, src->data.sw);
  case TAG_S64:      return complex_init_s64(c, src->data.s64);
  case TAG_S32:      return complex_init_s32(c, src->data.s32);
  case TAG_S16:      return complex_init_s16(c, src->data.s16);
  case TAG_S8:       return complex_init_s8(c, src->data.s8);
  case TAG_U8:       return complex_init_u8(c, src->data.u8);
  case TAG_U16:      return complex_init_u16(c, src->data.u16);
  case TAG_U32:      return complex_init_u32(c, src->data.u32);
  case TAG_U64:      return complex_init_u64(c, src->data.u64);
  case TAG_UW:       return complex_init_uw(c, src->data.uw);
  case TAG_INTEGER:  return complex_init_integer(c, &src->data.integer);
  case TAG_RATIO:    return complex_init_ratio(c, &src->data.ratio);
  case TAG_PCOMPLEX: return complex_init_copy(c, src->data.pcomplex);
  default:           break;
  }
  number_cast_refused("complex_init_cast: cannot cast ", src->type, type,
                      &g_sym_Complex, "Complex");
  return nullptr;
}

void complex_clean (Complex *c)
{
  TYX_ASSERT(c);
  tag_clean(&c->x);
  tag_clean(&c->y);
}

Complex * complex_new (void)
{
  return complex_new_with([] (Complex *c) { return complex_init(c); });
}

Complex * complex_new_cast (const Sym * const *type, const Tag *src)
{
  return complex_new_with([=] (Complex *c) {
    return complex_init_cast(c, type, src);
  });
}

Complex * complex_new_copy (const Complex *src)
{
  return complex_new_with([=] (Complex *c) {
    return complex_init_copy(c, src);
  });
}

Complex * complex_new_pow (const Complex *a, const Complex *b)
{
  return complex_new_with([=] (Complex *c) { return complex_pow(a, b, c); });
}

Complex * complex_new_ref (Complex *c)
{
  return c;
}

// For heap records only, since the record itself is freed; one held in a local variable goes to
// complex_clean instead. The parts must be cleaned before the free, which makes them unreachable.
void complex_delete (Complex *c)
{
  TYX_ASSERT(c);
  complex_clean(c);
  free(c);
}

// Uses a^b = exp(b * ln a) with ln a = l + i*theta. Multiplying by c + i*d gives u + i*v, and the
// result is exp(u) * (cos v + i*sin v). For a = i and b = 2: l = 0 and theta = pi/2, so u = 0, v =
// pi and the result is -1, with an imaginary part that is zero but for rounding.
Complex * complex_pow (const Complex *a, const Complex *b, Complex *dest)
{
  TYX_ASSERT(a && b && dest);
  const Sym *f64 = &g_sym_F64;
  F64 x, y, c, d;
  // All four parts are read before dest is written, so a part that will not convert gives null
  // with dest untouched.
  if (! f64_init_cast(&x, &f64, &a->x) ||
      ! f64_init_cast(&y, &f64, &a->y) ||
      ! f64_init_cast(&c, &f64, &b->x) ||
      ! f64_init_cast(&d, &f64, &b->y))
    return nullptr;
  F64 r = sqrt(x * x + y * y);
  F64 re = 0.0, im = 0.0;
  // The logarithm of zero is minus infinity, and a zero exponent times that would be NaN, so a
  // zero base skips the formula and keeps 0.
  if (r != 0.0) {
    F64 theta = atan2(y, x);
    F64 l = log(r);
    F64 u = c * l - d * theta;
    F64 v = d * l + c * theta;
    re = exp(u) * cos(v);
    im = exp(u) * sin(v);
  }
  tag_init_inline(&dest->x, TAG_F64, re);
  tag_init_inline(&dest->y, TAG_F64, im);
  return dest;
}

bool complex_is_zero (const Complex *c)
{
  TYX_ASSERT(c);
  return tag_is_zero(&c->x) && tag_is_zero(&c->y);
}

// The slot of a Complex cell: always deep-copied.
Complex ** pcomplex_init (Complex **dest)
{
  Complex *c = complex_new();
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

Complex ** pcomplex_init_cast (Complex **dest, const Sym * const *type,
                               const Tag *src)
{
  Complex *c = complex_new_cast(type, src);
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

Complex ** pcomplex_init_copy (Complex **dest, Complex * const *src)
{
  Complex *c = complex_new_copy(*src);
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

void pcomplex_clean (Complex **slot)
{
  // An empty slot owns nothing. The pointer is not reset, so the slot must be initialised again
  // before it is read.
  if (*slot)
    complex_delete(*slot);
}
