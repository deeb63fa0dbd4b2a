/* tyx: a line reader over a file opened by path and read with getc;
 * each refill appends at most one line. */
#ifndef TYX_BUF_GETC_H
#define TYX_BUF_GETC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Buf * buf_getc_open_r (Buf *buf, const Str *path);
TYX_API void  buf_getc_close (Buf *buf);

TYX_EXTERN_C_END

#endif
