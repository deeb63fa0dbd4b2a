// Number literals: floats, ratios, integers in four bases with an
// optional cast, complex numbers, and the digit readers.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_alphabet.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"

namespace {

// One ASCII digit of value below radix (16: either case): one byte, so
// that an overlong UTF-8 form of a digit is no digit.
Sw parse_ascii_digit (Buf *buf, unsigned radix, U8 *dest)
{
  U8 c;
  Sw r = buf_peek_u8(buf, &c);
  if (r <= 0)
    return r;
  unsigned v;
  if (c >= '0' && c <= '9')
    v = c - '0';
  else if (radix == 16 && c >= 'a' && c <= 'f')
    v = c - 'a' + 10;
  else if (radix == 16 && c >= 'A' && c <= 'F')
    v = c - 'A' + 10;
  else
    return 0;
  if (v >= radix)
    return 0;
  r = buf_ignore(buf, 1);
  if (r <= 0)
    return r;
  *dest = static_cast<U8>(v);
  return r;
}

// A digit run of one radix, each further digit optionally after one
// "_".
Sw parse_run (Buf *buf, unsigned radix, Integer *dest)
{
  ParseSave save(buf);
  U8 d;
  Sw r = parse_ascii_digit(buf, radix, &d);
  if (r <= 0)
    return r;
  Sw total = r;
  Integer v;
  if (mp_init_u64(&v, d) != MP_OKAY)
    return save.fail(-1);
  for (;;) {
    Sw u = parse_read_text(buf, "_");
    if (u < 0)
      break;
    total += u;
    r = parse_ascii_digit(buf, radix, &d);
    if (r <= 0)
      break;
    total += r;
    if (mp_mul_d(&v, radix, &v) != MP_OKAY ||
        mp_add_d(&v, d, &v) != MP_OKAY) {
      mp_clear(&v);
      return save.fail(-1);
    }
  }
  *dest = v;
  return total;
}

// "(", white space, a type name, white space, ")".
Sw parse_paren_type (Buf *buf, const Sym **dest)
{
  // A name that buf_parse_sym reads whole: at most its 1024 bytes.
  if (Sw fast = parse_paren_name_fast(buf, dest, 1025))
    return fast;
  ParseSave save(buf);
  Sw total = 0;
  Sw r = parse_read_text(buf, "(");
  if (r <= 0)
    return r;
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  const Sym *sym;
  if ((r = buf_parse_sym(buf, &sym)) <= 0)
    return save.fail(r);
  total += r;
  if ((r = parse_spaces(buf)) < 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, ")")) <= 0)
    return save.fail(r);
  *dest = sym;
  return total + r;
}

// The integer converted to the named type: the low-order bits for a
// fixed width, a copy for Integer.
bool integer_to_type (Integer *i, const Sym *type, Tag *dest)
{
  TagType code;
  if (! sym_to_tag_type(type, &code))
    return false;
  Tag tmp = {};
  tmp.type = code;
  switch (code) {
  case TAG_INTEGER: tmp.data.integer = *i; return (*dest = tmp), true;
  case TAG_SW:  tmp.data.sw = integer_to_sw(i);   break;
  case TAG_S64: tmp.data.s64 = integer_to_s64(i); break;
  case TAG_S32: tmp.data.s32 = integer_to_s32(i); break;
  case TAG_S16: tmp.data.s16 = integer_to_s16(i); break;
  case TAG_S8:  tmp.data.s8 = integer_to_s8(i);   break;
  case TAG_U8:  tmp.data.u8 = integer_to_u8(i);   break;
  case TAG_U16: tmp.data.u16 = integer_to_u16(i); break;
  case TAG_U32: tmp.data.u32 = integer_to_u32(i); break;
  case TAG_U64: tmp.data.u64 = integer_to_u64(i); break;
  case TAG_UW:  tmp.data.uw = integer_to_uw(i);   break;
  default:
    return false;
  }
  mp_clear(i);
  *dest = tmp;
  return true;
}

