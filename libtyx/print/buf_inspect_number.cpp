// Printers of big integers, ratios, complex numbers and floats.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "libtyx/base/alloc.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/text/str.h"

namespace {

// A big integer is converted to decimal 18 digits at a time: its
// digits are divided by 10^18 straight from their MP_DIGIT_BIT-bit
// form, each a 128-by-64-bit division (the remainder, below 10^18,
// shifted up by one digit and the next digit below it), and each
// remainder is written as 18 digits, leading zeros included.
constexpr U64 g_chunk = 1000000000000000000ull;
constexpr int g_chunk_digits = 18;
static_assert(MP_DIGIT_BIT < 64, "a digit and a remainder share a word");
// Integers of at most this many digits are converted on the stack.
constexpr int g_stack_digits = 32;

// (high * 2^64 + low) / g_chunk, with high < g_chunk so that the
// quotient fits; the remainder in *rest.
inline U64 divide_chunk (U64 high, U64 low, U64 *rest)
{
#if defined(__x86_64__)
  U64 q, r;
  __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(low), "d"(high), "r"(g_chunk));
  *rest = r;
  return q;
#else
  unsigned __int128 w = (static_cast<unsigned __int128>(high) << 64) | low;
  U64 q = static_cast<U64>(w / g_chunk);
  *rest = low - q * g_chunk;
  return q;
#endif
}

// One division by 10^18 of the count digits at from (highest last)
// into to, which may be from; answers the remainder. The quotient of
// each step, below 10^18 * 2^MP_DIGIT_BIT / 10^18, fits a digit.
template <class T>
inline U64 divide_digits (const T *from, U64 *to, int count)
{
  U64 rest = 0;
  for (int k = count - 1; k >= 0; k--)
    to[k] = divide_chunk(rest >> (64 - MP_DIGIT_BIT),
                         rest << MP_DIGIT_BIT | static_cast<U64>(from[k]),
                         &rest);
  return rest;
}

constexpr char g_pairs[] =
  "00010203040506070809101112131415161718192021222324252627282930313233"
  "34353637383940414243444546474849505152535455565758596061626364656667"
  "6869707172737475767778798081828384858687888990919293949596979899";

// The 8 digits of x < 10^8 at p, leading zeros included, worked out in
// the lanes of one word: the two halves of four digits, then the pairs
// of each, then the digits of each pair (multiplications by 10486 /
// 2^20 and 103 / 2^10 divide by 100 and 10 exactly in these ranges).
inline void put_8_digits (char *p, U64 x)
{
  U64 high = x / 10000;
  U64 halves = high | ((x - 10000 * high) << 32);
  U64 hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007Full;
  U64 pairs = hundreds | ((halves - 100 * hundreds) << 16);
  U64 tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
  U64 digits = tens | ((pairs - 10 * tens) << 8);
  digits += 0x3030303030303030ull;
  // The lowest lane holds the first digit.
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  digits = __builtin_bswap64(digits);
#endif
  memcpy(p, &digits, 8);
}

#if defined(__SSE2__)
// The 16 digits of a * 10^8 + b (a, b < 10^8) at p, as put_8_digits
// twice, in the 16 byte lanes of one vector: a in the low half. Each
// half is split in two of four digits (times 109951163 / 2^40, exact
// below 5 * 10^8), each of those in two pairs (times 5243 / 2^19,
// exact below 10^4), each pair in two digits (times 6554 / 2^16, exact
// below 100); the first of each split goes in the lower lane.
inline void put_16_digits (char *p, U64 a, U64 b)
{
  __m128i v = _mm_set_epi64x(static_cast<long long>(b),
                             static_cast<long long>(a));
  __m128i high = _mm_srli_epi64(_mm_mul_epu32(v, _mm_set1_epi32(109951163)),
                                40);
  __m128i low = _mm_sub_epi32(v, _mm_mul_epu32(high, _mm_set1_epi32(10000)));
  __m128i fours = _mm_or_si128(high, _mm_slli_epi64(low, 32));
  __m128i hundreds = _mm_srli_epi16(
    _mm_mulhi_epu16(fours, _mm_set1_epi32(5243)), 3);
  __m128i rest = _mm_sub_epi16(fours,
                               _mm_mullo_epi16(hundreds, _mm_set1_epi32(100)));
  __m128i pairs = _mm_or_si128(hundreds, _mm_slli_epi32(rest, 16));
  __m128i tens = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));
  __m128i units = _mm_sub_epi16(pairs,
                                _mm_mullo_epi16(tens, _mm_set1_epi16(10)));
  __m128i digits = _mm_or_si128(tens, _mm_slli_epi16(units, 8));
  digits = _mm_add_epi8(digits, _mm_set1_epi8('0'));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(p), digits);
}
#else
inline void put_16_digits (char *p, U64 a, U64 b)
{
  put_8_digits(p, a);
  put_8_digits(p + 8, b);
}
#endif

