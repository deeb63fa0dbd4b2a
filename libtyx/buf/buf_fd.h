/* tyx: Buf sources and sinks over POSIX file descriptors. */
#ifndef TYX_BUF_FD_H
#define TYX_BUF_FD_H

#include "libtyx/base/types.h"

/* Attaches a caller's descriptor to a Buf by installing callbacks such as refill or flush. Closing
   flushes, then frees only the attachment, so the caller still has to close the descriptor. */
TYX_EXTERN_C_BEGIN

TYX_API Buf * buf_fd_open_r (Buf *buf, S64 fd);
TYX_API Buf * buf_fd_open_w (Buf *buf, S64 fd);
TYX_API void  buf_fd_close (Buf *buf);

TYX_API Sw    buf_fd_open_r_refill (Buf *buf);
TYX_API Sw    buf_fd_open_r_seek (Buf *buf, Sw offset, U8 from);
TYX_API Uw *  buf_fd_open_r_tell (Buf *buf, Uw *dest);
TYX_API Sw    buf_fd_open_w_flush (Buf *buf);
TYX_API Sw    buf_fd_open_w_seek (Buf *buf, Sw offset, U8 from);
TYX_API Uw *  buf_fd_open_w_tell (Buf *buf, Uw *dest);

TYX_EXTERN_C_END

#endif
