// Printers of the fixed-width integers: the value printers with their
// cast prefix, and the digits in any base. One template per kind; the
// exported names are stamped out per width and base below.
#include <type_traits>
#include "libtyx/text/str_alphabet.h"
#include "libtyx//print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/value/cast_needed.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

namespace {

// Sw and Uw share their C types with S64 and U64: the members are told
// apart by these records.
#define MEMBER(Name, t, Type, UType)                                    \
  struct M_ ## Name {                                                   \
    using T = Type;                                                     \
    using U = UType;                                                    \
    static const Sym * own () { return &g_sym_ ## Name; }               \
    static bool needed (T x) { return cast_needed_ ## t(x); }           \
  };
MEMBER(S8,  s8,  S8,  U8)
MEMBER(S16, s16, S16, U16)
MEMBER(S32, s32, S32, U32)
MEMBER(S64, s64, S64, U64)
MEMBER(Sw,  sw,  Sw,  Uw)
MEMBER(U8,  u8,  U8,  U8)
MEMBER(U16, u16, U16, U16)
MEMBER(U32, u32, U32, U32)
MEMBER(U64, u64, U64, U64)
MEMBER(Uw,  uw,  Uw,  Uw)
#undef MEMBER

// The radix is the base's length in bytes; digits are looked up by
// character index. A base of fewer than two bytes counts one digit
// for zero and none otherwise (it cannot write any).
template <typename U>
U8 base_digits (const Str *base, U x)
{
  if (! x)
    return 1;
  U r = static_cast<U>(base->size);
  if (base->size < 2 || static_cast<Uw>(r) != base->size)
    return 0;
  U8 n = 0;
  while (x) {
    x /= r;
    n++;
  }
  return n;
}

// Fast path: decimal digits with room, formatted straight into the
// buffer once their count is known; false leaves the sink untouched
// for the general route.
template <class S>
inline bool put_decimal (S &s, U64 x, bool negative, Sw *written)
{
  Uw n = decimal_digits(x) + negative;
  if (! s.reserve(n))
    return false;
  if (U8 *d = s.at(); S::writes || d) {
    char *p = format_decimal(x, reinterpret_cast<char *>(d + n));
    if (negative)
      p[-1] = '-';
  }
  s.advance(n);
  *written = static_cast<Sw>(n);
  return true;
}

template <typename U>
Sw inspect_base (Sink &s, const Str *base, U x)
{
  Sw written;
  if (base == &g_tyx_base_decimal && put_decimal(s, x, false, &written))
    return written;
  Character c;
  if (! x) {
    if (str_character(base, 0, &c) <= 0)
      return -1;
    return s.write_character(c);
  }
  U8 n = base_digits(base, x);
  if (! n)
    return -1;
  U r = static_cast<U>(base->size);
  Character store[64];
  SinkSave save(s);
  U8 i = 0;
  while (x) {
    U d = x % r;
    x /= r;
    if (str_character(base, static_cast<Uw>(d), store + i) <= 0) {
      save.restore();
      return -1;
    }
    i++;
  }
  Sw total = 0;
  while (i) {
    Sw w = s.write_character(store[--i]);
    if (w < 0) {
      save.restore();
      return w;
    }
    total += w;
  }
  return total;
}

template <typename T>
bool is_negative (T x)
{
  if constexpr (std::is_signed_v<T>)
    return x < 0;
  else
    return false;
}

template <typename T>
std::make_unsigned_t<T> magnitude (T x)
{
  using U = std::make_unsigned_t<T>;
  return is_negative(x) ? static_cast<U>(0u - static_cast<U>(x))
    : static_cast<U>(x);
}

// Digits of a signed value: "-" and the magnitude.
template <typename T>
Sw inspect_signed_base (Sink &s, const Str *base, T x)
{
  Sw total = 0;
  if (base == &g_tyx_base_decimal &&
      put_decimal(s, magnitude(x), x < 0, &total))
    return total;
  if (x < 0 && ! add(&total, s.write_1("-")))
    return total;
  if (! add(&total, inspect_base(s, base, magnitude(x))))
    return total;
  return total;
}

// inspect_value's general route: the cast prefix when due, then the
// digits; out of line so that the fast path saves no registers for it.
template <class M>
__attribute__((noinline)) Sw inspect_value_slow (Sink &s, typename M::T x)
{
  Sw total = 0;
  // The thread-local is read only when a prefix may be due.
  if (M::needed(x) && g_buf_inspect_type != M::own()) {
    if (! add(&total, inspect_paren_sym(s, M::own())) ||
        ! add(&total, s.write_1(" ")))
      return total;
  }
  if constexpr (std::is_signed_v<typename M::T>)
    add(&total, inspect_signed_base(s, &g_tyx_base_decimal, x));
  else
    add(&total, inspect_base(s, &g_tyx_base_decimal, x));
  return total;
}

template <class M, class S>
inline Sw inspect_value (S &s, typename M::T x)
{
  // Fast path: no cast prefix, with room.
  Sw written;
  if (! M::needed(x) &&
      put_decimal(s, magnitude(x), is_negative(x), &written))
    return written;
  return s.general([=] (Sink &g) { return inspect_value_slow<M>(g, x); });
}

template <typename U>
Sw inspect_pad (Sink &s, const Str *base, U8 width, Character fill, U x)
{
  Sw total = 0;
  for (U8 c = base_digits(base, x); c < width; c++) {
    Sw r = s.write_character(fill);
    if (r <= 0)
      return r;
    total += r;
  }
  Sw r = inspect_base(s, base, x);
  if (r <= 0)
    return r;
  return total + r;
}

} // namespace

Sw inspect_sw_decimal (Sink &s, Sw x)
{
  return inspect_signed_base(s, &g_tyx_base_decimal, x);
}

Sw inspect_s32_decimal (Sink &s, S32 x)
{
  return inspect_signed_base(s, &g_tyx_base_decimal, x);
}

Sw inspect_s64_decimal (Sink &s, S64 x)
{
  return inspect_signed_base(s, &g_tyx_base_decimal, x);
}

Sw inspect_u8_hexadecimal_pad (Sink &s, U8 width, Character fill, U8 x)
{
  return inspect_pad(s, &g_tyx_base_hexadecimal, width, fill, x);
}

namespace {

template <class S>
inline Sw inspect_fixed_of (S &s, const Tag *tag)
{
  switch (tag->type) {
  case TAG_SW:  return inspect_value<M_Sw>(s, tag->data.sw);
  case TAG_S64: return inspect_value<M_S64>(s, tag->data.s64);
  case TAG_S32: return inspect_value<M_S32>(s, tag->data.s32);
  case TAG_S16: return inspect_value<M_S16>(s, tag->data.s16);
  case TAG_S8:  return inspect_value<M_S8>(s, tag->data.s8);
  case TAG_U8:  return inspect_value<M_U8>(s, tag->data.u8);
  case TAG_U16: return inspect_value<M_U16>(s, tag->data.u16);
  case TAG_U32: return inspect_value<M_U32>(s, tag->data.u32);
  case TAG_U64: return inspect_value<M_U64>(s, tag->data.u64);
  case TAG_UW:  return inspect_value<M_Uw>(s, tag->data.uw);
  default:      return -1;
  }
}

} // namespace

Sw inspect_fixed (Sink &s, const Tag *tag)
{
  return inspect_fixed_of(s, tag);
}

__attribute__((noinline)) Sw inspect_fixed (Out &s, const Tag *tag)
{
  return inspect_fixed_of(s, tag);
}

#define BASE(t, T, b, set, body)                                        \
  TYX_TWINS(buf_inspect_ ## t ## _ ## b, body(s, &set, x), T x)

#define SIGNED(Name, t)                                                 \
  TYX_TWINS(buf_inspect_ ## t, inspect_value<M_ ## Name>(s, x),         \
            M_ ## Name::T x)                                            \
  BASE(t, M_ ## Name::T, binary, g_tyx_base_binary, inspect_signed_base) \
  BASE(t, M_ ## Name::T, octal, g_tyx_base_octal, inspect_signed_base)  \
  BASE(t, M_ ## Name::T, decimal, g_tyx_base_decimal, inspect_signed_base) \
  BASE(t, M_ ## Name::T, hexadecimal, g_tyx_base_hexadecimal,           \
       inspect_signed_base)

#define UBASE(t, T, b, set)                                             \
  BASE(t, T, b, set, inspect_base)                                      \
  U8 buf_inspect_ ## t ## _ ## b ## _digits (T x)                       \
  { return base_digits(&set, x); }                                      \
  Sw buf_inspect_ ## t ## _ ## b ## _pad (Buf *buf, U8 width,           \
                                          Character fill, T x)          \
  { Sink s(buf); return inspect_pad(s, &set, width, fill, x); }

#define UNSIGNED(Name, t)                                               \
  TYX_TWINS(buf_inspect_ ## t, inspect_value<M_ ## Name>(s, x),         \
            M_ ## Name::T x)                                            \
  TYX_TWINS(buf_inspect_ ## t ## _base, inspect_base(s, base, x),       \
            const Str *base, M_ ## Name::T x)                           \
  U8 buf_inspect_ ## t ## _base_digits (const Str *base,                \
                                        M_ ## Name::T x)                \
  { return base_digits(base, x); }                                      \
  UBASE(t, M_ ## Name::T, binary, g_tyx_base_binary)                    \
  UBASE(t, M_ ## Name::T, octal, g_tyx_base_octal)                      \
  UBASE(t, M_ ## Name::T, decimal, g_tyx_base_decimal)                  \
  UBASE(t, M_ ## Name::T, hexadecimal, g_tyx_base_hexadecimal)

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
