// Ratio, exact rational numbers in lowest terms: a numerator and a
// positive denominator.
#include <cstring>
#include <type_traits>
#include "libtyx/buf/buf.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/number/number_hooks.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/number/ratio.h"
#include "libtyx/base/tyx_assert.h"

namespace {

// The rule the operations check on entry: a positive denominator, which leaves the sign to the
// numerator. It does not test for lowest terms.
#define RATIO_VALID(r) TYX_ASSERT((r) && integer_is_positive(&(r)->denominator))

// Takes over num and den.
Ratio * make (Ratio *dest, const Integer *num, const Integer *den)
{
  dest->numerator = *num;
  dest->denominator = *den;
  return dest;
}

// num over 1; num is taken over, or released on failure.
Ratio * over_one (Ratio *r, Integer *num)
{
  Integer one;
  if (! integer_init_u8(&one, 1)) {
    integer_clean(num);
    return nullptr;
  }
  return make(r, num, &one);
}

// Init must be the integer initialiser for T. When it fails, num holds nothing to release; when it
// succeeds, over_one takes charge of num.
template <typename T, Integer * (*Init) (Integer *, T)>
Ratio * init_value (Ratio *r, T v)
{
  TYX_ASSERT(r);
  Integer num;
  if (! Init(&num, v))
    return nullptr;
  return over_one(r, &num);
}

// Reduces (num, den) into dest and releases them whatever happens.
Ratio * reduce_release (Integer *num, Integer *den, Ratio *dest)
{
  Ratio tmp;
  make(&tmp, num, den);
  // ratio_simplify builds new Integers instead of changing tmp, so the inputs can be released
  // after success and failure alike. It demands a positive denominator, which the callers must
  // arrange first.
  Ratio *r = ratio_simplify(&tmp, dest);
  ratio_clean(&tmp);
  return r;
}

template <typename T, T (*To) (const Integer *)>
T to_fixed (const Ratio *r)
{
  RATIO_VALID(r);
  using U = std::make_unsigned_t<T>;
  T n = To(&r->numerator);
  T d = To(&r->denominator);
  // A positive denominator can still narrow to 0, as 256 does in U8, and dividing by it would
  // trap.
  if (d == 0)
    return 0;
  // A positive denominator can also narrow to -1, as 255 does in S8. With n = -128 the quotient
  // 128 does not fit; the unsigned subtraction gives 128 modulo 256, which reads back as -128.
  if constexpr (std::is_signed_v<T>) {
    // The one quotient that does not fit wraps, as the machine's
    // two's complement would, without trapping.
    if (d == -1)
      return static_cast<T>(static_cast<U>(0u - static_cast<U>(n)));
  }
  return static_cast<T>(n / d);
}

} // namespace

Ratio * ratio_init (Ratio *r)
{
  TYX_ASSERT(r);
  // All bytes zero means a denominator of 0, so the result does not pass RATIO_VALID and cannot be
  // an operand yet. ratio_init_zero gives the usable zero, 0/1.
  memset(r, 0, sizeof(Ratio));
  return r;
}

Ratio * ratio_init_zero (Ratio *r)
{
  return init_value<U8, integer_init_u8>(r, 0);
}

Ratio * ratio_init_copy (Ratio *r, const Ratio *src)
{
  TYX_ASSERT(r && src);
  Integer num, den;
  // Both copies are made before r is written, so a failure in either leaves r as it was.
  if (! integer_init_copy(&num, &src->numerator))
    return nullptr;
  if (! integer_init_copy(&den, &src->denominator)) {
    integer_clean(&num);
    return nullptr;
  }
  return make(r, &num, &den);
}

Ratio * ratio_init_integer (Ratio *r, const Integer *i)
{
  TYX_ASSERT(r && i);
  Integer num;
  if (! integer_init_copy(&num, i))
    return nullptr;
  return over_one(r, &num);
}

Ratio * ratio_init_s8 (Ratio *r, S8 v)   { return init_value<S8, integer_init_s8>(r, v); }
Ratio * ratio_init_s16 (Ratio *r, S16 v) { return init_value<S16, integer_init_s16>(r, v); }
Ratio * ratio_init_s32 (Ratio *r, S32 v) { return init_value<S32, integer_init_s32>(r, v); }
Ratio * ratio_init_s64 (Ratio *r, S64 v) { return init_value<S64, integer_init_s64>(r, v); }
Ratio * ratio_init_sw (Ratio *r, Sw v)   { return init_value<Sw, integer_init_sw>(r, v); }
Ratio * ratio_init_u8 (Ratio *r, U8 v)   { return init_value<U8, integer_init_u8>(r, v); }
Ratio * ratio_init_u16 (Ratio *r, U16 v) { return init_value<U16, integer_init_u16>(r, v); }
Ratio * ratio_init_u32 (Ratio *r, U32 v) { return init_value<U32, integer_init_u32>(r, v); }
Ratio * ratio_init_u64 (Ratio *r, U64 v) { return init_value<U64, integer_init_u64>(r, v); }
Ratio * ratio_init_uw (Ratio *r, Uw v)   { return init_value<Uw, integer_init_uw>(r, v); }

