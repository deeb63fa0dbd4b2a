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
#include "libtyx/number/number_pending.h"
#include "libtyx/number/ratio.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/base/tyx_assert.h"

namespace {

// x as given, y the U8 zero.
Complex * real (Complex *c, const Tag *x)
{
  c->x = *x;
  pending_tag_init(&c->y, TAG_U8, U8(0));
  return c;
}

template <typename T>
Complex * init_value (Complex *c, TagType type, T v)
{
  TYX_ASSERT(c);
  Tag x;
  pending_tag_init(&x, type, v);
  return real(c, &x);
}

// Runs f on a fresh record and frees it when f fails.
template <typename F>
Complex * new_with (F f)
{
  Complex *c = static_cast<Complex *>(alloc(sizeof(Complex)));
  if (! c)
    return nullptr;
  if (! f(c)) {
    free(c);
    return nullptr;
  }
  return c;
}

using TagOp = Tag * (*) (const Tag *, const Tag *, Tag *);

// dest = op(a.x, b.x), op(a.y, b.y).
Complex * pairwise (const Complex *a, const Complex *b, Complex *dest,
                    TagOp op)
{
  TYX_ASSERT(a && b && dest);
  Complex tmp;
  if (! op(&a->x, &b->x, &tmp.x))
    return nullptr;
  if (! op(&a->y, &b->y, &tmp.y)) {
    tag_clean(&tmp.x);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

// dest = f(p * q, r * s); the products are released on every path.
Tag * of_products (const Tag *p, const Tag *q, const Tag *r, const Tag *s,
                   TagOp f, Tag *dest)
{
  Tag pq, rs;
  if (! tag_mul(p, q, &pq))
    return nullptr;
  if (! tag_mul(r, s, &rs)) {
    tag_clean(&pq);
    return nullptr;
  }
  Tag *result = f(&pq, &rs, dest);
  tag_clean(&rs);
  tag_clean(&pq);
  return result;
}

// The modulus of c converted by cast; NaN when there is none.
template <typename T, typename Cast>
T to_float (const Complex *c, const Sym *type, Cast cast)
{
  Tag norm;
  T result;
  if (! complex_norm(c, &norm))
    return std::numeric_limits<T>::quiet_NaN();
  if (! cast(&result, &type, &norm))
    result = std::numeric_limits<T>::quiet_NaN();
  tag_clean(&norm);
  return result;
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

Complex * complex_init_copy (Complex *c, const Complex *src)
{
  TYX_ASSERT(c && src);
  Complex tmp;
  if (! tag_init_copy(&tmp.x, &src->x))
    return nullptr;
  if (! tag_init_copy(&tmp.y, &src->y)) {
    tag_clean(&tmp.x);
    return nullptr;
  }
  *c = tmp;
  return c;
}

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
  return new_with([] (Complex *c) { return complex_init(c); });
}

Complex * complex_new_cast (const Sym * const *type, const Tag *src)
{
  return new_with([=] (Complex *c) {
    return complex_init_cast(c, type, src);
  });
}

Complex * complex_new_copy (const Complex *src)
{
  return new_with([=] (Complex *c) { return complex_init_copy(c, src); });
}

Complex * complex_new_add (const Complex *a, const Complex *b)
{
  return new_with([=] (Complex *c) { return complex_add(a, b, c); });
}

Complex * complex_new_sub (const Complex *a, const Complex *b)
{
  return new_with([=] (Complex *c) { return complex_sub(a, b, c); });
}

Complex * complex_new_mul (const Complex *a, const Complex *b)
{
  return new_with([=] (Complex *c) { return complex_mul(a, b, c); });
}

Complex * complex_new_div (const Complex *a, const Complex *b)
{
  return new_with([=] (Complex *c) { return complex_div(a, b, c); });
}

Complex * complex_new_pow (const Complex *a, const Complex *b)
{
  return new_with([=] (Complex *c) { return complex_pow(a, b, c); });
}

Complex * complex_new_ref (Complex *c)
{
  return c;
}

void complex_delete (Complex *c)
{
  TYX_ASSERT(c);
  complex_clean(c);
  free(c);
}

Complex * complex_pow (const Complex *a, const Complex *b, Complex *dest)
{
  TYX_ASSERT(a && b && dest);
  const Sym *f64 = &g_sym_F64;
  F64 x, y, c, d;
  if (! f64_init_cast(&x, &f64, &a->x) ||
      ! f64_init_cast(&y, &f64, &a->y) ||
      ! f64_init_cast(&c, &f64, &b->x) ||
      ! f64_init_cast(&d, &f64, &b->y))
    return nullptr;
  F64 r = sqrt(x * x + y * y);
  F64 re = 0.0, im = 0.0;
  if (r != 0.0) {
    F64 theta = atan2(y, x);
    F64 l = log(r);
    F64 u = c * l - d * theta;
    F64 v = d * l + c * theta;
    re = exp(u) * cos(v);
    im = exp(u) * sin(v);
  }
  pending_tag_init(&dest->x, TAG_F64, re);
  pending_tag_init(&dest->y, TAG_F64, im);
  return dest;
}

bool complex_is_zero (const Complex *c)
{
  TYX_ASSERT(c);
  return pending_tag_is_zero(&c->x) && pending_tag_is_zero(&c->y);
}

Complex * complex_add (const Complex *a, const Complex *b, Complex *dest)
{
  return pairwise(a, b, dest, tag_add);
}

Complex * complex_sub (const Complex *a, const Complex *b, Complex *dest)
{
  return pairwise(a, b, dest, tag_sub);
}

Complex * complex_mul (const Complex *a, const Complex *b, Complex *dest)
{
  TYX_ASSERT(a && b && dest);
  Complex tmp;
  if (! of_products(&a->x, &b->x, &a->y, &b->y, tag_sub, &tmp.x))
    return nullptr;
  if (! of_products(&a->x, &b->y, &a->y, &b->x, tag_add, &tmp.y)) {
    tag_clean(&tmp.x);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

Complex * complex_div (const Complex *a, const Complex *b, Complex *dest)
{
  TYX_ASSERT(a && b && dest);
  TYX_ASSERT(tag_is_number(&a->x) && tag_is_number(&a->y) &&
             tag_is_number(&b->x) && tag_is_number(&b->y));
  Tag n, num;
  Complex tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! of_products(&b->x, &b->x, &b->y, &b->y, tag_add, &n))
    return nullptr;
  if (! of_products(&a->x, &b->x, &a->y, &b->y, tag_add, &num))
    goto fail_n;
  if (! tag_div(&num, &n, &tmp.x))
    goto fail_num;
  tag_clean(&num);
  if (! of_products(&a->y, &b->x, &a->x, &b->y, tag_sub, &num))
    goto fail_x;
  if (! tag_div(&num, &n, &tmp.y))
    goto fail_num_x;
  tag_clean(&num);
  tag_clean(&n);
  *dest = tmp;
  return dest;
 fail_num_x:
  tag_clean(&num);
 fail_x:
  tag_clean(&tmp.x);
  tag_clean(&n);
  return nullptr;
 fail_num:
  tag_clean(&num);
 fail_n:
  tag_clean(&n);
  return nullptr;
}

Tag * complex_norm (const Complex *c, Tag *dest)
{
  TYX_ASSERT(c && dest);
  Tag sum, result;
  memset(&result, 0, sizeof(result));
  if (! of_products(&c->x, &c->x, &c->y, &c->y, tag_add, &sum))
    return nullptr;
  Tag *r = tag_sqrt(&sum, &result);
  tag_clean(&sum);
  if (! r)
    return nullptr;
  *dest = result;
  return dest;
}

F32 complex_to_f32 (const Complex *c)
{
  return to_float<F32>(c, &g_sym_F32, f32_init_cast);
}

F64 complex_to_f64 (const Complex *c)
{
  return to_float<F64>(c, &g_sym_F64, f64_init_cast);
}
