// Fixed-width integer literals read straight into their type: one
// template for the signed members, one for the unsigned ones, with
// every overflow caught before it happens.
#include <limits>
#include <type_traits>
#include "libtyx/text/str_alphabet.h"
#include "libtyx//read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/number/ceiling.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"

namespace {

// Turns the text of an integer literal into a value of one fixed-width type, either bare or stored
// in a Tag. A traits struct for each type feeds the shared templates: parse takes the optional
// keyword, sign and radix prefix, then parse_base gathers the digits, and the macros at the end
// publish both under plain names. Counts of bytes read pass back up, with 0 for no number and a
// negative value for an error. The digits are summed as an unsigned magnitude, and the sign is
// applied once they end.
#define MEMBER(Name, t, Type, Code, Keyword)                            \
  struct M_ ## Name {                                                   \
    using T = Type;                                                     \
    using U = std::make_unsigned_t<Type>;                               \
    static constexpr TagType code = Code;                               \
    [[maybe_unused]] static constexpr const char *keyword = Keyword;    \
    static constexpr const char *base_name = "buf_parse_" #t "_base: "; \
    static T ceiling (T a, T b) { return ceiling_ ## t(a, b); }         \
    static Sw inspect (T v) { return err_inspect_ ## t(v); }            \
    static T & field (Tag *tag) { return tag->data.t; }                 \
  };
// The keyword is an optional type prefix that parse reads for signed types alone, so the unsigned
// rows can hold nullptr.
MEMBER(S8,  s8,  S8,  TAG_S8,  "(S8)")
MEMBER(S16, s16, S16, TAG_S16, "(S16)")
MEMBER(S32, s32, S32, TAG_S32, "(S32)")
MEMBER(S64, s64, S64, TAG_S64, "(S64)")
MEMBER(Sw,  sw,  Sw,  TAG_SW,  "(Sw)")
MEMBER(U8,  u8,  U8,  TAG_U8,  nullptr)
MEMBER(U16, u16, U16, TAG_U16, nullptr)
MEMBER(U32, u32, U32, TAG_U32, nullptr)
MEMBER(U64, u64, U64, TAG_U64, nullptr)
MEMBER(Uw,  uw,  Uw,  TAG_UW,  nullptr)
#undef MEMBER

// The signed members end their messages with a line end, the unsigned
// ones do not.
template <class M>
void report_end ()
{
  if constexpr (std::is_signed_v<typename M::T>)
    err_write_1("\n");
}

template <class M>
void report (const char *what)
{
  err_write_1(M::base_name);
  err_write_1(what);
  report_end<M>();
}

// The radix is the number of characters in set. The sign must already have been consumed by the
// caller, who passes it as negative.
template <class M>
Sw parse_base (Buf *buf, const Str *set, bool negative, typename M::T *dest)
{
  using T = typename M::T;
  using U = typename M::U;
  constexpr bool is_signed = std::is_signed_v<T>;
  constexpr U max = static_cast<U>(std::numeric_limits<T>::max());
  ParseSave save(buf);
  Sw radix = str_length_utf8(set);
  // The radix must fit T, as it is cast to T for ceiling below; for S8 that allows 2 to 127.
  if (radix < 2 || static_cast<U64>(radix) > static_cast<U64>(max)) {
    err_write_1(M::base_name);
    err_write_1("invalid radix: ");
    err_inspect_sw(radix);
    report_end<M>();
    return -1;
  }
  U r = static_cast<U>(radix);
  U u = 0;
  Sw total = 0;
  for (;;) {
    U8 digit;
    Sw d = buf_parse_digit(buf, set, &digit);
    // With no digit at all, total is 0 and *dest is still set to 0, so callers must go by the
    // count. Negation is done in U because the lowest value has no positive twin in T: for S8, a
    // magnitude of 128 becomes -128.
    if (d <= 0) {
      *dest = static_cast<T>(negative ? static_cast<U>(0u - u) : u);
      return total;
    }
    total += d;
    if (digit >= r) {
      save.restore();
      err_write_1(M::base_name);
      err_write_1("digit greater than or equal to radix: ");
      err_inspect_u8_decimal(digit);
      report_end<M>();
      return -1;
    }
    bool overflow;
    // Checked before multiplying, so that the product cannot wrap unseen. Plain max / r would be
    // too strict for signed types: in radix 2 an S8 gives 127 / 2 = 63, yet -128 passes through 64
    // before its last digit. For U8 in radix 10 the bound is 25.
    if constexpr (is_signed)
      overflow = u > static_cast<U>(M::ceiling(static_cast<T>(max),
                                               static_cast<T>(r)));
    else
      overflow = u > max / r;
    if (overflow) {
      if constexpr (is_signed)
        report<M>("*: integer overflow");
      else {
        err_write_1(M::base_name);
        M::inspect(u);
        err_write_1(" * ");
        err_inspect_sw(radix);
        err_write_1(": integer overflow");
      }
      return save.fail(-1);
    }
    u = static_cast<U>(u * r);
    // A negative magnitude may be one larger than max. Reading "-128" as S8, 12 becomes 120 and
    // the limit is 128, so the final 8 just fits; for "128" the limit is 127, 120 exceeds 119 and
    // the literal is refused. Subtracting digit from limit cannot wrap, since digit < r <= max.
    U limit = static_cast<U>(max + (negative ? 1u : 0u));
    if (u > static_cast<U>(limit - digit)) {
      report<M>("+: integer overflow");
      return save.fail(-1);
    }
    u = static_cast<U>(u + digit);
  }
}

template <class M>
Sw parse (Buf *buf, typename M::T *dest)
{
  using T = typename M::T;
  // Taken before the keyword and sign, so a later failure covers these too and not just the
  // digits.
  ParseSave save(buf);
  Sw total = 0;
  Sw r;
  bool negative = false;
  if constexpr (std::is_signed_v<T>) {
    if ((r = parse_read_text(buf, M::keyword)) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      if ((r = parse_spaces(buf)) < 0)
        return save.fail(r);
      total += r;
    }
    if ((r = parse_read_text(buf, "-")) < 0)
      return save.fail(r);
    negative = r > 0;
    total += r;
  }
  static const struct { const char *prefix; const Str *set; } prefixes[] = {
    {"0b", &g_tyx_base_binary}, {"0o", &g_tyx_base_octal}
  };
  // Prefixes go before the decimal reading, which would otherwise take the leading 0 as a whole
  // number. A prefix without digits answers 0 and does not fall back to that 0.
  for (const auto &p : prefixes) {
    if ((r = parse_read_text(buf, p.prefix)) < 0)
      return save.fail(r);
    if (r > 0) {
      total += r;
      if ((r = parse_base<M>(buf, p.set, negative, dest)) <= 0)
        return save.fail(r);
      return total + r;
    }
  }
  if ((r = parse_read_text(buf, "0x")) < 0)
    return save.fail(r);
  if (r > 0) {
    total += r;
    // Digits of one case only: the longer reading wins.
    BufSave hex;
    buf_save_init(buf, &hex);
    T lower = 0;
    T upper = 0;
    Sw rl = parse_base<M>(buf, g_tyx_bases_hexadecimal, negative, &lower);
    // The second reading has to start at the same digit as the first. The save is cleaned before
    // rl is tested, so the early return leaves nothing open.
    buf_save_restore_rpos(buf, &hex);
    buf_save_clean(buf, &hex);
    if (rl < 0)
      return save.fail(rl);
    Sw ru = parse_base<M>(buf, g_tyx_bases_hexadecimal + 1, negative,
                          &upper);
    if (ru < 0)
      return save.fail(ru);
    // A bare "0x" is reported, yet answers 0 rather than a negative error.
    if (! rl && ! ru) {
      err_write_1(negative ? "invalid number: -0x" : "invalid number: 0x");
      if constexpr (std::is_signed_v<T>)
        err_write_1("\n");
      return save.fail(0);
    }
    // The buffer now stands where the second reading stopped. If the first took 3 digits and the
    // second 1, the remaining 2 are skipped to match the count returned.
    if (rl > ru) {
      buf_ignore(buf, static_cast<Uw>(rl - ru));
      *dest = lower;
      return total + rl;
    }
    *dest = upper;
    return total + ru;
  }
  if ((r = parse_base<M>(buf, &g_tyx_base_decimal, negative, dest)) <= 0)
    return save.fail(r);
  return total + r;
}

// Reads into a temporary, so *dest is untouched on failure. Both "no number" and an error come
// back as nullptr.
template <class M>
Tag * parse_tag (Buf *buf, Tag *dest)
{
  Tag tmp = {};
  tmp.type = M::code;
  if (parse<M>(buf, &M::field(&tmp)) <= 0)
    return nullptr;
  *dest = tmp;
  return dest;
}

template <class M>
Tag * parse_tag_base (Buf *buf, const Str *set, bool negative, Tag *dest)
{
  Tag tmp = {};
  tmp.type = M::code;
  if (parse_base<M>(buf, set, negative, &M::field(&tmp)) <= 0)
    return nullptr;
  *dest = tmp;
  return dest;
}

} // namespace

// The _base and _decimal forms expect digits straight away: keyword, sign and prefix are handled
// by the plain form.
#define SIGNED(Name, t)                                                 \
  Sw buf_parse_ ## t (Buf *buf, M_ ## Name::T *dest)                    \
  { return parse<M_ ## Name>(buf, dest); }                              \
  Sw buf_parse_ ## t ## _base (Buf *buf, const Str *set, bool negative, \
                               M_ ## Name::T *dest)                     \
  { return parse_base<M_ ## Name>(buf, set, negative, dest); }          \
  Sw buf_parse_ ## t ## _decimal (Buf *buf, bool negative,              \
                                  M_ ## Name::T *dest)                  \
  { return parse_base<M_ ## Name>(buf, &g_tyx_base_decimal, negative, dest); } \
  Tag * buf_parse_tag_ ## t (Buf *buf, Tag *dest)                       \
  { return parse_tag<M_ ## Name>(buf, dest); }                          \
  Tag * buf_parse_tag_ ## t ## _base (Buf *buf, const Str *set,         \
                                      bool negative, Tag *dest)         \
  { return parse_tag_base<M_ ## Name>(buf, set, negative, dest); }

// Without a negative parameter, these pass false. The _hexadecimal form tries one digit set,
// unlike the "0x" path in parse, which tries two.
#define UNSIGNED(Name, t)                                               \
  Sw buf_parse_ ## t (Buf *buf, M_ ## Name::T *dest)                    \
  { return parse<M_ ## Name>(buf, dest); }                              \
  Sw buf_parse_ ## t ## _base (Buf *buf, const Str *set,                \
                               M_ ## Name::T *dest)                     \
  { return parse_base<M_ ## Name>(buf, set, false, dest); }             \
  Sw buf_parse_ ## t ## _decimal (Buf *buf, M_ ## Name::T *dest)        \
  { return parse_base<M_ ## Name>(buf, &g_tyx_base_decimal, false, dest); } \
  Sw buf_parse_ ## t ## _hexadecimal (Buf *buf, M_ ## Name::T *dest)    \
  { return parse_base<M_ ## Name>(buf, &g_tyx_base_hexadecimal, false, dest); } \
  Tag * buf_parse_tag_ ## t (Buf *buf, Tag *dest)                       \
  { return parse_tag<M_ ## Name>(buf, dest); }                          \
  Tag * buf_parse_tag_ ## t ## _base (Buf *buf, const Str *set,         \
                                      Tag *dest)                        \
  { return parse_tag_base<M_ ## Name>(buf, set, false, dest); }

// A new type needs a line here as well as a MEMBER row.
SIGNED(S8, s8)
SIGNED(S16, s16)
SIGNED(S32, s32)
SIGNED(S64, s64)
SIGNED(Sw, sw)
UNSIGNED(U8, u8)
UNSIGNED(U16, u16)
UNSIGNED(U32, u32)
UNSIGNED(U64, u64)
UNSIGNED(Uw, uw)
