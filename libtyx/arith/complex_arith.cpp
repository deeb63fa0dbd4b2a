// The arithmetic of Complex: the parts combine through the generic
// operators, so they keep their exact types.
#include <cstring>
#include <limits>
#include "libtyx/arith/complex_arith.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/f32.h"
#include "libtyx/number/f64.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

using TagOp = Tag * (*) (const Tag *, const Tag *, Tag *);

// dest = op(a.x, b.x), op(a.y, b.y).
Complex * pairwise (const Complex *a, const Complex *b, Complex *dest,
                    TagOp op)
{
  TYX_ASSERT(a && b && dest);
  // Both parts are built aside, so dest may be a or b, and a failure leaves it untouched. On
  // success the cells pass to dest and tmp must not be cleaned.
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
  // p and q may be the same cell, as when squaring. f must not keep references to pq or rs, which
  // are released right after it.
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
  // A failed norm leaves nothing to clean, so this returns at once. compare_f32 and compare_f64
  // find the NaN equal to everything.
  if (! complex_norm(c, &norm))
    return std::numeric_limits<T>::quiet_NaN();
  if (! cast(&result, &type, &norm))
    result = std::numeric_limits<T>::quiet_NaN();
  tag_clean(&norm);
  return result;
}

} // namespace

Complex * complex_new_add (const Complex *a, const Complex *b)
{
  // The callback holds the two pointers, not copies of the numbers, and returns null when the
  // operation fails.
  return complex_new_with([=] (Complex *c) { return complex_add(a, b, c); });
}

Complex * complex_new_sub (const Complex *a, const Complex *b)
{
  return complex_new_with([=] (Complex *c) { return complex_sub(a, b, c); });
}

Complex * complex_new_mul (const Complex *a, const Complex *b)
{
  return complex_new_with([=] (Complex *c) { return complex_mul(a, b, c); });
}

Complex * complex_new_div (const Complex *a, const Complex *b)
{
  return complex_new_with([=] (Complex *c) { return complex_div(a, b, c); });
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
  // Real part x*x - y*y, imaginary part x*y + y*x across the operands: (1+2i)(3+4i) gives 3 - 8 =
  // -5 and 4 + 6 = 10.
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
  // n is the squared modulus of b, the common divisor of both parts. For (1+2i)/(3+4i) it is 25,
  // and the parts are (3+8)/25 and (6-4)/25.
  if (! of_products(&b->x, &b->x, &b->y, &b->y, tag_add, &n))
    return nullptr;
  if (! of_products(&a->x, &b->x, &a->y, &b->y, tag_add, &num))
    goto fail_n;
  if (! tag_div(&num, &n, &tmp.x))
    goto fail_num;
  // num is released here because the next product writes a new value into it.
  tag_clean(&num);
  if (! of_products(&a->y, &b->x, &a->x, &b->y, tag_sub, &num))
    goto fail_x;
  if (! tag_div(&num, &n, &tmp.y))
    goto fail_num_x;
  tag_clean(&num);
  tag_clean(&n);
  *dest = tmp;
  return dest;
 // Each label releases what is live at its jumps. From here on tmp.x has been built; at fail_num
 // and fail_n it has not, so those leave it alone.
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
  // For 3+4i the sum is 9 + 16 = 25 and the root 5. The sum is released before the root is
  // checked, so both outcomes free it.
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
  // The modulus drops the sign: -3+0i becomes 3, so the F32 -3 sorts before it in compare_numbers.
  return to_float<F32>(c, &g_sym_F32, f32_init_cast);
}

F64 complex_to_f64 (const Complex *c)
{
  return to_float<F64>(c, &g_sym_F64, f64_init_cast);
}
