// The fixed-width integer types S8 ... Sw and U8 ... Uw: text, casts,
// copies, random values and square roots.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <type_traits>
#include "libtyx/buf/buf.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/f64.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/number/number_hooks.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/value_internal.h"

namespace {

// What tells one member of the family from another. Sw and Uw share
// their C types with S64 and U64, so the members are told apart by
// these records, not by their value types.
#define MEMBER(Name, t, Type, Wide, Prefix)                             \
  struct M_ ## Name {                                                   \
    using T = Type;                                                     \
    using I = Wide;  /* intermediate of the float rule */              \
    static constexpr const Sym *own = &g_sym_ ## Name;                  \
    static constexpr const char *own_name = #Name;                      \
    [[maybe_unused]] static constexpr const char *parse_failure =       \
      #t "_init_str: buf_parse_" #t;                                    \
    static constexpr const char *cast_prefix = Prefix;                  \
    [[maybe_unused]] static constexpr const char *stacktrace =          \
      #t "_cast: stacktrace:";                                          \
    static T from_integer (const Integer *a) { return integer_to_ ## t(a); } \
    static T from_ratio (const Ratio *r) { return ratio_to_ ## t(r); }  \
    static Sw parse (Buf *buf, T *dest)                                 \
    { return number_parse(number_hooks().parse_ ## t, buf, dest); }     \
  };

// The fourth column is the type a float passes through before the final wrap: 32 bits for members
// up to that width, 64 for the others, with the member's own signedness.
MEMBER(S8,  s8,  S8,  S32, "s8_cast: cannot cast ")
MEMBER(S16, s16, S16, S32, "s16_cast: cannot cast ")
MEMBER(S32, s32, S32, S32, "s32_cast: cannot cast ")
MEMBER(S64, s64, S64, S64, "s64_cast: cannot cast ")
MEMBER(Sw,  sw,  Sw,  S64, "sw_cast: cannot cast ")
MEMBER(U8,  u8,  U8,  U32, "u8_init_cast: cannot cast ")
MEMBER(U16, u16, U16, U32, "u16_init_cast: cannot cast ")
MEMBER(U32, u32, U32, U32, "u32_init_cast: cannot cast ")
MEMBER(U64, u64, U64, U64, "u64_init_cast: cannot cast ")
MEMBER(Uw,  uw,  Uw,  U64, "uw_init_cast: cannot cast ")

#undef MEMBER

// Truncated toward zero into I, saturating at I's bounds, NaN giving
// 0; done by hand since the machine's conversion differs between
// platforms and is undefined out of range.
template <typename I>
I float_to_wide (F64 f)
{
  // Comparisons with NaN are false, so without this test a NaN would reach the cast at the end,
  // which is undefined for it.
  if (std::isnan(f))
    return 0;
  F64 t = std::trunc(f);
  // 2^31, 2^32, 2^63 or 2^64: each exact as a double.
  constexpr F64 above = static_cast<F64>(std::numeric_limits<I>::max()) +
    (sizeof(I) < 8 ? 1.0 : 0.0);
  constexpr F64 lowest = static_cast<F64>(std::numeric_limits<I>::min());
  // above is one past the maximum, hence >= here but < for the lower bound, which is itself a
  // valid value.
  if (t >= above)
    return std::numeric_limits<I>::max();
  if (t < lowest)
    return std::numeric_limits<I>::min();
  return static_cast<I>(t);
}

// Integers wrap modulo 2^width (well defined since C++20).
template <class M, typename V>
typename M::T wrap (V v)
{
  // 300 becomes 44 as U8, and 200 becomes -56 as S8.
  return static_cast<typename M::T>(v);
}

// Saturates at the bounds of M::I, then wraps to the member's width. For S8, 300.7 becomes 300 and
// then 44, while 3e9 becomes 2147483647 and then -1. Negative floats give 0 for the unsigned
// members, because the lower bound of their wide type is 0.
template <class M>
typename M::T from_float (F64 f)
{
  return static_cast<typename M::T>(float_to_wide<typename M::I>(f));
}

template <class M>
void refuse (const Sym * const *type, const Tag *src)
{
  number_cast_refused(M::cast_prefix, src->type, type, M::own, M::own_name);
  // The hook is optional; without one the trace is a null list.
  const List *stacktrace = number_hooks().stacktrace ?
    number_hooks().stacktrace() : nullptr;
  if constexpr (std::is_signed_v<typename M::T>) {
    // The signed casts show the stack trace as a list.
    err_puts(M::stacktrace);
    // A borrowed view of the trace, so the Tag is not cleaned here; the const_cast only fits the
    // pointer to the field's type.
    Tag list = {};
    list.type = TAG_PLIST;
    list.data.plist = const_cast<List *>(stacktrace);
    err_inspect_tag(&list);
    err_write_1("\n");
  }
  else
    err_inspect_stacktrace(stacktrace);
}

template <class M>
typename M::T * init_str (typename M::T *dest, const Str *src)
{
  Buf buf;
  if (! buf_init_str_const(&buf, src))
    return nullptr;
  typename M::T tmp = 0;
  Sw r = M::parse(&buf, &tmp);
  // Done before r is examined, so that both outcomes release the buffer.
  buf_clean(&buf);
  // Zero counts as failure as well as a negative result. dest is then left unchanged, and only the
  // signed members print a message.
  if (r <= 0) {
    if constexpr (std::is_signed_v<typename M::T>)
      err_puts(M::parse_failure);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

template <class M>
typename M::T * init_1 (typename M::T *dest, const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return init_str<M>(dest, &str);
}

// src->type picks the rule; type serves only the refusal message. Integers wrap but floats
// saturate at the wide type first, so into U16 an S32 of -1 gives 65535 and an F64 of -1.0 gives
// 0.
template <class M>
typename M::T * init_cast (typename M::T *dest, const Sym * const *type,
                           const Tag *src)
{
  typename M::T v;
  switch (src->type) {
  case TAG_VOID:      v = 0;                             break;
  // Any nonzero byte counts as true, so the result is 0 or 1.
  case TAG_BOOL:      v = src->data.u8 ? 1 : 0;          break;
  case TAG_CHARACTER: v = wrap<M>(src->data.character);  break;
  case TAG_SW:        v = wrap<M>(src->data.sw);         break;
  case TAG_S64:       v = wrap<M>(src->data.s64);        break;
  case TAG_S32:       v = wrap<M>(src->data.s32);        break;
  case TAG_S16:       v = wrap<M>(src->data.s16);        break;
  case TAG_S8:        v = wrap<M>(src->data.s8);         break;
  case TAG_U8:        v = wrap<M>(src->data.u8);         break;
  case TAG_U16:       v = wrap<M>(src->data.u16);        break;
  case TAG_U32:       v = wrap<M>(src->data.u32);        break;
  case TAG_U64:       v = wrap<M>(src->data.u64);        break;
  case TAG_UW:        v = wrap<M>(src->data.uw);         break;
  case TAG_F32:       v = from_float<M>(src->data.f32);  break;
  case TAG_F64:       v = from_float<M>(src->data.f64);  break;
  case TAG_INTEGER:   v = M::from_integer(&src->data.integer); break;
  case TAG_RATIO:     v = M::from_ratio(&src->data.ratio);     break;
  case TAG_STR:       return init_str<M>(dest, &src->data.str);
  default:
    refuse<M>(type, src);
    return nullptr;
  }
  *dest = v;
  return dest;
}

// Fills every byte, so the whole range of the type is equally likely, negative values included for
// signed members.
template <class M>
typename M::T * random (typename M::T *dest)
{
  arc4random_buf(dest, sizeof(typename M::T));
  return dest;
}

template <class M>
typename M::T * random_uniform (typename M::T *dest, typename M::T max)
{
  // arc4random_uniform takes a 32-bit bound, so the 64-bit members scale a random F64 instead. A
  // max near 2^64 can round up to 2^64 as F64; float_to_wide then saturates where a plain cast
  // would be undefined.
  if constexpr (sizeof(typename M::T) <= 4)
    *dest = static_cast<typename M::T>(arc4random_uniform(max));
  else {
    F64 x;
    f64_random(&x);
    *dest = float_to_wide<U64>(x * static_cast<F64>(max));
  }
  return dest;
}

// Zero or more gives an F64 Tag; a negative value gives a Complex with real part 0 and the root of
// the magnitude as imaginary part. For -9 the magnitude is 9 and the result 0 + 3i.
template <class M>
Tag * square_root (typename M::T value, Tag *dest)
{
  using T = typename M::T;
  using U = std::make_unsigned_t<T>;
  if (std::is_unsigned_v<T> || value >= 0)
    return tag_init_inline(dest, TAG_F64, std::sqrt(static_cast<F64>(value)));
  // The magnitude, exact for the most negative value too.
  U magnitude = static_cast<U>(0u - static_cast<U>(value));
  Complex *c = complex_new();
  if (! c)
    return nullptr;
  // complex_new left a U8 zero in y, which owns no storage, so it can be overwritten without
  // cleaning. The Tag in dest then takes over the heap record.
  tag_init_inline(&c->y, TAG_F64, std::sqrt(static_cast<F64>(magnitude)));
  return tag_init_inline(dest, TAG_PCOMPLEX, c);
}

} // namespace

// M is named explicitly in each call because Sw and S64 share a value type, so the templates could
// not deduce which member is meant.
#define FIXED_WIDTH(t, M)                                               \
  M::T * t ## _init_1 (M::T *dest, const char *text)                    \
  { return init_1<M>(dest, text); }                                     \
  M::T * t ## _init_str (M::T *dest, const Str *src)                    \
  { return init_str<M>(dest, src); }                                    \
  M::T * t ## _init_cast (M::T *dest, const Sym * const *type,          \
                          const Tag *src)                               \
  { return init_cast<M>(dest, type, src); }                             \
  M::T * t ## _init_copy (M::T *dest, M::T value)                       \
  { *dest = value; return dest; }                                       \
  M::T * t ## _random (M::T *dest)                                      \
  { return random<M>(dest); }                                           \
  Tag * t ## _sqrt (M::T value, Tag *dest)                              \
  { return square_root<M>(value, dest); }

#define FIXED_WIDTH_UNSIGNED(t, M)                                      \
  M::T * t ## _random_uniform (M::T *dest, M::T max)                    \
  { return random_uniform<M>(dest, max); }

// A new member needs its MEMBER record above and a line here, plus one in the second group if it
// is unsigned.
FIXED_WIDTH(s8, M_S8)
FIXED_WIDTH(s16, M_S16)
FIXED_WIDTH(s32, M_S32)
FIXED_WIDTH(s64, M_S64)
FIXED_WIDTH(sw, M_Sw)
FIXED_WIDTH(u8, M_U8)
FIXED_WIDTH(u16, M_U16)
FIXED_WIDTH(u32, M_U32)
FIXED_WIDTH(u64, M_U64)
FIXED_WIDTH(uw, M_Uw)
FIXED_WIDTH_UNSIGNED(u8, M_U8)
FIXED_WIDTH_UNSIGNED(u16, M_U16)
FIXED_WIDTH_UNSIGNED(u32, M_U32)
FIXED_WIDTH_UNSIGNED(u64, M_U64)
FIXED_WIDTH_UNSIGNED(uw, M_Uw)
