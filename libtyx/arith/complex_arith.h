/* tyx: the arithmetic of Complex. */
#ifndef TYX_COMPLEX_ARITH_H
#define TYX_COMPLEX_ARITH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The parts combine through the generic operators (tag_arith.h), so they
 * keep their exact types: an integer quotient stays an integer. NULL
 * when an operation on the parts fails; it has reported. */
TYX_API Complex * complex_add (const Complex *a, const Complex *b,
                               Complex *dest);
TYX_API Complex * complex_sub (const Complex *a, const Complex *b,
                               Complex *dest);
TYX_API Complex * complex_mul (const Complex *a, const Complex *b,
                               Complex *dest);
TYX_API Complex * complex_div (const Complex *a, const Complex *b,
                               Complex *dest);
/* The modulus, of the type tag_sqrt gives for x * x + y * y. */
TYX_API Tag *     complex_norm (const Complex *c, Tag *dest);
/* The modulus as a float; NaN when it cannot be computed. */
TYX_API F32       complex_to_f32 (const Complex *c);
TYX_API F64       complex_to_f64 (const Complex *c);

/* The same, in a new record. */
TYX_API Complex * complex_new_add (const Complex *a, const Complex *b);
TYX_API Complex * complex_new_sub (const Complex *a, const Complex *b);
TYX_API Complex * complex_new_mul (const Complex *a, const Complex *b);
TYX_API Complex * complex_new_div (const Complex *a, const Complex *b);

TYX_EXTERN_C_END

#endif
