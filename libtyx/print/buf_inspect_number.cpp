// Printers of big integers, ratios, complex numbers and floats.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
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

// The float form shared by F32 and F64: the prefix, then the text of
// float_form.
template <class T>
Sw inspect_float (Sink &s, const char *prefix, T x)
{
  Sw total = 0;
  Sw r;
  if ((r = s.write_1(prefix)) < 0)
    return r;
  total += r;
  char text[float_form_max];
  float_form(text, x);
  if ((r = s.write_1(text)) <= 0)
    return r;
  return total + r;
}

// Powers of ten that a double holds exactly.
constexpr F64 g_pow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};

// Fast path of float_form_of for a double of few decimals (12.25,
// 0.001, 1.5e-5): the fewest fraction digits k <= 6 whose m / 10^k
// reads back as x. Between 1e-5 and 1e9 a double's neighbours are
// closer than 10^-6, so no other text of k fraction digits reads back
// as x and none of fewer digits does: m's digits are the shortest
// digits, the ones the general route finds. 0 where it does not apply.
Uw short_float_form (char *form, F64 x)
{
  F64 a = x < 0 ? -x : x;
  if (! (a >= 1e-5 && a < 1e9))
    return 0;
  for (int k = 0; k <= 6; k++) {
    F64 scaled = a * g_pow10[k];
    U64 m = static_cast<U64>(scaled + 0.5);
    if (static_cast<F64>(m) / g_pow10[k] != a)
      continue;
    char digits[24];
    char *end = std::to_chars(digits, digits + sizeof(digits), m).ptr;
    int exponent = static_cast<int>(end - digits) - 1 - k;
    while (end - digits > 1 && end[-1] == '0')
      end--;
    char *p = form;
    if (x < 0)
      *p++ = '-';
    *p++ = digits[0];
    *p++ = '.';
    if (end - digits == 1)
      *p++ = '0';
    for (const char *d = digits + 1; d < end; d++)
      *p++ = *d;
    if (exponent) {
      *p++ = 'e';
      if (exponent > 0)
        *p++ = '+';
      p = std::to_chars(p, form + float_form_max - 1, exponent).ptr;
    }
    *p = 0;
    return static_cast<Uw>(p - form);
  }
  return 0;
}

// The shortest digits that read back as the same value of the type,
// one before the point and at least one after it, and the exponent
// when it is not 0: 1.2345e+3, 1.0e-1, 3.0.
template <class T>
Uw float_form_of (char *form, T x)
{
  if constexpr (std::is_same_v<T, F64>)
    if (Uw n = short_float_form(form, x))
      return n;
  const char *text;
  if (x == 0)
    text = "0.0";
  // No form reads these back; they get fixed texts.
  else if (std::isnan(x))
    text = "NaN";
  else if (std::isinf(x))
    text = x < 0 ? "-Infinity" : "Infinity";
  else {
    // d[.ddd]e(+|-)dd[d]
    char digits[48];
    char *end = std::to_chars(digits, digits + sizeof(digits), x,
                              std::chars_format::scientific).ptr;
    char *e = std::find(digits, end, 'e');
    char *p = form;
    const char *m = digits;
    if (*m == '-')
      *p++ = *m++;
    *p++ = *m++;
    *p++ = '.';
    if (m < e && *m == '.')
      m++;
    if (m == e)
      *p++ = '0';
    while (m < e)
      *p++ = *m++;
    int n = 0;
    std::from_chars(e + 1 + (e[1] == '+'), end, n);
    if (n) {
      *p++ = 'e';
      if (n > 0)
        *p++ = '+';
      p = std::to_chars(p, form + float_form_max - 1, n).ptr;
    }
    *p = 0;
    return static_cast<Uw>(p - form);
  }
  Uw n = strlen(text);
  memcpy(form, text, n + 1);
  return n;
}

} // namespace

Uw float_form (char *form, F32 x)
{
  return float_form_of(form, x);
}

Uw float_form (char *form, F64 x)
{
  return float_form_of(form, x);
}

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
  return inspect_float<F32>(s, "(F32) ", x);
}

Sw inspect_f64 (Sink &s, F64 x)
{
  return inspect_float<F64>(s, "(F64) ", x);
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
