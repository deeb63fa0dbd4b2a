/* tyx: Bool, and the truth value of any value. */
#ifndef TYX_BOOL_H
#define TYX_BOOL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Bool * bool_init_cast (Bool *dest, const Sym **type, const Tag *src);
TYX_API Bool * bool_init_copy (Bool *dest, const Bool *src);

TYX_EXTERN_C_END

#endif
