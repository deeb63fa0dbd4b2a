// Printers of big integers, ratios, complex numbers and floats.
#include <cmath>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/text/str.h"

namespace {

// A big integer of at most this many digits takes the decimal fast
// path: its text fits in `DecimalText`.
constexpr int g_decimal_digits = 16;
// Each digit is cut in two halves so that a remainder below 10^9 and a
// half fit in 64 bits, whatever the digit size: the division by 10^9
// is then a multiplication.
constexpr int g_half = MP_DIGIT_BIT / 2;
constexpr U64 g_chunk = 1000000000;
constexpr int g_chunk_digits = 9;

struct DecimalText {
  char text[g_decimal_digits * MP_DIGIT_BIT / 3 + 2];
  char *start;
};

// Fast path: the decimal text of an integer of at most
// g_decimal_digits digits of an even size, into d->text, by repeated
// division of a copy of its halves by 10^9; false for any other.
bool decimal_text (const Integer *i, DecimalText *d)
{
  if (MP_DIGIT_BIT % 2 || i->used > g_decimal_digits || i->used < 1)
    return false;
  U32 n[2 * g_decimal_digits];
  int used = 2 * i->used;
  for (int k = 0; k < i->used; k++) {
    n[2 * k] = static_cast<U32>(i->dp[k] & ((mp_digit(1) << g_half) - 1));
    n[2 * k + 1] = static_cast<U32>(i->dp[k] >> g_half);
  }
  while (used && ! n[used - 1])
    used--;
  char *p = d->text + sizeof(d->text);
  while (used) {
    U64 rest = 0;
    for (int k = used - 1; k >= 0; k--) {
      U64 w = (rest << g_half) | n[k];
      n[k] = static_cast<U32>(w / g_chunk);
      rest = w % g_chunk;
    }
    while (used && ! n[used - 1])
      used--;
    char *low = p - g_chunk_digits;
    p = format_decimal(rest, p);
    // Below the highest chunk, every chunk has all its digits.
    if (used)
      while (p > low)
        *--p = '0';
  }
  if (i->sign == MP_NEG)
    *--p = '-';
  d->start = p;
  return true;
}

// The digits of |i| in radix 10 or 16 (lower case), "-" first for a
// negative value.
Sw inspect_integer_radix (Sink &s, const Integer *i, int radix)
{
  if (mp_iszero(i))
    return s.write_1("0");
  DecimalText d;
  if (radix == 10 && decimal_text(i, &d)) {
    Uw n = static_cast<Uw>(d.text + sizeof(d.text) - d.start);
    if (s.reserve(n)) {
      s.put_ascii(d.start, n);
      return static_cast<Sw>(n);
    }
    return s.write_text(d.start, n);
  }
  int size = 0;
  if (mp_radix_size(i, radix, &size) != MP_OKAY || size < 2)
    return -1;
  char *text = static_cast<char *>(alloc(static_cast<Uw>(size)));
  if (! text)
    return -1;
  size_t written = 0;
  if (mp_to_radix(i, text, static_cast<size_t>(size), &written, radix) !=
      MP_OKAY) {
    free(text);
    return -1;
  }
  for (char *p = text; *p; p++)
    if (*p >= 'A' && *p <= 'F')
      *p = static_cast<char>(*p - 'A' + 'a');
  Sw r = s.write_1(text);
  free(text);
  return r;
}

// std::pow(10.0, k) for |k| <= 308 and std::pow(0.1, a) for
// 0 <= a < 16, each from the call the float printers make, done once:
// the tables save the time and change no result.
struct Powers {
  F64 ten[617];
  F64 tenth[16];
};

const Powers & powers ()
{
  static const Powers p = [] {
    Powers q;
    // Read at run time, so that no call is folded by the compiler.
    volatile F64 ten = 10.0;
    volatile F64 tenth = 0.1;
    for (int k = -308; k <= 308; k++)
      q.ten[k + 308] = std::pow(ten, static_cast<F64>(k));
    for (int a = 0; a < 16; a++)
      q.tenth[a] = std::pow(tenth, a);
    return q;
  }();
  return p;
}

F64 ten_to (Sw k)
{
  if (k >= -308 && k <= 308)
    return powers().ten[k + 308];
  return std::pow(10.0, static_cast<F64>(k));
}

F64 tenth_to (int a)
{
  if (a >= 0 && a < 16)
    return powers().tenth[a];
  return std::pow(0.1, a);
}

// The float form shared by F32 and F64: the normalised mantissa's
// digits, cut off (never rounded), and the exponent.
struct FloatF32 {
  using T = F32;
  static constexpr const char *prefix = "(F32) ";
  static constexpr int digits = 6;
  static bool more (T r, int a) { return static_cast<F64>(r) >= tenth_to(a); }
  static Sw exponent (Sink &s, Sw n) { return inspect_s32_decimal(s, static_cast<S32>(n)); }
  static T normalise (T x, Sw *n)
  {
    if (x >= 1) {
      while (x >= 10) {
        x = static_cast<F32>(static_cast<F64>(x) / 10);
        (*n)++;
      }
    }
    else {
      while (x < 1) {
        x = static_cast<F32>(static_cast<F64>(x) * 10);
        (*n)--;
      }
    }
    if (x >= 10) {
      x = static_cast<F32>(static_cast<F64>(x) / 10);
      (*n)++;
    }
    return x;
  }
};

// 10^k for any k a finite double needs: beyond the range of a double
// the scaling is done in two steps by the caller.
F64 scale (F64 x, Sw k)
{
  if (k > 308)
    return x * 1e308 * ten_to(k - 308);
  if (k < -308)
    return x * 1e-308 * ten_to(k + 308);
  return x * ten_to(k);
}

struct FloatF64 {
  using T = F64;
  static constexpr const char *prefix = "(F64) ";
  static constexpr int digits = 14;
  static bool more (T r, int a) { return r > tenth_to(a); }
  static Sw exponent (Sink &s, Sw n) { return inspect_s64_decimal(s, n); }
  static T normalise (T x, Sw *n)
  {
    Sw k = 1;
    if (x >= 1) {
      while (k <= 308 && x >= ten_to(k))
        k++;
      *n = k - 1;
    }
    else {
      while (scale(x, k) < 1)
        k++;
      *n = -k;
    }
    T m = scale(x, -*n);
    // Rounding in the scaling can land on 10 or just below 1.
    if (m >= 10) {
      m /= 10;
      (*n)++;
    }
    else if (m < 1) {
      m *= 10;
      (*n)--;
    }
    return m;
  }
};

template <class F>
Sw inspect_float (Sink &s, typename F::T x)
{
  using T = typename F::T;
  Sw total = 0;
  Sw r;
  if ((r = s.write_1(F::prefix)) < 0)
    return r;
  total += r;
  if (x == 0) {
    if ((r = s.write_1("0.0")) < 0)
      return r;
    return total + r;
  }
  // No form reads these back; they get fixed texts and never reach
  // the exponent search.
  if (std::isnan(x) || std::isinf(x)) {
    const char *text = std::isnan(x) ? "NaN"
      : x < 0 ? "-Infinity" : "Infinity";
    if ((r = s.write_1(text)) <= 0)
      return r;
    return total + r;
  }
  if (x < 0) {
    if ((r = s.write_1("-")) <= 0)
      return r;
    total += r;
    x = -x;
  }
  Sw n = 0;
  T m = F::normalise(x, &n);
  int d = static_cast<int>(m);
  if (d < 1) d = 1;
  if (d > 9) d = 9;
  if ((r = s.write_character(static_cast<Character>('0' + d))) <= 0)
    return r;
  total += r;
  if ((r = s.write_1(".")) <= 0)
    return r;
  total += r;
  T rest = m - static_cast<T>(d);
  if (rest < 0)
    rest = 0;
  int a = F::digits;
  do {
    rest = static_cast<T>(rest * 10);
    d = static_cast<int>(rest);
    if (d < 0) d = 0;
    if (d > 9) d = 9;
    rest = static_cast<T>(rest - static_cast<T>(d));
    if ((r = s.write_character(static_cast<Character>('0' + d))) <= 0)
      return r;
    total += r;
    a--;
  } while (a && F::more(rest, a));
  if (! n)
    return total;
  if ((r = s.write_1("e")) <= 0)
    return r;
  total += r;
  if (n > 0) {
    if ((r = s.write_1("+")) <= 0)
      return r;
    total += r;
  }
  if ((r = F::exponent(s, n)) <= 0)
    return r;
  return total + r;
}

} // namespace

