/* tyx: the slot adaptor of Ptag, a cell that points at another cell
 * and never owns it. */
#ifndef TYX_PTAG_H
#define TYX_PTAG_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag ** ptag_init_copy (Tag **dest, Tag * const *src);
TYX_API Tag ** ptag_init_cast (Tag **dest, const Sym * const *type,
                               const Tag *src);
TYX_API void   ptag_clean (Tag **slot);

TYX_EXTERN_C_END

#endif
