/* tyx: the numbers' services that the operators, the order and the
 * hashing call, and the one that is not built yet, declared weak
 * until its source lands: the raw-data hashing. Not exported. */
#ifndef TYX_TAG_OP_PENDING_H
#define TYX_TAG_OP_PENDING_H

#include "libtyx/base/types.h"
#include "libtyx/text/character.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"

#define W __attribute__((weak))

TYX_EXTERN_C_BEGIN

W bool data_hash_update (const Sym *type, Hash *hash, const void *data);

TYX_EXTERN_C_END

#undef W

#endif