Sw inspect_integer (Sink &s, const Integer *i)
{
  Sw total = 0;
  if (integer_needs_cast(i)) {
    Sw r = s.write_1("(Integer) ");
    if (r <= 0)
      return r;
    total += r;
  }
  add(&total, inspect_integer_radix(s, i, 10));
  return total;
}

Sw inspect_ratio (Sink &s, const Ratio *ratio)
{
  SinkSave save(s);
  Sw total = 0;
  if (! add(&total, inspect_integer_radix(s, &ratio->numerator, 10)) ||
      ! add(&total, s.write_1("/")) ||
      ! add(&total, inspect_integer_radix(s, &ratio->denominator, 10)))
    save.restore();
  return total;
}

Sw inspect_complex (Sink &s, const Complex *c)
{
  SinkSave save(s);
  Sw total = 0;
  if (! add(&total, inspect_tag(s, &c->x)) ||
      ! add(&total, s.write_1(" +i ")) ||
      ! add(&total, inspect_tag(s, &c->y)))
    save.restore();
  return total;
}

Sw inspect_f32 (Sink &s, F32 x)
{
  return inspect_float<FloatF32>(s, x);
}

Sw inspect_f64 (Sink &s, F64 x)
{
  return inspect_float<FloatF64>(s, x);
}

TYX_TWINS(buf_inspect_integer, inspect_integer(s, v), const Integer *v)
TYX_TWINS(buf_inspect_integer_decimal, inspect_integer_radix(s, v, 10),
          const Integer *v)
TYX_TWINS(buf_inspect_ratio, inspect_ratio(s, v), const Ratio *v)
TYX_TWINS(buf_inspect_complex, inspect_complex(s, v), const Complex *v)
TYX_TWINS(buf_inspect_pcomplex, inspect_complex(s, *v), Complex * const *v)
TYX_TWINS(buf_inspect_f32, inspect_f32(s, v), F32 v)
TYX_TWINS(buf_inspect_f64, inspect_f64(s, v), F64 v)

Sw buf_inspect_integer_hexadecimal (Buf *buf, const Integer *i)
{
  Sink s(buf);
  return inspect_integer_radix(s, i, 16);
}
