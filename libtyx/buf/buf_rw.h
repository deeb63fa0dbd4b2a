/* tyx: BufRW, a read Buf and a write Buf over one descriptor. */
#ifndef TYX_BUF_RW_H
#define TYX_BUF_RW_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct buf_rw {
  Buf *r;
  Buf *w;
};

TYX_API BufRW * buf_rw_init_alloc (BufRW *rw, Uw size);
TYX_API BufRW * buf_rw_fd_open (BufRW *rw, int fd);
TYX_API void    buf_rw_fd_close (BufRW *rw);
TYX_API void    buf_rw_clean (BufRW *rw);

TYX_EXTERN_C_END

#endif