// The float literals' shared start: the cast keyword with its white
// space, the sign, and the first digit.
// The digits of a float literal, kept as text for one conversion to
// the nearest value of the type: accumulating a digit at a time in
// floating point rounds at each step and the errors add up. Past
// `max` significant digits only whether any further one is non-zero
// matters: it decides a value that the kept ones put exactly halfway
// between two.
struct FloatText {
  static constexpr Uw max = 800;
  // A written exponent beyond this gives an infinity or a zero anyway.
  static constexpr S64 exponent_max = 100000;
  char digits[max + 1];
  Uw count = 0;
  bool negative = false;
  bool sticky = false;
  // The power of ten of the last kept digit.
  S64 exponent = 0;
  void add (U8 d, bool fraction)
  {
    if (! count && ! d) {
      if (fraction)
        exponent--;
      return;
    }
    if (count < max) {
      digits[count++] = static_cast<char>('0' + d);
      if (fraction)
        exponent--;
      return;
    }
    if (d)
      sticky = true;
    if (! fraction)
      exponent++;
  }
  template <class T>
  T value () const
  {
    T v = 0;
    if (count) {
      char text[max + 32];
      Uw n = count;
      memcpy(text, digits, n);
      S64 e = exponent;
      if (sticky) {
        text[n++] = '1';
        e--;
      }
      bool large = static_cast<S64>(n) + e > 0;
      text[n++] = 'e';
      char *end = std::to_chars(text + n, text + sizeof(text), e).ptr;
      if (std::from_chars(text, end, v).ec == std::errc::result_out_of_range)
        // Too large or too small for the type: the side it is on.
        v = large ? std::numeric_limits<T>::infinity() : 0;
    }
    return negative ? -v : v;
  }
};

// A float literal up to its exponent: the keyword (the cast) and white
// space, "-", a digit run, ".", a digit run, and "e" with an optional
// sign and a digit run (both may be empty), into *text.
Sw parse_float_text (Buf *buf, const char *keyword, FloatText *text)
{
  Sw total = 0;
  Sw r = parse_read_text(buf, keyword);
  if (r < 0)
    return r;
  if (r > 0) {
    total += r;
    if ((r = parse_spaces(buf)) < 0)
      return r;
    total += r;
  }
  if ((r = parse_read_text(buf, "-")) < 0)
    return r;
  text->negative = r > 0;
  total += r;
  U8 d;
  if ((r = buf_parse_digit_dec(buf, &d)) <= 0)
    return r;
  total += r;
  text->add(d, false);
  while ((r = buf_parse_digit_dec(buf, &d)) > 0) {
    text->add(d, false);
    total += r;
  }
  if (r < 0)
    return r;
  // A literal without "." is no float.
  if ((r = parse_read_text(buf, ".")) <= 0)
    return r;
  total += r;
  while (buf_parse_digit_dec(buf, &d) > 0) {
    text->add(d, true);
    total++;
  }
  if ((r = parse_read_text(buf, "e")) > 0) {
    total += r;
    S64 sign = 1;
    if ((r = parse_read_text(buf, "-")) < 0)
      return r;
    if (r > 0)
      sign = -1;
    else if ((r = parse_read_text(buf, "+")) < 0)
      return r;
    total += r;
    S64 e = 0;
    while (buf_parse_digit_dec(buf, &d) > 0) {
      if (e < FloatText::exponent_max)
        e = e * 10 + d;
      total++;
    }
    text->exponent += sign * e;
  }
  return total;
}

} // namespace

Sw buf_parse_digit (Buf *buf, const Str *set, U8 *dest)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  Sw index = str_character_position(set, c);
  if (index < 0)
    return 0;
  if (index >= 256) {
    err_write_1("buf_parse_digit: digit overflow: ");
    err_inspect_sw_decimal(index);
    err_write_1("\n");
    return -1;
  }
  r = buf_read_character_utf8(buf, &c);
  if (r > 0)
    *dest = static_cast<U8>(index);
  return r;
}

Sw buf_parse_digit_bin (Buf *buf, U8 *dest) { return parse_ascii_digit(buf, 2, dest); }
Sw buf_parse_digit_oct (Buf *buf, U8 *dest) { return parse_ascii_digit(buf, 8, dest); }
Sw buf_parse_digit_dec (Buf *buf, U8 *dest) { return parse_ascii_digit(buf, 10, dest); }
Sw buf_parse_digit_hex (Buf *buf, U8 *dest) { return parse_ascii_digit(buf, 16, dest); }

