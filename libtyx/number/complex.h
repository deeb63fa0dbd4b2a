/* tyx: Complex, a pair of number Tags (real part x, imaginary part y).
 * A Tag of type Complex holds a heap record and copies it deep. */
#ifndef TYX_COMPLEX_H
#define TYX_COMPLEX_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Complex * complex_init (Complex *c);
TYX_API Complex * complex_init_s8 (Complex *c, S8 v);
TYX_API Complex * complex_init_s16 (Complex *c, S16 v);
TYX_API Complex * complex_init_s32 (Complex *c, S32 v);
TYX_API Complex * complex_init_s64 (Complex *c, S64 v);
TYX_API Complex * complex_init_sw (Complex *c, Sw v);
TYX_API Complex * complex_init_u8 (Complex *c, U8 v);
TYX_API Complex * complex_init_u16 (Complex *c, U16 v);
TYX_API Complex * complex_init_u32 (Complex *c, U32 v);
TYX_API Complex * complex_init_u64 (Complex *c, U64 v);
TYX_API Complex * complex_init_uw (Complex *c, Uw v);
TYX_API Complex * complex_init_f32 (Complex *c, F32 v);
TYX_API Complex * complex_init_f64 (Complex *c, F64 v);
TYX_API Complex * complex_init_integer (Complex *c, const Integer *i);
TYX_API Complex * complex_init_ratio (Complex *c, const Ratio *r);
TYX_API Complex * complex_init_copy (Complex *c, const Complex *src);
TYX_API Complex * complex_init_cast (Complex *c, const Sym * const *type,
                                     const Tag *src);
TYX_API void      complex_clean (Complex *c);

TYX_API Complex * complex_new (void);
TYX_API Complex * complex_new_cast (const Sym * const *type,
                                    const Tag *src);
TYX_API Complex * complex_new_copy (const Complex *src);
TYX_API Complex * complex_new_pow (const Complex *a, const Complex *b);
TYX_API Complex * complex_new_ref (Complex *c);
TYX_API void      complex_delete (Complex *c);

/* The slot of a Complex cell: always deep-copied. */
TYX_API Complex ** pcomplex_init (Complex **dest);
TYX_API Complex ** pcomplex_init_cast (Complex **dest,
                                       const Sym * const *type,
                                       const Tag *src);
TYX_API Complex ** pcomplex_init_copy (Complex **dest,
                                       Complex * const *src);
TYX_API void       pcomplex_clean (Complex **slot);

/* a^b in polar form, both parts F64; a zero base gives 0 for every
 * exponent. */
TYX_API Complex * complex_pow (const Complex *a, const Complex *b,
                               Complex *dest);
TYX_API bool      complex_is_zero (const Complex *c);

TYX_EXTERN_C_END

#endif
