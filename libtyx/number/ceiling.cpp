// A / b with the magnitude of the quotient rounded up, in each fixed
// width.
#include "libtyx/number/abs_internal.h"
#include "libtyx/number/ceiling.h"
#include "libtyx/buf/io.h"

namespace {

// The magnitudes are divided exactly; the signed result is the true
// quotient's sign applied to the rounded-up magnitude, kept to the
// width.
template <typename T>
T ceiling_signed (T a, T b)
{
  using U = std::make_unsigned_t<T>;
  int s = sign_of(a) * sign_of(b);
  if (! s)
    return 0;
  U ua = magnitude(a);
  U ub = magnitude(b);
  U q = static_cast<U>(ua / ub + (ua % ub ? 1 : 0));
  return static_cast<T>(s > 0 ? q : static_cast<U>(0u - q));
}

template <typename T>
T ceiling_unsigned (const char *name, T a, T b)
{
  if (! b) {
    err_write_1(name);
    err_puts(": division by zero");
    return 0;
  }
  return static_cast<T>(a / b + (a % b ? 1 : 0));
}

} // namespace

S8  ceiling_s8 (S8 a, S8 b)    { return ceiling_signed(a, b); }
S16 ceiling_s16 (S16 a, S16 b) { return ceiling_signed(a, b); }
S32 ceiling_s32 (S32 a, S32 b) { return ceiling_signed(a, b); }
S64 ceiling_s64 (S64 a, S64 b) { return ceiling_signed(a, b); }
Sw  ceiling_sw (Sw a, Sw b)    { return ceiling_signed(a, b); }
U8  ceiling_u8 (U8 a, U8 b)    { return ceiling_unsigned("ceiling_u8", a, b); }
U16 ceiling_u16 (U16 a, U16 b) { return ceiling_unsigned("ceiling_u16", a, b); }
U32 ceiling_u32 (U32 a, U32 b) { return ceiling_unsigned("ceiling_u32", a, b); }
U64 ceiling_u64 (U64 a, U64 b) { return ceiling_unsigned("ceiling_u64", a, b); }
Uw  ceiling_uw (Uw a, Uw b)    { return ceiling_unsigned("ceiling_uw", a, b); }