Sw buf_parse_u64_hex (Buf *buf, U64 *dest)
{
  U8 d;
  Sw r = buf_parse_digit_hex(buf, &d);
  if (r <= 0)
    return r;
  U64 v = d;
  Sw total = r;
  while (buf_parse_digit_hex(buf, &d) > 0) {
    v = v * 16 + d;
    total++;
  }
  *dest = v;
  return total;
}

Sw buf_parse_u64_dec (Buf *buf, U64 *dest)
{
  ParseSave save(buf);
  U64 v = 0;
  Sw total = 0;
  U8 d;
  Sw r;
  while ((r = buf_parse_digit_dec(buf, &d)) > 0) {
    v = v * 10 + d;
    total += r;
  }
  if (r < 0 && ! total)
    return r;
  if (r < 0 && buf->rpos < buf->wpos)
    return save.fail(r);
  *dest = v;
  return total;
}

Sw buf_parse_integer_unsigned_bin (Buf *buf, Integer *dest) { return parse_run(buf, 2, dest); }
Sw buf_parse_integer_unsigned_oct (Buf *buf, Integer *dest) { return parse_run(buf, 8, dest); }
Sw buf_parse_integer_unsigned_hex (Buf *buf, Integer *dest) { return parse_run(buf, 16, dest); }
Sw buf_parse_integer_unsigned_dec (Buf *buf, Integer *dest) { return parse_run(buf, 10, dest); }

Sw buf_parse_integer_decimal (Buf *buf, bool negative, Integer *dest)
{
  Integer v;
  Sw r = buf_parse_integer_unsigned_dec(buf, &v);
  if (r <= 0)
    return r;
  if (negative && mp_neg(&v, &v) != MP_OKAY) {
    mp_clear(&v);
    return -1;
  }
  *dest = v;
  return r;
}

Sw buf_parse_integer (Buf *buf, Integer *dest)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = parse_read_text(buf, "-");
  if (r < 0)
    return r;
  bool negative = r > 0;
  total += r;
  static const struct { const char *prefix; unsigned radix; } prefixes[] = {
    {"0b", 2}, {"0B", 2}, {"0o", 8}, {"0O", 8}, {"0x", 16}, {"0X", 16}
  };
  unsigned radix = 10;
  for (const auto &p : prefixes) {
    if ((r = parse_read_text(buf, p.prefix)) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      radix = p.radix;
      break;
    }
  }
  Integer v;
  if ((r = parse_run(buf, radix, &v)) <= 0)
    // A base prefix with no digit of its base is no integer, also at
    // the end of the input.
    return save.fail(radix != 10 && r < 0 && buf->rpos >= buf->wpos ? 0
                     : r);
  total += r;
  if (negative && mp_neg(&v, &v) != MP_OKAY) {
    mp_clear(&v);
    return save.fail(-1);
  }
  *dest = v;
  return total;
}

Sw buf_parse_ratio (Buf *buf, Ratio *dest)
{
  ParseSave save(buf);
  Ratio tmp;
  Sw total = buf_parse_integer(buf, &tmp.numerator);
  if (total <= 0)
    return total;
  Sw r = parse_read_text(buf, "/");
  if (r <= 0) {
    mp_clear(&tmp.numerator);
    return save.fail(r);
  }
  total += r;
  if ((r = buf_parse_integer(buf, &tmp.denominator)) <= 0) {
    mp_clear(&tmp.numerator);
    return save.fail(r);
  }
  total += r;
  if (! integer_is_positive(&tmp.denominator)) {
    ratio_clean(&tmp);
    return save.fail(-1);
  }
  *dest = tmp;
  return total;
}

Sw buf_parse_f64 (Buf *buf, F64 *dest)
{
  ParseSave save(buf);
  FloatText text;
  Sw total = parse_float_text(buf, "(F64)", &text);
  if (total <= 0)
    return save.fail(total);
  *dest = text.value<F64>();
  return total;
}

Sw buf_parse_f32 (Buf *buf, F32 *dest)
{
  ParseSave save(buf);
  FloatText text;
  Sw total = parse_float_text(buf, "(F32)", &text);
  if (total <= 0)
    return save.fail(total);
  Sw r;
  if ((r = parse_read_text(buf, "f")) < 0)
    return save.fail(r);
  total += r;
  Character c;
  if (buf_peek_character_utf8(buf, &c) > 0 && ! sym_character_is_reserved(c))
    return save.fail(0);
  *dest = text.value<F32>();
  return total;
}

