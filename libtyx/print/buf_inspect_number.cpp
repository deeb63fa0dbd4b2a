// Printers of big integers, ratios, complex numbers and floats.
#include <cmath>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/text/str.h"

namespace {

// The digits of |i| in radix 10 or 16 (lower case), "-" first for a
// negative value.
Sw inspect_integer_radix (Sink &s, const Integer *i, int radix)
{
  if (mp_iszero(i))
    return s.write_1("0");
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

// The float form shared by F32 and F64: the normalised mantissa's
// digits, cut off (never rounded), and the exponent.
struct FloatF32 {
  using T = F32;
  static constexpr const char *prefix = "(F32) ";
  static constexpr int digits = 6;
  static bool more (T r, int a) { return static_cast<F64>(r) >= std::pow(0.1, a); }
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
    return x * 1e308 * std::pow(10.0, static_cast<F64>(k - 308));
  if (k < -308)
    return x * 1e-308 * std::pow(10.0, static_cast<F64>(k + 308));
  return x * std::pow(10.0, static_cast<F64>(k));
}

struct FloatF64 {
  using T = F64;
  static constexpr const char *prefix = "(F64) ";
  static constexpr int digits = 14;
  static bool more (T r, int a) { return r > std::pow(0.1, a); }
  static Sw exponent (Sink &s, Sw n) { return inspect_s64_decimal(s, n); }
  static T normalise (T x, Sw *n)
  {
    Sw k = 1;
    if (x >= 1) {
      while (k <= 308 && x >= std::pow(10.0, static_cast<F64>(k)))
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
