/* tyx: the numbers' services that the operators, the order and the
 * hashing call, and the few that are not built yet, declared weak
 * until their sources land: complex arithmetic (which itself needs the
 * operators) and the raw-data hashing. Not exported. */
#ifndef TYX_TAG_OP_PENDING_H
#define TYX_TAG_OP_PENDING_H

#include "types.h"
#include "character.h"
#include "complex.h"
#include "fixed_width.h"
#include "integer.h"
#include "ratio.h"

#define W __attribute__((weak))

TYX_EXTERN_C_BEGIN

W Complex * complex_new_add (const Complex *a, const Complex *b);
W Complex * complex_new_sub (const Complex *a, const Complex *b);
W Complex * complex_new_mul (const Complex *a, const Complex *b);
W Complex * complex_new_div (const Complex *a, const Complex *b);
W F32       complex_to_f32 (const Complex *c);
W F64       complex_to_f64 (const Complex *c);

W bool data_hash_update (const Sym *type, Hash *hash, const void *data);

TYX_EXTERN_C_END

#undef W

#endif
