// F64, double-precision floats.
#include "libtyx/number/f64.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/number_internal.h"
#include "libtyx/value/sym.h"

// Converts into tmp first, so a refused type leaves *dest unchanged; complex_pow relies on the
// null result to stop early.
F64 * f64_init_cast (F64 *dest, const Sym * const *type, const Tag *src)
{
  F64 tmp;
  if (! number_to_float(src, &tmp)) {
    number_cast_refused("f64_init_cast: cannot cast ", src->type, type,
                        &g_sym_F64, "F64");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

F64 * f64_init_copy (F64 *dest, F64 value)
{
  *dest = value;
  return dest;
}

// 53 random bits, the double's precision, over 2^53 - 1.
F64 * f64_random (F64 *dest)
{
  U64 u;
  // The mask below keeps 53 bits, which an F64 holds exactly; all ones equals the divisor and
  // gives 1.
  u64_random(&u);
  *dest = static_cast<F64>(u & 0x1FFFFFFFFFFFFFull) / 9007199254740991.0;
  return dest;
}