// The 18 digits of x < 10^18 ending just before end, leading zeros
// included; answers where they start.
inline char * put_chunk (U64 x, char *end)
{
  U64 high = x / 100000000;
  U64 low = x - 100000000 * high;
  U64 top = high / 100000000;
  put_16_digits(end - 16, high - 100000000 * top, low);
  memcpy(end - 18, g_pairs + 2 * top, 2);
  return end - g_chunk_digits;
}

// How many chunks of 18 digits an integer of `digits` digits may give
// below its highest digits: each takes log2(10^18) > 59 bits.
constexpr Uw chunks_room (int digits)
{
  return static_cast<Uw>(digits) * MP_DIGIT_BIT / 59 + 2;
}

// The decimal form of a nonzero |i|: its chunks of 18 digits, lowest
// first, and the digits above them (nonzero).
struct Decimal {
  U64 *chunk;
  int chunks;
  U64 top;

  // n: room for i->used digits, destroyed; chunk: chunks_room(i->used).
  Decimal (const Integer *i, U64 *n, U64 *c) : chunk(c), chunks(0)
  {
    int count = i->used;
    // A division by 10^18 < 2^60 loses at most one digit of 60 bits or
    // more, and may lose several smaller ones.
    auto trim = [&] {
      if constexpr (MP_DIGIT_BIT >= 60)
        count -= ! n[count - 1];
      else
        while (count && ! n[count - 1])
          count--;
    };
    auto more = [&] (U64 low) { return count > 1 || (count && low >= g_chunk); };
    if (! more(count ? static_cast<U64>(i->dp[0]) : 0)) {
      top = count ? static_cast<U64>(i->dp[0]) : 0;
      return;
    }
    chunk[chunks++] = divide_digits(i->dp, n, count);
    trim();
    while (more(n[0])) {
      chunk[chunks++] = divide_digits(n, n, count);
      trim();
    }
    top = count ? n[0] : 0;
    // A last quotient of 0: the last remainder holds the highest digits.
    if (! top)
      top = chunk[--chunks];
  }
  // The size of the text, "-" included when negative.
  Uw size (bool negative) const
  {
    return negative + decimal_digits(top) +
      static_cast<Uw>(chunks) * g_chunk_digits;
  }
  // The text of size(negative) bytes at d.
  void put (char *d, Uw size, bool negative) const
  {
    char *end = d + size;
    for (int k = 0; k < chunks; k++)
      end = put_chunk(chunk[k], end);
    end = format_decimal(top, end);
    if (negative)
      end[-1] = '-';
  }
};

