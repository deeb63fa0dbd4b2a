/* tyx: the slot adaptor of Buf, owned by its one holder. */
#ifndef TYX_PBUF_H
#define TYX_PBUF_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A Buf of the size a cell gives, cast to Uw. */
TYX_API Buf ** pbuf_init_alloc (Buf **dest, const Tag *size);
TYX_API void   pbuf_clean (Buf **slot);

TYX_EXTERN_C_END

#endif