Sw buf_parse_complex (Buf *buf, Complex *dest)
{
  ParseSave save(buf);
  Tag x = {};
  Tag y = {};
  Sw total = buf_parse_tag(buf, &x);
  if (total <= 0)
    return total;
  Sw r;
  if ((r = parse_spaces(buf)) <= 0 ||
      (total += r, (r = parse_read_text(buf, "+i")) <= 0) ||
      (total += r, (r = parse_spaces(buf)) <= 0) ||
      (total += r, (r = buf_parse_tag(buf, &y)) <= 0)) {
    tag_clean(&x);
    return save.fail(r);
  }
  dest->x = x;
  dest->y = y;
  return total + r;
}

Sw buf_parse_pcomplex (Buf *buf, Complex **dest)
{
  return parse_new(buf, dest, buf_parse_complex, complex_clean);
}

TYX_PARSE_TAG(f64, buf_parse_f64, f64, TAG_F64)
TYX_PARSE_TAG(f32, buf_parse_f32, f32, TAG_F32)
TYX_PARSE_TAG(ratio, buf_parse_ratio, ratio, TAG_RATIO)
TYX_PARSE_TAG(integer, buf_parse_integer, integer, TAG_INTEGER)
TYX_PARSE_TAG(complex, buf_parse_pcomplex, pcomplex, TAG_PCOMPLEX)

