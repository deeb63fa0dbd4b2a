/* tyx: services of the numbers and the tag operations that the
 * operators, the order and the hashing call, declared weak until their
 * own sources are merged in. Not exported. */
#ifndef TYX_TAG_OP_PENDING_H
#define TYX_TAG_OP_PENDING_H

#include "types.h"

#define W __attribute__((weak))

TYX_EXTERN_C_BEGIN

#define PENDING_FIXED(t, T)                                             \
  W Integer * integer_init_ ## t (Integer *a, T v);                     \
  W T integer_to_ ## t (const Integer *a);                              \
  W Ratio * ratio_init_ ## t (Ratio *r, T v);                           \
  W Complex * complex_init_ ## t (Complex *c, T v);                     \
  W Tag * t ## _sqrt (T value, Tag *dest);
PENDING_FIXED(s8, S8)
PENDING_FIXED(s16, S16)
PENDING_FIXED(s32, S32)
PENDING_FIXED(s64, S64)
PENDING_FIXED(sw, Sw)
PENDING_FIXED(u8, U8)
PENDING_FIXED(u16, U16)
PENDING_FIXED(u32, U32)
PENDING_FIXED(u64, U64)
PENDING_FIXED(uw, Uw)
#undef PENDING_FIXED

W void      integer_clean (Integer *a);
W F32       integer_to_f32 (const Integer *a);
W F64       integer_to_f64 (const Integer *a);
W Tag *     integer_reduce (const Integer *a, Tag *dest);
W Integer * integer_add (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_sub (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_mul (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_div (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_mod (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_band (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_bor (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_bxor (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_pow (const Integer *a, const Integer *b, Integer *d);
W Integer * integer_bnot (const Integer *a, Integer *dest);
W Integer * integer_neg (const Integer *a, Integer *dest);
W Integer * integer_lshift (const Integer *a, S32 n, Integer *dest);
W Tag *     integer_sqrt (const Integer *a, Tag *dest);

W Ratio * ratio_init_integer (Ratio *r, const Integer *i);
W Ratio * ratio_init_f32 (Ratio *r, F32 v);
W Ratio * ratio_init_f64 (Ratio *r, F64 v);
W void    ratio_clean (Ratio *r);
W Ratio * ratio_add (const Ratio *a, const Ratio *b, Ratio *dest);
W Ratio * ratio_sub (const Ratio *a, const Ratio *b, Ratio *dest);
W Ratio * ratio_mul (const Ratio *a, const Ratio *b, Ratio *dest);
W Ratio * ratio_div (const Ratio *a, const Ratio *b, Ratio *dest);
W Ratio * ratio_pow (const Ratio *a, const Ratio *b, Ratio *dest);
W Ratio * ratio_neg (const Ratio *a, Ratio *dest);
W Tag *   ratio_sqrt (const Ratio *a, Tag *dest);
W F32     ratio_to_f32 (const Ratio *r);

W Complex * complex_init_f32 (Complex *c, F32 v);
W Complex * complex_init_f64 (Complex *c, F64 v);
W Complex * complex_init_integer (Complex *c, const Integer *i);
W Complex * complex_init_ratio (Complex *c, const Ratio *r);
W Complex * complex_init_cast (Complex *c, const Sym * const *type,
                               const Tag *src);
W void      complex_clean (Complex *c);
W void      complex_delete (Complex *c);
W Complex * complex_new_add (const Complex *a, const Complex *b);
W Complex * complex_new_sub (const Complex *a, const Complex *b);
W Complex * complex_new_mul (const Complex *a, const Complex *b);
W Complex * complex_new_div (const Complex *a, const Complex *b);
W Complex * complex_new_pow (const Complex *a, const Complex *b);
W F32       complex_to_f32 (const Complex *c);
W F64       complex_to_f64 (const Complex *c);

W Character character_to_lower (Character c);

W Uw * uw_init_cast (Uw *dest, const Sym * const *type, const Tag *src);

TYX_EXTERN_C_END

#undef W

#endif
