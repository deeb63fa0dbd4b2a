/* tyx: Bufs that read and write through a libtls context, so that
 * everything that parses from or prints to a Buf works over TLS. */
#ifndef TYX_TLS_BUF_H
#define TYX_TLS_BUF_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct tls;

/* A TLS Buf keeps this record in its user pointer; the context stays
 * its owner's. */
typedef struct tls_buf_holder {
  struct tls *ctx;
  void *reserved;
} TLSBufHolder;

TYX_API Buf * tls_buf_open_r (Buf *buf, struct tls *ctx);
TYX_API Buf * tls_buf_open_w (Buf *buf, struct tls *ctx);
/* Flushes, then detaches: the Buf stays its owner's. */
TYX_API void  tls_buf_close (Buf *buf);
/* Bytes added, 0 at the end of the stream, -1 on error. */
TYX_API Sw    tls_buf_open_r_refill (Buf *buf);
/* Sends what no save holds back; like every flush callback, answers
 * the room left behind the write position, or -1 on error. */
TYX_API Sw    tls_buf_open_w_flush (Buf *buf);

TYX_EXTERN_C_END

#endif
