// Integer, integers of any size over libtommath.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/number/number_hooks.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/base/tyx_assert.h"

namespace {

// Reports a failure of libtommath as "<fn>: <its error text>".
bool ok (const char *fn, mp_err e)
{
  if (e == MP_OKAY)
    return true;
  // The message goes out before the assertion, since that may not return. Where it does, false
  // lets the caller release what it holds and give back null.
  err_write_1(fn);
  err_write_1(": ");
  err_puts(mp_error_to_string(e));
  TYX_ASSERT(e == MP_OKAY);
  return false;
}

// Runs f on a fresh temporary and moves it into dest on success.
template <typename F>
Integer * fresh (const char *fn, Integer *dest, F f)
{
  // The work goes into tmp, so dest is untouched when either step fails. The final struct copy
  // hands the digit storage of tmp to dest, which is why tmp is cleared on failure but not on
  // success. Storage that dest already held would be lost, not released.
  Integer tmp;
  if (! ok(fn, mp_init(&tmp)))
    return nullptr;
  if (! ok(fn, f(&tmp))) {
    mp_clear(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

// F must have exactly this signature; a libtommath function with another one needs an adapter such
// as div_quotient.
template <mp_err (*F) (const mp_int *, const mp_int *, mp_int *)>
Integer * binary (const char *fn, const Integer *a, const Integer *b,
                  Integer *dest)
{
  TYX_ASSERT(a && b && dest);
  return fresh(fn, dest, [=] (mp_int *t) { return F(a, b, t); });
}

template <mp_err (*F) (const mp_int *, mp_int *)>
Integer * unary (const char *fn, const Integer *a, Integer *dest)
{
  TYX_ASSERT(a && dest);
  return fresh(fn, dest, [=] (mp_int *t) { return F(a, t); });
}

// Fits mp_div to the shape binary expects by giving it no place for the remainder. The quotient is
// cut toward zero: -7 by 2 gives -3. A zero divisor makes mp_div return an error, which ends as
// null.
mp_err div_quotient (const mp_int *a, const mp_int *b, mp_int *c)
{
  return mp_div(a, b, c, nullptr);
}

Integer * init_s64 (Integer *a, S64 v)
{
  return fresh("integer_init", a,
               [=] (mp_int *t) { mp_set_i64(t, v); return MP_OKAY; });
}

Integer * init_u64 (Integer *a, U64 v)
{
  return fresh("integer_init", a,
               [=] (mp_int *t) { mp_set_u64(t, v); return MP_OKAY; });
}

// The value of a fixed-width integer.
template <typename T>
Integer * init_value (Integer *a, T v)
{
  // Signedness picks the path at compile time. Sending U64_MAX through S64 would turn it into -1,
  // so unsigned types go through U64.
  if constexpr (std::is_signed_v<T>)
    return init_s64(a, v);
  else
    return init_u64(a, v);
}

// The value modulo 2^width: narrow widths from the low 32 bits, the
// others from the low 64, each with the sign applied.
template <typename T>
T to_fixed (const Integer *a)
{
  // The cast drops the high bits: 300 becomes 44 as U8, 200 becomes -56 as S8. The signed getters
  // serve unsigned types too, because the cast brings back the same bits: 4294967295 reads as -1
  // in 32 bits and is 4294967295 again as U32.
  if constexpr (sizeof(T) <= 4)
    return static_cast<T>(mp_get_i32(a));
  else
    return static_cast<T>(mp_get_i64(a));
}

// For a destination without storage: a failure leaves a as it was, with nothing to clean, and
// ratio_init_f32 and ratio_init_f64 rely on this when they fall back to zero. mp_set_double drops
// the fraction, -2.7 giving -2, and refuses NaN and infinities.
Integer * init_double (const char *set_fn, Integer *a, F64 v)
{
  Integer tmp;
  if (! ok("integer_init", mp_init(&tmp)))
    return nullptr;
  if (! ok(set_fn, mp_set_double(&tmp, v))) {
    mp_clear(&tmp);
    return nullptr;
  }
  *a = tmp;
  return a;
}

// For a destination that is already initialised. On failure its digits are released here, so after
// null the caller must initialise a again before using it.
Integer * set_double (const char *fn, Integer *a, F64 v)
{
  TYX_ASSERT(a);
  if (! ok(fn, mp_set_double(a, v))) {
    // The caller does not clean a failed destination.
    mp_clear(a);
    return nullptr;
  }
  return a;
}

// The range bounds of integer_reduce and integer_needs_cast, built
// once and never released.
struct Bounds {
  // Minima for the signed types and maxima for the unsigned ones are enough, because
  // integer_reduce gives negative values a signed type and the others an unsigned one.
  Integer s8_min, s16_min, s32_min, s64_min;
  Integer u8_max, u16_max, u32_max, u64_max;
  Integer zero;
};

const Bounds & bounds ()
{
  // A function-local static is initialised once, on the first call, even with several threads.
  // Returning x copies the digit pointers, and Integer has no destructor, so the storage stays
  // valid.
  static const Bounds b = [] {
    Bounds x;
    memset(&x, 0, sizeof(x));
    integer_init_s8(&x.s8_min, S8_MIN);
    integer_init_s16(&x.s16_min, S16_MIN);
    integer_init_s32(&x.s32_min, S32_MIN);
    integer_init_s64(&x.s64_min, S64_MIN);
    integer_init_u8(&x.u8_max, U8_MAX);
    integer_init_u16(&x.u16_max, U16_MAX);
    integer_init_u32(&x.u32_max, U32_MAX);
    integer_init_u64(&x.u64_max, U64_MAX);
    integer_init_u8(&x.zero, 0);
    return x;
  }();
  return b;
}

Tag * tag_copy_integer (Tag *dest, const Integer *a)
{
  // The copy is made before dest is touched, so a failed allocation leaves the cell as it was. On
  // success the cell owns the copied digits.
  Integer tmp;
  if (! integer_init_copy(&tmp, a))
    return nullptr;
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_INTEGER;
  dest->data.integer = tmp;
  return dest;
}

} // namespace

void number_cast_refused (const char *prefix, TagType source,
                          const Sym * const *type, const Sym *own,
                          const char *own_name)
{
  err_write_1(prefix);
  const char *name = tag_type_to_string(source);
  if (name)
    err_write_1(name);
  err_write_1(" to ");
  if (*type == own) {
    err_puts(own_name);
    return;
  }
  err_inspect_psym(type);
  err_write_1(" aka ");
  err_puts(own_name);
}

Integer * integer_init (Integer *a)
{
  TYX_ASSERT(a);
  Integer tmp;
  if (! ok("integer_init", mp_init(&tmp)))
    return nullptr;
  *a = tmp;
  return a;
}

Integer * integer_init_zero (Integer *a)
{
  return integer_init(a);
}

// Copies the digits themselves, so a and src can be changed and cleaned separately; a plain struct
// assignment would leave both pointing to one storage.
Integer * integer_init_copy (Integer *a, const Integer *src)
{
  TYX_ASSERT(a && src);
  Integer tmp;
  if (! ok("integer_init_copy", mp_init_copy(&tmp, src)))
    return nullptr;
  *a = tmp;
  return a;
}

Integer * integer_init_s8 (Integer *a, S8 v)   { return init_value(a, v); }
Integer * integer_init_s16 (Integer *a, S16 v) { return init_value(a, v); }
Integer * integer_init_s32 (Integer *a, S32 v) { return init_value(a, v); }
Integer * integer_init_s64 (Integer *a, S64 v) { return init_value(a, v); }
Integer * integer_init_sw (Integer *a, Sw v)   { return init_value(a, v); }
Integer * integer_init_u8 (Integer *a, U8 v)   { return init_value(a, v); }
Integer * integer_init_u16 (Integer *a, U16 v) { return init_value(a, v); }
Integer * integer_init_u32 (Integer *a, U32 v) { return init_value(a, v); }
Integer * integer_init_u64 (Integer *a, U64 v) { return init_value(a, v); }
Integer * integer_init_uw (Integer *a, Uw v)   { return init_value(a, v); }

Integer * integer_init_f32 (Integer *a, F32 v)
{
  TYX_ASSERT(a);
  return init_double("integer_set_f32", a, v);
}

Integer * integer_init_f64 (Integer *a, F64 v)
{
  TYX_ASSERT(a);
  return init_double("integer_set_f64", a, v);
}

Integer * integer_init_ratio (Integer *a, const Ratio *r)
{
  return integer_set_ratio(a, r);
}

Integer * integer_init_str (Integer *a, const Str *src)
{
  TYX_ASSERT(a && src);
  Buf buf;
  if (! buf_init_str_const(&buf, src))
    return nullptr;
  Integer tmp;
  // A positive result means the parser filled tmp, whose storage then passes to a. Otherwise,
  // including the -1 given when no parser was handed over, tmp is dropped without being cleared.
  // The Buf is cleaned before the test so that both outcomes release it.
  Sw r = number_parse(number_hooks().parse_integer, &buf, &tmp);
  buf_clean(&buf);
  if (r <= 0)
    return nullptr;
  *a = tmp;
  return a;
}

Integer * integer_init_1 (Integer *a, const char *text)
{
  TYX_ASSERT(a && text);
  Str str;
  str_init_1(&str, nullptr, text);
  return integer_init_str(a, &str);
}

Integer * integer_init_cast (Integer *a, const Sym * const *type,
                             const Tag *src)
{
  TYX_ASSERT(a && type && src);
  // A bool gives 0 or 1 whatever non-zero byte its cell holds. Fixed-width values widen to S64 or
  // U64 by their signedness. Floats and ratios lose their fraction, so the ratio -7/2 gives -3.
  switch (src->type) {
  case TAG_BOOL:      return init_u64(a, src->data.u8 ? 1 : 0);
  case TAG_CHARACTER: return init_u64(a, src->data.character);
  case TAG_F32:       return integer_init_f32(a, src->data.f32);
  case TAG_F64:       return integer_init_f64(a, src->data.f64);
  case TAG_INTEGER:   return integer_init_copy(a, &src->data.integer);
  case TAG_RATIO:     return integer_init_ratio(a, &src->data.ratio);
  case TAG_SW:        return init_s64(a, src->data.sw);
  case TAG_S64:       return init_s64(a, src->data.s64);
  case TAG_S32:       return init_s64(a, src->data.s32);
  case TAG_S16:       return init_s64(a, src->data.s16);
  case TAG_S8:        return init_s64(a, src->data.s8);
  case TAG_U8:        return init_u64(a, src->data.u8);
  case TAG_U16:       return init_u64(a, src->data.u16);
  case TAG_U32:       return init_u64(a, src->data.u32);
  case TAG_U64:       return init_u64(a, src->data.u64);
  case TAG_UW:        return init_u64(a, src->data.uw);
  case TAG_STR:       return integer_init_str(a, &src->data.str);
  default:
    break;
  }
  number_cast_refused("integer_cast: cannot cast ", src->type, type,
                      &g_sym_Integer, "Integer");
  TYX_ASSERT(! "integer_cast: cannot cast");
  return nullptr;
}

// The caller owns two things: the digits, released by integer_clean, and the struct itself, which
// integer_clean does not free.
Integer * integer_new (void)
{
  Integer *a = static_cast<Integer *>(alloc(sizeof(Integer)));
  if (! a)
    return nullptr;
  if (! integer_init(a)) {
    free(a);
    return nullptr;
  }
  return a;
}

Integer * integer_new_copy (const Integer *src)
{
  Integer *a = static_cast<Integer *>(alloc(sizeof(Integer)));
  if (! a)
    return nullptr;
  if (! integer_init_copy(a, src)) {
    free(a);
    return nullptr;
  }
  return a;
}

void integer_clean (Integer *a)
{
  TYX_ASSERT(a);
  mp_clear(a);
}

// These need an initialised a, because they write into the digits it already has. The mp_set calls
// report no status, so there is no failure to pass on.
Integer * integer_set_s32 (Integer *a, S32 v) { mp_set_i32(a, v); return a; }
Integer * integer_set_s64 (Integer *a, S64 v) { mp_set_i64(a, v); return a; }
Integer * integer_set_sw (Integer *a, Sw v)   { mp_set_i64(a, v); return a; }
Integer * integer_set_u32 (Integer *a, U32 v) { mp_set_u32(a, v); return a; }
Integer * integer_set_u64 (Integer *a, U64 v) { mp_set_u64(a, v); return a; }
Integer * integer_set_uw (Integer *a, Uw v)   { mp_set_u64(a, v); return a; }

Integer * integer_set_f32 (Integer *a, F32 v)
{
  return set_double("integer_set_f32", a, v);
}

Integer * integer_set_f64 (Integer *a, F64 v)
{
  return set_double("integer_set_f64", a, v);
}

Integer * integer_set_ratio (Integer *a, const Ratio *r)
{
  TYX_ASSERT(a && r);
  // integer_div writes a new number into a without releasing the old one, so a must not own digits
  // here, unlike with the other setters.
  return integer_div(&r->numerator, &r->denominator, a);
}

S8  integer_to_s8 (const Integer *a)  { return to_fixed<S8>(a); }
S16 integer_to_s16 (const Integer *a) { return to_fixed<S16>(a); }
S32 integer_to_s32 (const Integer *a) { return to_fixed<S32>(a); }
S64 integer_to_s64 (const Integer *a) { return to_fixed<S64>(a); }
Sw  integer_to_sw (const Integer *a)  { return to_fixed<Sw>(a); }
U8  integer_to_u8 (const Integer *a)  { return to_fixed<U8>(a); }
U16 integer_to_u16 (const Integer *a) { return to_fixed<U16>(a); }
U32 integer_to_u32 (const Integer *a) { return to_fixed<U32>(a); }
U64 integer_to_u64 (const Integer *a) { return to_fixed<U64>(a); }
Uw  integer_to_uw (const Integer *a)  { return to_fixed<Uw>(a); }
F32 integer_to_f32 (const Integer *a) { return static_cast<F32>(mp_get_double(a)); }
F64 integer_to_f64 (const Integer *a) { return mp_get_double(a); }

Integer * integer_add (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_add>("integer_add", a, b, dest);
}

Integer * integer_sub (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_sub>("integer_sub", a, b, dest);
}

Integer * integer_mul (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_mul>("integer_mul", a, b, dest);
}

Integer * integer_div (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<div_quotient>("integer_div", a, b, dest);
}

// The result takes the sign of b: -7 mod 2 is 1, although integer_div cuts -7 by 2 to -3. A zero b
// is reported and gives null.
Integer * integer_mod (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_mod>("integer_mod", a, b, dest);
}

// The result is not negative whatever the signs, so -6 and 4 give 2. ratio_simplify depends on
// this to keep its denominator positive.
Integer * integer_gcd (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_gcd>("integer_gcd", a, b, dest);
}

Integer * integer_lcm (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_lcm>("integer_lcm", a, b, dest);
}

// For the bit operations libtommath treats negative numbers as two's complement with endless sign
// bits, so -1 and 255 give 255.
Integer * integer_band (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_and>("integer_band", a, b, dest);
}

Integer * integer_bor (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_or>("integer_bor", a, b, dest);
}

Integer * integer_bxor (const Integer *a, const Integer *b, Integer *dest)
{
  return binary<mp_xor>("integer_bxor", a, b, dest);
}

Integer * integer_bnot (const Integer *a, Integer *dest)
{
  return unary<mp_complement>("integer_bnot", a, dest);
}

Integer * integer_neg (const Integer *a, Integer *dest)
{
  return unary<mp_neg>("integer_neg", a, dest);
}

Integer * integer_abs (const Integer *a, Integer *dest)
{
  return unary<mp_abs>("integer_abs", a, dest);
}

Integer * integer_lshift (const Integer *a, S32 n, Integer *dest)
{
  TYX_ASSERT(a && dest);
  if (n >= 0)
    return fresh("integer_lshift", dest,
                 [=] (mp_int *t) { return mp_mul_2d(a, n, t); });
  // -n cannot overflow in 64 bits; a count of 2^31 shifts every bit
  // out all the same.
  S64 m = -static_cast<S64>(n);
  int count = m > S32_MAX ? S32_MAX : static_cast<int>(m);
  // mp_signed_rsh rounds down, so -5 with n = -1 gives -3, where a truncating division by 2 would
  // give -2.
  return fresh("integer_lshift", dest,
               [=] (mp_int *t) { return mp_signed_rsh(a, count, t); });
}

Integer * integer_expt_u32 (const Integer *a, U32 e, Integer *dest)
{
  TYX_ASSERT(a && dest);
  return fresh("integer_expt_u32", dest,
               [=] (mp_int *t) { return mp_expt_u32(a, e, t); });
}

// Square and multiply over the bits of b, least significant first.
Integer * integer_pow (const Integer *a, const Integer *b, Integer *dest)
{
  TYX_ASSERT(a && b && dest);
  if (mp_isneg(b)) {
    err_puts("integer_pow: negative exponent not supported");
    TYX_ASSERT(! "integer_pow: negative exponent not supported");
    return nullptr;
  }
  Integer base, result;
  if (! ok("integer_pow", mp_init_copy(&base, a)))
    return nullptr;
  if (! ok("integer_pow", mp_init_u64(&result, 1))) {
    mp_clear(&base);
    return nullptr;
  }
  // For 3^5 the exponent bits are 101: result becomes 3, base goes to 9 and then 81, and result
  // becomes 3 × 81 = 243. When b is 0 the loop is skipped and result stays 1.
  int bits = mp_count_bits(b);
  for (int i = 0; i < bits; i++) {
    // The magnitude is held in digits of MP_DIGIT_BIT bits, lowest first, so bit i is found by
    // quotient and remainder. Keeping i below mp_count_bits(b) keeps the index within the used
    // digits.
    mp_digit digit = b->dp[i / MP_DIGIT_BIT];
    if ((digit >> (i % MP_DIGIT_BIT)) & 1) {
      if (! ok("integer_pow", mp_mul(&result, &base, &result)))
        goto fail;
    }
    // The last square would never be used.
    if (i + 1 < bits && ! ok("integer_pow", mp_sqr(&base, &base)))
      goto fail;
  }
  // base is a private copy and is released on both paths. The storage of result passes to dest, so
  // it is cleared under fail alone.
  mp_clear(&base);
  *dest = result;
  return dest;
 fail:
  mp_clear(&base);
  mp_clear(&result);
  return nullptr;
}

Tag * integer_sqrt (const Integer *a, Tag *dest)
{
  TYX_ASSERT(a && dest);
  if (mp_isneg(a)) {
    err_puts("integer_sqrt: not implemented");
    TYX_ASSERT(! "integer_sqrt: not implemented");
    return nullptr;
  }
  // mp_sqrt gives the floor of the root, 10 giving 3. It is computed before dest is cleared, so a
  // failure leaves the cell untouched; what the cell held is not released.
  Integer tmp;
  if (! fresh("integer_sqrt", &tmp,
              [=] (mp_int *t) { return mp_sqrt(a, t); }))
    return nullptr;
  memset(dest, 0, sizeof(Tag));
  dest->type = TAG_INTEGER;
  dest->data.integer = tmp;
  return dest;
}

Integer * integer_sqrt_positive (const Integer *a, Integer *dest)
{
  TYX_ASSERT(a && dest);
  if (mp_isneg(a)) {
    err_puts("integer_sqrt_positive: negative argument");
    TYX_ASSERT(! "integer_sqrt_positive: negative argument");
    return nullptr;
  }
  return fresh("integer_sqrt_positive", dest,
               [=] (mp_int *t) { return mp_sqrt(a, t); });
}

// libtommath stores no leading zero digits, so zero is the number with no used digits.
bool integer_is_zero (const Integer *a)     { return a->used == 0; }
bool integer_is_negative (const Integer *a) { return a->sign == MP_NEG; }

bool integer_is_positive (const Integer *a)
{
  // Zero does not count as positive; RATIO_VALID relies on that to refuse a zero denominator.
  return a->used != 0 && a->sign != MP_NEG;
}

Uw integer_bits (const Integer *a)
{
  // Zero is counted as one bit, which makes integer_bytes give 1 for it rather than 0.
  if (a->used == 0)
    return 1;
  // Counts the magnitude, plus one bit for the sign of a negative number: 5 takes 3 bits and -5
  // takes 4.
  Uw bits = static_cast<Uw>(mp_count_bits(a));
  return a->sign == MP_NEG ? bits + 1 : bits;
}

Uw integer_bytes (const Integer *a)
{
  return (integer_bits(a) + 7) / 8;
}

Tag * integer_reduce (const Integer *a, Tag *dest)
{
  TYX_ASSERT(a && dest);
  const Bounds &b = bounds();
  // Each test relies on those before it having failed, so their order matters. 300 is not above
  // 65535 but is above 255, so it becomes TAG_U16; 127 becomes TAG_U8, not TAG_S8; -129 is below
  // -128 but not below -32768, so it becomes TAG_S16.
  if (mp_cmp(a, &b.u64_max) == MP_GT)
    return tag_copy_integer(dest, a);
  if (mp_cmp(a, &b.u32_max) == MP_GT)
    return tag_init_inline(dest, TAG_U64, integer_to_u64(a));
  if (mp_cmp(a, &b.u16_max) == MP_GT)
    return tag_init_inline(dest, TAG_U32, integer_to_u32(a));
  if (mp_cmp(a, &b.u8_max) == MP_GT)
    return tag_init_inline(dest, TAG_U16, integer_to_u16(a));
  if (mp_cmp(a, &b.zero) != MP_LT)
    return tag_init_inline(dest, TAG_U8, integer_to_u8(a));
  if (mp_cmp(a, &b.s8_min) != MP_LT)
    return tag_init_inline(dest, TAG_S8, integer_to_s8(a));
  if (mp_cmp(a, &b.s16_min) != MP_LT)
    return tag_init_inline(dest, TAG_S16, integer_to_s16(a));
  if (mp_cmp(a, &b.s32_min) != MP_LT)
    return tag_init_inline(dest, TAG_S32, integer_to_s32(a));
  if (mp_cmp(a, &b.s64_min) != MP_LT)
    return tag_init_inline(dest, TAG_S64, integer_to_s64(a));
  return tag_copy_integer(dest, a);
}

bool integer_needs_cast (const Integer *a)
{
  TYX_ASSERT(a);
  const Bounds &b = bounds();
  // Both ends are included, which is the same span for which integer_reduce gives a fixed-width
  // cell.
  return mp_cmp(a, &b.s64_min) != MP_LT && mp_cmp(a, &b.u64_max) != MP_GT;
}

// The value is read before tag_clean, since the digits it comes from belong to the cell. The type
// test comes first, so a cell of another type is neither cleaned nor rewritten.
#define TYX_TAG_CAST_INTEGER_DEFINE(t, T, code)                        \
  Tag * tag_cast_integer_to_ ## t (Tag *tag)                           \
  {                                                                    \
    if (tag->type != TAG_INTEGER)                                      \
      return nullptr;                                                  \
    T value = integer_to_ ## t(&tag->data.integer);                    \
    tag_clean(tag);                                                    \
    return tag_init_inline(tag, code, value);                          \
  }
TYX_TAG_CAST_INTEGER(TYX_TAG_CAST_INTEGER_DEFINE)
#undef TYX_TAG_CAST_INTEGER_DEFINE