namespace {

constexpr Uw small_digits_max = 18;
// Digits per step of a big integer: a step multiplies by a power of
// ten that must fit in one digit of the integer.
constexpr Uw chunk_digits = MP_DIGIT_BIT >= 60 ? 18 : MP_DIGIT_BIT >= 30 ? 9 : 1;

constexpr U64 pow10_u64[] = {
  1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
  10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
  100000000000ull, 1000000000000ull, 10000000000000ull,
  100000000000000ull, 1000000000000000ull, 10000000000000000ull,
  100000000000000000ull, 1000000000000000000ull};

// Eight bytes at p as a word whose lowest byte is p[0].
inline U64 load_le_8 (const U8 *p)
{
  U64 w;
  memcpy(&w, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#endif
  return w;
}

// Whether every byte of w is a decimal digit: each byte's high nibble
// is 3, and adding 6 to it does not carry into that nibble.
inline bool word_all_digits (U64 w)
{
  constexpr U64 high = 0xF0F0F0F0F0F0F0F0ull;
  constexpr U64 threes = 0x3030303030303030ull;
  return (w & high) == threes &&
    ((w + 0x0606060606060606ull) & high) == threes;
}

// The value of eight digits loaded by load_le_8, the first the most
// significant: pairs of digits, then pairs of pairs, then the halves,
// each step one multiply-add per lane.
inline U64 word_digits_value (U64 w)
{
  w -= 0x3030303030303030ull;
  w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFull;
  w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFull;
  return (w * 10000 + (w >> 32)) & 0xFFFFFFFFull;
}

// The count of decimal digits from p, at most n, eight at a time.
inline Uw digit_run (const U8 *p, Uw n)
{
  Uw i = 0;
  while (i + 8 <= n && word_all_digits(load_le_8(p + i)))
    i += 8;
  while (i < n && static_cast<unsigned>(p[i] - '0') <= 9)
    i++;
  return i;
}

// The value of n <= 19 decimal digits at p.
inline U64 digits_value (const U8 *p, Uw n)
{
  U64 v = 0;
  Uw j = 0;
  for (; j + 8 <= n; j += 8)
    v = v * 100000000ull + word_digits_value(load_le_8(p + j));
  for (; j < n; j++)
    v = v * 10 + (p[j] - '0');
  return v;
}

// The value of a run of decimal digits as an integer, chunk_digits at
// a time; false when a step fails. With 60-bit digits and up to
// limbs_max of them the multiply-adds run on the stack and the integer
// is made once at its size.
constexpr Uw limbs_max = 32;

bool digits_to_integer (const U8 *p, Uw count, bool negative, Integer *dest)
{
  Uw head = count % chunk_digits;
  if (! head)
    head = chunk_digits;
  if (MP_DIGIT_BIT == 60 && count <= (limbs_max - 1) * 18) {
    U64 limb[limbs_max];
    Uw used = 0;
    for (Uw i = 0; i < count; ) {
      Uw n = i ? chunk_digits : head;
      U64 carry = digits_value(p + i, n);
      U64 scale = pow10_u64[n];
      // limb < 2^60 and scale <= 10^18 < 2^60: each carry stays below
      // 2^60.
      for (Uw k = 0; k < used; k++) {
        unsigned __int128 t =
          static_cast<unsigned __int128>(limb[k]) * scale + carry;
        limb[k] = static_cast<U64>(t) & MP_MASK;
        carry = static_cast<U64>(t >> MP_DIGIT_BIT);
      }
      if (carry)
        limb[used++] = carry;
      i += n;
    }
    if (mp_init_size(dest, static_cast<int>(used ? used : 1)) != MP_OKAY)
      return false;
    for (Uw k = 0; k < used; k++)
      dest->dp[k] = static_cast<mp_digit>(limb[k]);
    dest->used = static_cast<int>(used);
    dest->sign = negative && used ? MP_NEG : MP_ZPOS;
    return true;
  }
  if (mp_init(dest) != MP_OKAY)
    return false;
  for (Uw i = 0; i < count; ) {
    Uw n = i ? chunk_digits : head;
    U64 chunk = digits_value(p + i, n);
    U64 scale = pow10_u64[n];
    if ((i && mp_mul_d(dest, static_cast<mp_digit>(scale), dest) != MP_OKAY) ||
        mp_add_d(dest, static_cast<mp_digit>(chunk), dest) != MP_OKAY) {
      mp_clear(dest);
      return false;
    }
    i += n;
  }
  if (negative && mp_neg(dest, dest) != MP_OKAY) {
    mp_clear(dest);
    return false;
  }
  return true;
}

// Fast path: a plain decimal integer, already in the block, that no
// other number literal could continue ("." of a float, "/" of a
// ratio, "_" between digits, a base prefix after a lone 0), made the
// cell integer_reduce makes of it. Answers 0 for any other text, which
// the general readers take.
Sw parse_plain_integer (Buf *buf, Tag *dest)
{
  const U8 *p = buf->ptr + buf->rpos;
  Uw n = buf->wpos - buf->rpos;
  Uw i = 0;
  bool negative = n && p[0] == '-';
  if (negative)
    i++;
  Uw first = i;
  i += digit_run(p + i, n - i);
  Uw digits = i - first;
  // The end of the block is not the end of the input on a Buf that
  // refills: that case goes the general way.
  if (! digits || (i == n && buf->refill))
    return 0;
  if (i < n) {
    U8 next = p[i];
    if (next == '.' || next == '/' || next == '_')
      return 0;
    if (digits == 1 && p[first] == '0' &&
        (next == 'b' || next == 'B' || next == 'o' || next == 'O' ||
         next == 'x' || next == 'X'))
      return 0;
  }
  if (digits <= small_digits_max) {
    U64 v = digits_value(p + first, digits);
    parse_s64_tag(negative ? - static_cast<S64>(v) : static_cast<S64>(v),
                  dest);
  }
  else {
    Integer big;
    if (! digits_to_integer(p + first, digits, negative, &big))
      return 0;
    // Past 20 significant digits no fixed width holds the value:
    // the integer moves into the cell that integer_reduce would copy
    // it into.
    Uw significant = digits;
    for (Uw j = first; j < i - 1 && p[j] == '0'; j++)
      significant--;
    if (significant > 20) {
      memset(dest, 0, sizeof(Tag));
      dest->type = TAG_INTEGER;
      dest->data.integer = big;
    }
    else {
      Tag tmp;
      bool reduced = integer_reduce(&big, &tmp);
      mp_clear(&big);
      if (! reduced)
        return 0;
      *dest = tmp;
    }
  }
  buf->rpos += i;
  if (buf->line >= 0)
    buf->pretty.column += static_cast<Sw>(i);
  return static_cast<Sw>(i);
}

} // namespace

namespace {

// A cast integer written as a short plain decimal that its fixed-width
// type holds as written, read in place: what buf_parse_integer and
// integer_to_type would give, without a big integer. 0 for any other
// text (a sign, a base, a separator, a fraction, a value the type does
// not hold, the end of a block that refills), left to them.
Sw parse_small_typed (Buf *buf, const Sym *type, Tag *dest)
{
  if (buf->rpos >= buf->wpos || buf->wpos > buf->size)
    return 0;
  const U8 *p = buf->ptr + buf->rpos;
  Uw n = buf->wpos - buf->rpos;
  Uw digits = digit_run(p, n);
  if (! digits || digits > small_digits_max || (digits > 1 && p[0] == '0'))
    return 0;
  if (digits == n) {
    if (buf->refill)
      return 0;
  }
  else {
    U8 next = p[digits];
    if (next >= 0x80 || next == '.' || next == '/' || next == '_' ||
        g_parse_ascii.alphanum[next])
      return 0;
  }
  U64 v = digits_value(p, digits);
  Tag tmp = {};
  if (type == &g_sym_U8 && v <= UINT8_MAX) {
    tmp.type = TAG_U8;
    tmp.data.u8 = static_cast<U8>(v);
  }
  else if (type == &g_sym_U16 && v <= UINT16_MAX) {
    tmp.type = TAG_U16;
    tmp.data.u16 = static_cast<U16>(v);
  }
  else if (type == &g_sym_U32 && v <= UINT32_MAX) {
    tmp.type = TAG_U32;
    tmp.data.u32 = static_cast<U32>(v);
  }
  else if (type == &g_sym_U64) {
    tmp.type = TAG_U64;
    tmp.data.u64 = v;
  }
  else if (type == &g_sym_Uw) {
    tmp.type = TAG_UW;
    tmp.data.uw = static_cast<Uw>(v);
  }
  else if (type == &g_sym_S64) {
    tmp.type = TAG_S64;
    tmp.data.s64 = static_cast<S64>(v);
  }
  else if (type == &g_sym_Sw) {
    tmp.type = TAG_SW;
    tmp.data.sw = static_cast<Sw>(v);
  }
  else if (type == &g_sym_S32 && v <= INT32_MAX) {
    tmp.type = TAG_S32;
    tmp.data.s32 = static_cast<S32>(v);
  }
  else if (type == &g_sym_S16 && v <= INT16_MAX) {
    tmp.type = TAG_S16;
    tmp.data.s16 = static_cast<S16>(v);
  }
  else if (type == &g_sym_S8 && v <= INT8_MAX) {
    tmp.type = TAG_S8;
    tmp.data.s8 = static_cast<S8>(v);
  }
  else
    return 0;
  *dest = tmp;
  buf->rpos += digits;
  if (buf->line >= 0)
    buf->pretty.column += static_cast<Sw>(digits);
  return static_cast<Sw>(digits);
}

} // namespace

Sw buf_parse_tag_number (Buf *buf, Tag *dest)
{
  Sw r = parse_plain_integer(buf, dest);
  if (r)
    return r;
  ParseSave save(buf);
  Sw total = 0;
  const Sym *type = nullptr;
  // A cast to an integer type starts no float and no ratio: their
  // readers are tried only when the text starts otherwise, and the
  // cast is then read as before.
  Sw cast = 0;
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] == '(') {
    Sw column = buf->pretty.column;
    cast = parse_paren_type(buf, &type);
    if (cast <= 0 || ! sym_type_is_integer(type)) {
      save.restore();
      buf->pretty.column = column;
      cast = 0;
      type = nullptr;
    }
  }
  if (! cast) {
    if ((r = buf_parse_tag_f64(buf, dest)) > 0 ||
        (r = buf_parse_tag_f32(buf, dest)) > 0 ||
        (r = buf_parse_tag_ratio(buf, dest)) > 0)
      return r;
    if ((r = parse_paren_type(buf, &type)) > 0) {
      if (! sym_type_is_integer(type))
        return save.fail(0);
      cast = r;
    }
  }
  if (cast) {
    total += cast;
    if ((r = parse_spaces(buf)) < 0)
      return save.fail(parse_no_match_at_end(buf, r));
    total += r;
    if ((r = parse_small_typed(buf, type, dest)) > 0)
      return total + r;
  }
  Integer i;
  if ((r = buf_parse_integer(buf, &i)) <= 0)
    return save.fail(type ? parse_no_match_at_end(buf, r) : r);
  total += r;
  if (type) {
    if (! integer_to_type(&i, type, dest)) {
      mp_clear(&i);
      return save.fail(-1);
    }
    return total;
  }
  Tag tmp;
  if (! integer_reduce(&i, &tmp)) {
    mp_clear(&i);
    return save.fail(-1);
  }
  mp_clear(&i);
  *dest = tmp;
  return total;
}
