/* tyx: the arithmetic and bitwise operators over values of any two
 * types. Each reads its operands, writes its result into the caller's
 * cell and returns it; NULL after a report, the cell untouched. */
#ifndef TYX_TAG_ARITH_H
#define TYX_TAG_ARITH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * tag_add (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_sub (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_mul (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_div (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_mod (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_pow (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_band (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_bor (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_bxor (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_shift_left (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_shift_right (const Tag *a, const Tag *b, Tag *dest);

TYX_API Tag * tag_neg (const Tag *a, Tag *dest);
TYX_API Tag * tag_bnot (const Tag *a, Tag *dest);
TYX_API Tag * tag_sqrt (const Tag *a, Tag *dest);
/* The complex number a + i b. */
TYX_API Tag * tag_addi (const Tag *a, const Tag *b, Tag *dest);

TYX_EXTERN_C_END

#endif