// A NaN or an infinity is reported by the integer setter and gives 0.
Ratio * ratio_init_f32 (Ratio *r, F32 v)
{
  TYX_ASSERT(r);
  Integer num;
  // A failed integer_init_f32 leaves num without storage, so integer_init_zero can initialise it
  // with nothing to release first. The fraction is dropped on conversion: 2.75 gives 2/1.
  if (! integer_init_f32(&num, v) && ! integer_init_zero(&num))
    return nullptr;
  return over_one(r, &num);
}

Ratio * ratio_init_f64 (Ratio *r, F64 v)
{
  TYX_ASSERT(r);
  Integer num;
  if (! integer_init_f64(&num, v) && ! integer_init_zero(&num))
    return nullptr;
  return over_one(r, &num);
}

// The whole text must be one ratio literal.
Ratio * ratio_init_1 (Ratio *r, const char *text)
{
  TYX_ASSERT(r);
  // A null text is turned away quietly, unlike a malformed one, which is reported and asserted on.
  if (! text)
    return nullptr;
  Uw len = strlen(text);
  Buf buf;
  if (! buf_init_const(&buf, len, reinterpret_cast<const U8 *>(text)))
    return nullptr;
  Ratio tmp;
  Sw res = number_parse(number_hooks().parse_ratio, &buf, &tmp);
  buf_clean(&buf);
  // The test on len refuses an empty text, for which a parser result of 0 would otherwise equal
  // the length.
  if (len && res == static_cast<Sw>(len)) {
    *r = tmp;
    return r;
  }
  // A positive count other than len means a literal was read but text is left over, so tmp owns
  // storage that has to be released. With 0 or -1 there is nothing in tmp to clean.
  if (res > 0)
    ratio_clean(&tmp);
  err_write_1("ratio_init_1: invalid ratio: \"");
  err_write_1(text);
  err_write_1("\", ");
  err_inspect_uw(len);
  err_write_1(" != ");
  err_inspect_sw(res);
  TYX_ASSERT(! "ratio_init_1: invalid ratio");
  return nullptr;
}

Ratio * ratio_init_cast (Ratio *r, const Sym * const *type, const Tag *src)
{
  TYX_ASSERT(r && type && src);
  (void) type;
  // Booleans, characters and strings are refused here, although integer_init_cast accepts them.
  // The requested type plays no part in the choice.
  switch (src->type) {
  case TAG_F32:     return ratio_init_f32(r, src->data.f32);
  case TAG_F64:     return ratio_init_f64(r, src->data.f64);
  case TAG_INTEGER: return ratio_init_integer(r, &src->data.integer);
  case TAG_RATIO:   return ratio_init_copy(r, &src->data.ratio);
  case TAG_SW:      return ratio_init_sw(r, src->data.sw);
  case TAG_S64:     return ratio_init_s64(r, src->data.s64);
  case TAG_S32:     return ratio_init_s32(r, src->data.s32);
  case TAG_S16:     return ratio_init_s16(r, src->data.s16);
  case TAG_S8:      return ratio_init_s8(r, src->data.s8);
  case TAG_U8:      return ratio_init_u8(r, src->data.u8);
  case TAG_U16:     return ratio_init_u16(r, src->data.u16);
  case TAG_U32:     return ratio_init_u32(r, src->data.u32);
  case TAG_U64:     return ratio_init_u64(r, src->data.u64);
  case TAG_UW:      return ratio_init_uw(r, src->data.uw);
  default:          break;
  }
  err_puts("ratio_init_cast: invalid tag type");
  TYX_ASSERT(! "ratio_init_cast: invalid tag type");
  return nullptr;
}

void ratio_clean (Ratio *r)
{
  TYX_ASSERT(r);
  integer_clean(&r->numerator);
  integer_clean(&r->denominator);
}