// The decimal digits of a nonzero i, "-" first for a negative value.
template <class S>
Sw inspect_integer_decimal (S &s, const Integer *i)
{
  U64 stack_n[g_stack_digits + chunks_room(g_stack_digits)];
  U64 *n = stack_n;
  if (i->used > g_stack_digits) {
    n = static_cast<U64 *>(alloc((static_cast<Uw>(i->used) +
                                  chunks_room(i->used)) * sizeof(U64)));
    if (! n)
      return -1;
  }
  Decimal decimal(i, n, n + (i->used > g_stack_digits ? i->used
                             : g_stack_digits));
  bool negative = i->sign == MP_NEG;
  Uw size = decimal.size(negative);
  Sw r;
  if (s.reserve(size)) {
    if (U8 *d = s.at(); S::writes || d)
      decimal.put(reinterpret_cast<char *>(d), size, negative);
    s.advance(size);
    r = static_cast<Sw>(size);
  }
  else {
    char stack_text[(chunks_room(g_stack_digits) + 1) * g_chunk_digits + 2];
    char *text = size <= sizeof(stack_text) ? stack_text
      : static_cast<char *>(alloc(size));
    if (text) {
      decimal.put(text, size, negative);
      r = s.write_text(text, size);
      if (text != stack_text)
        free(text);
    }
    else
      r = -1;
  }
  if (n != stack_n)
    free(n);
  return r;
}

// The digits of |i| in radix 10 or 16 (lower case), "-" first for a
// negative value.
Sw inspect_integer_radix (Sink &s, const Integer *i, int radix)
{
  if (mp_iszero(i))
    return s.write_1("0");
  if (radix == 10)
    return inspect_integer_decimal(s, i);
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
template <class S, class T, Uw N>
Sw inspect_float (S &s, const char (&prefix)[N], T x)
{
  char text[float_form_max];
  Uw n = float_form(text, x);
  // Fast path: with room, the prefix and the text (ASCII without a
  // newline) as one block.
  if (s.reserve(N - 1 + n)) {
    s.put_ascii_between(prefix, text, n, "");
    return static_cast<Sw>(N - 1 + n);
  }
  Sw total = 0;
  Sw r;
  if ((r = s.write_1(prefix)) < 0)
    return r;
  total += r;
  if ((r = s.write_text(text, n)) <= 0)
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
    // Below 10^15: a signed conversion, one instruction.
    U64 m = static_cast<U64>(static_cast<S64>(scaled + 0.5));
    if (static_cast<F64>(m) / g_pow10[k] != a)
      continue;
    // At most 16 digits, formatted before 16 bytes of slack so that
    // the digits after the first move as one block of 16.
    char text[40];
    char *end = text + 24;
    char *digits = format_decimal(m, end);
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
    memcpy(p, digits + 1, 16);
    p += end - digits - 1;
    // The exponent is within 15 of 0 here.
    if (exponent) {
      *p++ = 'e';
      *p++ = exponent > 0 ? '+' : '-';
      int e = exponent > 0 ? exponent : -exponent;
      if (e >= 10) {
        *p++ = '1';
        e -= 10;
      }
      *p++ = static_cast<char>('0' + e);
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

namespace {

template <class S>
Sw inspect_integer_of (S &s, const Integer *i)
{
  Sw total = 0;
  // At 2^64 and beyond no fixed width holds the value: no cast is due.
  bool wide = (i->used - 1) * MP_DIGIT_BIT >= 64;
  if (! wide && integer_needs_cast(i)) {
    Sw r = s.write_1("(Integer) ");
    if (r <= 0)
      return r;
    total += r;
  }
  // As inspect_integer_radix in radix 10.
  add(&total, mp_iszero(i) ? s.write_1("0") : inspect_integer_decimal(s, i));
  return total;
}

} // namespace

Sw inspect_integer (Sink &s, const Integer *i)
{
  return inspect_integer_of(s, i);
}

__attribute__((noinline)) Sw inspect_integer (Out &s, const Integer *i)
{
  return inspect_integer_of(s, i);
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
  return inspect_float(s, "(F32) ", x);
}

Sw inspect_f64 (Sink &s, F64 x)
{
  return inspect_float(s, "(F64) ", x);
}

__attribute__((noinline)) Sw inspect_f32 (Out &s, F32 x)
{
  return inspect_float(s, "(F32) ", x);
}

__attribute__((noinline)) Sw inspect_f64 (Out &s, F64 x)
{
  return inspect_float(s, "(F64) ", x);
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
