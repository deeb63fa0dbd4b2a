/* tyx: symbols read from a Buf. */
#ifndef TYX_SYM_READ_H
#define TYX_SYM_READ_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The symbol's name as a whole word only: 0, reading nothing, when a
 * character that a symbol may hold follows it. */
TYX_API Sw buf_read_sym (Buf *buf, const Sym *sym);

/* The rest of the Buf as an interned symbol. */
TYX_API Sw buf_read_to_sym (Buf *buf, const Sym **dest);

TYX_EXTERN_C_END

#endif