Ratio * ratio_simplify (const Ratio *r, Ratio *dest)
{
  RATIO_VALID(r);
  TYX_ASSERT(dest);
  Integer g, num, den;
  // The gcd is positive because the denominator is, so both divisions are exact and the sign stays
  // in the numerator: -6/4 has gcd 2 and gives -3/2. Zero comes out as 0/1, since the gcd of 0 and
  // 5 is 5.
  if (! integer_gcd(&r->numerator, &r->denominator, &g))
    return nullptr;
  if (! integer_div(&r->numerator, &g, &num)) {
    integer_clean(&g);
    return nullptr;
  }
  if (! integer_div(&r->denominator, &g, &den)) {
    integer_clean(&g);
    integer_clean(&num);
    return nullptr;
  }
  integer_clean(&g);
  return make(dest, &num, &den);
}

namespace {

// (a.num × b.den ± b.num × a.den) / (a.den × b.den), reduced.
template <Integer * (*Op) (const Integer *, const Integer *, Integer *)>
Ratio * add_sub (const Ratio *a, const Ratio *b, Ratio *dest)
{
  RATIO_VALID(a);
  RATIO_VALID(b);
  TYX_ASSERT(dest);
  Integer t1, t2, num, den;
  // For 1/6 + 1/4, t1 is 4 and t2 is 6, so num is 10 over 24, reduced to 5/12. Subtraction needs
  // t1 to be the side of a.
  if (! integer_mul(&a->numerator, &b->denominator, &t1))
    return nullptr;
  if (! integer_mul(&b->numerator, &a->denominator, &t2)) {
    integer_clean(&t1);
    return nullptr;
  }
  // The result is kept in n so that t1 and t2 can be released once, before success or failure is
  // known to the caller.
  Integer *n = Op(&t1, &t2, &num);
  integer_clean(&t1);
  integer_clean(&t2);
  if (! n)
    return nullptr;
  if (! integer_mul(&a->denominator, &b->denominator, &den)) {
    integer_clean(&num);
    return nullptr;
  }
  return reduce_release(&num, &den, dest);
}

} // namespace

Ratio * ratio_add (const Ratio *a, const Ratio *b, Ratio *dest)
{
  return add_sub<integer_add>(a, b, dest);
}

Ratio * ratio_sub (const Ratio *a, const Ratio *b, Ratio *dest)
{
  return add_sub<integer_sub>(a, b, dest);
}

Ratio * ratio_mul (const Ratio *a, const Ratio *b, Ratio *dest)
{
  RATIO_VALID(a);
  RATIO_VALID(b);
  TYX_ASSERT(dest);
  Integer num, den;
  if (! integer_mul(&a->numerator, &b->numerator, &num))
    return nullptr;
  if (! integer_mul(&a->denominator, &b->denominator, &den)) {
    integer_clean(&num);
    return nullptr;
  }
  return reduce_release(&num, &den, dest);
}

Ratio * ratio_div (const Ratio *a, const Ratio *b, Ratio *dest)
{
  RATIO_VALID(a);
  RATIO_VALID(b);
  TYX_ASSERT(dest);
  // A zero numerator in b would become a zero denominator below, which breaks the rule RATIO_VALID
  // checks.
  if (integer_is_zero(&b->numerator)) {
    err_puts("ratio_div: division by zero");
    TYX_ASSERT(! integer_is_zero(&b->numerator));
    return nullptr;
  }
  Integer num, den;
  if (! integer_mul(&a->numerator, &b->denominator, &num))
    return nullptr;
  if (! integer_mul(&a->denominator, &b->numerator, &den)) {
    integer_clean(&num);
    return nullptr;
  }
  // A negative b makes den negative, so both signs are flipped before reducing: 1/2 by -3/4 gives
  // 4/-6, then -4/6, then -2/3. mp_neg works in place, whereas integer_neg would overwrite its
  // destination without releasing the old digits.
  if (integer_is_negative(&den) &&
      (mp_neg(&num, &num) != MP_OKAY || mp_neg(&den, &den) != MP_OKAY)) {
    integer_clean(&num);
    integer_clean(&den);
    return nullptr;
  }
  return reduce_release(&num, &den, dest);
}

