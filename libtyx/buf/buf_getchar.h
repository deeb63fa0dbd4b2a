/* tyx: a line reader over a stream chosen by the caller. */
#ifndef TYX_BUF_GETCHAR_H
#define TYX_BUF_GETCHAR_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Reads the stream the caller stored in user_ptr before attaching. */
TYX_API Buf * buf_getchar_open_r (Buf *buf);
TYX_API void  buf_getchar_close (Buf *buf);

TYX_EXTERN_C_END

#endif
