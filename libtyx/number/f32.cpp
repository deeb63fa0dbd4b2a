// F32, single-precision floats.
#include "libtyx/number/f32.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/value/sym.h"

// The value is converted into tmp first, so a refused type leaves *dest unchanged; type serves
// only the refusal message.
F32 * f32_init_cast (F32 *dest, const Sym * const *type, const Tag *src)
{
  F32 tmp;
  if (! number_to_float(src, &tmp)) {
    number_cast_refused("f32_init_cast: cannot cast ", src->type, type,
                        &g_sym_F32, "F32");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

F32 * f32_init_copy (F32 *dest, F32 value)
{
  *dest = value;
  return dest;
}

F32 f32_clamp (F32 x, F32 min, F32 max)
{
  if (x < min)
    return min;
  if (x > max)
    return max;
  return x;
}

// 24 random bits, the float's precision, over 2^24 - 1.
F32 f32_random (void)
{
  U32 u;
  u32_random(&u);
  // The masked value fits an F32 without rounding; all ones is 16777215, the divisor itself, and
  // gives exactly 1.
  return static_cast<F32>(u & 0xFFFFFF) / 16777215.0f;
}
