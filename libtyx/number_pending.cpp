/*
 * Reads integer, ratio and fixed-width literals from the unread bytes of a Buf and writes short
 * texts to the error Buf. The readers work on the bytes in place and move rpos only once a whole
 * literal is accepted, so an answer of 0 or below leaves both the position and the destination as
 * they were. Integers and ratios share one loop that builds a big integer digit by digit. Fixed
 * widths have their own loop, which checks the range before every step.
 */
#include <cinttypes>
#include <cstdarg>
#include <limits>
#include <cstdio>
#include <type_traits>
#include "io.h"
#include "number_pending.h"

namespace {

// Value of a digit character in bases up to 16, 16 for anything else.
unsigned digit_value (U8 c)
{
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 16;
}

// The 0 for other letters lets read_integer use the answer as a truth value as well as a base.
unsigned radix_of (U8 c)
{
  switch (c) {
  case 'b': case 'B': return 2;
  case 'o': case 'O': return 8;
  case 'x': case 'X': return 16;
  default:            return 0;
  }
}

// Reads an integer literal from p[0..n) into dest (initialised on a
// positive answer).
Sw read_integer (const U8 *p, Uw n, Integer *dest)
{
  Uw i = 0;
  bool negative = false;
  if (i < n && p[i] == '-') {
    negative = true;
    i++;
  }
  unsigned radix = 10;
  // A prefix counts only when a digit of its base follows: "0x1F" is read in base 16, while "0xg"
  // stays decimal and gives 0 with one byte read.
  if (i + 2 < n && p[i] == '0' && radix_of(p[i + 1]) &&
      digit_value(p[i + 2]) < radix_of(p[i + 1])) {
    radix = radix_of(p[i + 1]);
    i += 2;
  }
  Integer tmp;
  // From here on tmp owns storage, so each early return below has to clear it.
  if (mp_init(&tmp) != MP_OKAY)
    return -1;
  Uw digits = 0;
  while (i < n) {
    unsigned d = digit_value(p[i]);
    if (d >= radix) {
      // One underscore may stand between two decimal digits: "1_000" reads as 1000, but "1__0"
      // stops after the 1.
      if (radix == 10 && p[i] == '_' && digits && i + 1 < n &&
          digit_value(p[i + 1]) < 10) {
        i++;
        continue;
      }
      break;
    }
    if (mp_mul_d(&tmp, radix, &tmp) != MP_OKAY ||
        mp_add_d(&tmp, d, &tmp) != MP_OKAY) {
      mp_clear(&tmp);
      return -1;
    }
    digits++;
    i++;
  }
  // A lone "-" ends up here and is no literal.
  if (! digits) {
    mp_clear(&tmp);
    return 0;
  }
  if (negative && mp_neg(&tmp, &tmp) != MP_OKAY) {
    mp_clear(&tmp);
    return -1;
  }
  *dest = tmp;
  // The struct copy has handed the digit storage to dest, so tmp must not be cleared here.
  return static_cast<Sw>(i);
}

// The pointer leads into the Buf's own storage, and rpos is left for the caller to move.
const U8 * unread (const Buf *buf, Uw *n)
{
  *n = buf->wpos - buf->rpos;
  return buf->ptr + buf->rpos;
}

Sw write_decimal (const char *prefix, const char *format, ...)
  __attribute__((format(printf, 2, 3)));

Sw write_decimal (const char *prefix, const char *format, ...)
{
  // The longest 64-bit decimal takes 20 characters, sign included, so 32 bytes leave room for the
  // terminator.
  char text[32];
  va_list ap;
  va_start(ap, format);
  vsnprintf(text, sizeof(text), format, ap);
  va_end(ap);
  Sw a = err_write_1(prefix);
  if (a < 0)
    return a;
  Sw b = err_write_1(text);
  return b < 0 ? b : a + b;
}

} // namespace

Sw pending_buf_parse_integer (Buf *buf, Integer *dest)
{
  Uw n;
  const U8 *p = unread(buf, &n);
  Sw r = read_integer(p, n, dest);
  if (r > 0)
    buf->rpos += r;
  return r;
}

Sw pending_buf_parse_ratio (Buf *buf, Ratio *dest)
{
  Uw n;
  const U8 *p = unread(buf, &n);
  Ratio tmp;
  Sw a = read_integer(p, n, &tmp.numerator);
  if (a <= 0)
    return a;
  // A plain integer is not a ratio: the numerator is released and 0 returned, with the bytes still
  // unread for another reader.
  if (static_cast<Uw>(a) >= n || p[a] != '/') {
    mp_clear(&tmp.numerator);
    return 0;
  }
  Sw b = read_integer(p + a + 1, n - a - 1, &tmp.denominator);
  if (b <= 0) {
    mp_clear(&tmp.numerator);
    return b;
  }
  // The denominator must be positive, so "1/0" and "1/-2" are errors rather than a missing
  // literal. The parts are not reduced: "2/4" stays 2 over 4.
  if (mp_isneg(&tmp.denominator) || mp_iszero(&tmp.denominator)) {
    mp_clear(&tmp.numerator);
    mp_clear(&tmp.denominator);
    return -1;
  }
  *dest = tmp;
  buf->rpos += a + 1 + b;
  return a + 1 + b;
}