Ratio * ratio_pow (const Ratio *a, const Ratio *b, Ratio *dest)
{
  RATIO_VALID(a);
  RATIO_VALID(b);
  TYX_ASSERT(dest);
  // Built on the first call and kept for later ones, so the comparisons below allocate nothing
  // after that.
  static const Integer u32_max = [] {
    Integer i;
    memset(&i, 0, sizeof(i));
    integer_init_u32(&i, U32_MAX);
    return i;
  }();
  static const Integer one = [] {
    Integer i;
    memset(&i, 0, sizeof(i));
    integer_init_u8(&i, 1);
    return i;
  }();
  // An integer exponent is recognised by a denominator of exactly 1, so b has to be in lowest
  // terms: 4/2 would be refused although it equals 2.
  if (mp_cmp(&b->denominator, &one) != MP_EQ) {
    err_puts("ratio_pow: exponent is not an integer");
    return nullptr;
  }
  // Both range tests must come before integer_to_u32, which wraps: 2^32 would become 0 and -1
  // would become 4294967295.
  if (mp_cmp(&b->numerator, &u32_max) == MP_GT) {
    err_puts("ratio_pow: b > U32_MAX");
    TYX_ASSERT(! "ratio_pow: b > U32_MAX");
    return nullptr;
  }
  if (integer_is_negative(&b->numerator)) {
    err_puts("ratio_pow: negative exponent not supported");
    return nullptr;
  }
  U32 e = integer_to_u32(&b->numerator);
  Integer num, den;
  // The parts are raised separately: 2/3 to the power 3 gives 8/27. An exponent of 0 gives 1/1,
  // and a positive denominator stays positive.
  if (! integer_expt_u32(&a->numerator, e, &num))
    return nullptr;
  if (! integer_expt_u32(&a->denominator, e, &den)) {
    integer_clean(&num);
    return nullptr;
  }
  return reduce_release(&num, &den, dest);
}

Ratio * ratio_neg (const Ratio *a, Ratio *dest)
{
  RATIO_VALID(a);
  TYX_ASSERT(dest);
  Integer num, den;
  if (! integer_neg(&a->numerator, &num))
    return nullptr;
  if (! integer_init_copy(&den, &a->denominator)) {
    integer_clean(&num);
    return nullptr;
  }
  // No reduction is needed, as a change of sign leaves the gcd of the two parts the same.
  return make(dest, &num, &den);
}

Tag * ratio_sqrt (const Ratio *a, Tag *dest)
{
  RATIO_VALID(a);
  TYX_ASSERT(dest);
  if (integer_is_negative(&a->numerator)) {
    err_puts("ratio_sqrt: not implemented");
    TYX_ASSERT(! "ratio_sqrt: not implemented");
    return nullptr;
  }
  Integer num, den;
  // Each part gets the floor of its root: 9/4 gives 3/2, and 2/1 gives 1/1. The denominator is at
  // least 1, so its root is too and the result stays valid.
  if (! integer_sqrt_positive(&a->numerator, &num))
    return nullptr;
  if (! integer_sqrt_positive(&a->denominator, &den)) {
    integer_clean(&num);
    return nullptr;
  }
  // The cell is overwritten after both roots exist, so a failure leaves it unchanged. What it held
  // before is not released.
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_RATIO;
  make(&dest->data.ratio, &num, &den);
  return dest;
}

// Looking at the numerator is enough for both tests because a valid denominator is positive.
bool ratio_is_zero (const Ratio *r)     { return integer_is_zero(&r->numerator); }
bool ratio_is_negative (const Ratio *r) { return integer_is_negative(&r->numerator); }

F32 ratio_to_f32 (const Ratio *r)
{
  RATIO_VALID(r);
  // Each part is rounded to F32 before the division, so the quotient is that of two rounded
  // values.
  return integer_to_f32(&r->numerator) / integer_to_f32(&r->denominator);
}

F64 ratio_to_f64 (const Ratio *r)
{
  RATIO_VALID(r);
  return integer_to_f64(&r->numerator) / integer_to_f64(&r->denominator);
}

// The type and the integer conversion in each pair must have the same width and signedness, since
// to_fixed divides in that type.
S8  ratio_to_s8 (const Ratio *r)  { return to_fixed<S8, integer_to_s8>(r); }
S16 ratio_to_s16 (const Ratio *r) { return to_fixed<S16, integer_to_s16>(r); }
S32 ratio_to_s32 (const Ratio *r) { return to_fixed<S32, integer_to_s32>(r); }
S64 ratio_to_s64 (const Ratio *r) { return to_fixed<S64, integer_to_s64>(r); }
Sw  ratio_to_sw (const Ratio *r)  { return to_fixed<Sw, integer_to_sw>(r); }
U8  ratio_to_u8 (const Ratio *r)  { return to_fixed<U8, integer_to_u8>(r); }
U16 ratio_to_u16 (const Ratio *r) { return to_fixed<U16, integer_to_u16>(r); }
U32 ratio_to_u32 (const Ratio *r) { return to_fixed<U32, integer_to_u32>(r); }
U64 ratio_to_u64 (const Ratio *r) { return to_fixed<U64, integer_to_u64>(r); }
Uw  ratio_to_uw (const Ratio *r)  { return to_fixed<Uw, integer_to_uw>(r); }