template <typename T>
Sw pending_buf_parse_fixed (Buf *buf, T *dest, const char *keyword)
{
  using U = std::make_unsigned_t<T>;
  Uw n;
  const U8 *p = unread(buf, &n);
  Uw i = 0;
  // Blanks are skipped only behind a keyword that was found.
  if (keyword) {
    Uw k = strlen(keyword);
    if (n >= k && ! memcmp(p, keyword, k)) {
      i = k;
      while (i < n && (p[i] == ' ' || p[i] == '\t' || p[i] == '\n' ||
                       p[i] == '\r'))
        i++;
    }
  }
  bool negative = false;
  if (keyword && i < n && p[i] == '-') {
    negative = true;
    i++;
  }
  unsigned radix = 10;
  // The prefix is passed before a digit is seen, so "0x" with no digit after it answers 0, unlike
  // in read_integer.
  if (i + 1 < n && p[i] == '0' &&
      (p[i + 1] == 'b' || p[i + 1] == 'o' || p[i + 1] == 'x')) {
    radix = radix_of(p[i + 1]);
    i += 2;
  }
  // The largest magnitude the literal may have.
  U limit = std::is_signed_v<T>
    ? static_cast<U>(static_cast<U>(std::numeric_limits<T>::max()) +
                     (negative ? 1 : 0))
    : std::numeric_limits<U>::max();
  // The magnitude gathers unsigned, so that 128 fits for an S8 before the sign turns it into -128.
  U u = 0;
  Uw digits = 0;
  int letter_case = 0;   // hexadecimal letters of one case only
  while (i < n) {
    unsigned d = digit_value(p[i]);
    if (d >= radix)
      break;
    // In "0xaB" reading stops before the B and gives 10.
    if (d >= 10) {
      int c = p[i] >= 'a' ? 1 : 2;
      if (letter_case && letter_case != c)
        break;
      letter_case = c;
    }
    // Testing before multiplying keeps u from wrapping. For S8 with u = 12 and d = 8, a limit of
    // 127 gives 119 / 10 = 11 and refuses 128; the negative limit of 128 gives 12 and accepts it.
    if (u > (limit - d) / radix)
      return -1;
    u = static_cast<U>(u * radix + d);
    digits++;
    i++;
  }
  if (! digits)
    return 0;
  *dest = static_cast<T>(negative ? static_cast<U>(0u - u) : u);
  buf->rpos += i;
  return static_cast<Sw>(i);
}

// The template's body is visible only here, so a type that callers need must be instantiated in
// this list.
template Sw pending_buf_parse_fixed<S8> (Buf *, S8 *, const char *);
template Sw pending_buf_parse_fixed<S16> (Buf *, S16 *, const char *);
template Sw pending_buf_parse_fixed<S32> (Buf *, S32 *, const char *);
template Sw pending_buf_parse_fixed<S64> (Buf *, S64 *, const char *);
template Sw pending_buf_parse_fixed<U8> (Buf *, U8 *, const char *);
template Sw pending_buf_parse_fixed<U16> (Buf *, U16 *, const char *);
template Sw pending_buf_parse_fixed<U32> (Buf *, U32 *, const char *);
template Sw pending_buf_parse_fixed<U64> (Buf *, U64 *, const char *);

Sw pending_err_inspect_psym (const Sym *sym)
{
  return err_write_str(sym);
}

Sw pending_err_inspect_uw (Uw value)
{
  return write_decimal("(Uw) ", "%" PRIu64, value);
}

Sw pending_err_inspect_sw (Sw value)
{
  return write_decimal("(Sw) ", "%" PRId64, value);
}

// Until the evaluator keeps a stack trace the list is always empty.
Sw pending_err_inspect_list (const List *list)
{
  return err_write_1(list ? "[...]" : "[]");
}

Sw pending_err_inspect_stacktrace (const List *list)
{
  return list ? err_write_1("Stacktrace:\n") : 0;
}

// Negative zero counts as zero and NaN does not. Types without a case answer false.
bool pending_tag_is_zero (const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:     return tag->data.f32 == 0.0f;
  case TAG_F64:     return tag->data.f64 == 0.0;
  case TAG_INTEGER: return mp_iszero(&tag->data.integer);
  case TAG_SW:      return tag->data.sw == 0;
  case TAG_S64:     return tag->data.s64 == 0;
  case TAG_S32:     return tag->data.s32 == 0;
  case TAG_S16:     return tag->data.s16 == 0;
  case TAG_S8:      return tag->data.s8 == 0;
  case TAG_U8:      return tag->data.u8 == 0;
  case TAG_U16:     return tag->data.u16 == 0;
  case TAG_U32:     return tag->data.u32 == 0;
  case TAG_U64:     return tag->data.u64 == 0;
  case TAG_UW:      return tag->data.uw == 0;
  default:          return false;
  }
}
