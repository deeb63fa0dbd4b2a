/* tyx: TLS connections: a socket buffer whose two Bufs read and write
 * through libtls, made by connecting (client) or accepting (server). */
#ifndef TYX_TLS_CONN_H
#define TYX_TLS_CONN_H

#include "libtyx/base/types.h"
#include "socket/socket_buf.h"

TYX_EXTERN_C_BEGIN

struct tls;

/* Laid out as SocketBuf, the two Bufs being TLS Bufs; programs hold
 * them as the struct types TLS.Client and TLS.Server, whose members
 * are those of Socket.Buf. A client's context stays its caller's; a
 * server connection owns the context that accepting made for it. The
 * context is reached through the holders of the Bufs. */
typedef struct tls_client {
  SocketBuf socket_buf;
} TLSClient;

typedef struct tls_server {
  SocketBuf socket_buf;
} TLSServer;

/* Each fills the destination whole, connected and past the handshake,
 * and returns it; or writes a line to the error Buf, releases what it
 * made (no descriptor stays open) and returns NULL with the
 * destination untouched. */
TYX_API TLSClient * tyx_tls_client_init_connect (TLSClient *dest,
                                                 struct tls **ctx,
                                                 const Str *host,
                                                 const Str *port);
TYX_API TLSServer * tyx_tls_server_init_accept (TLSServer *dest,
                                                const Socket *listening,
                                                struct tls **ctx);

/* Flush, close the TLS session, release the Bufs, close the
 * descriptor; the server side also frees its context and the peer's
 * address. The record is left zero with sockfd -1, so a second clean
 * does nothing. */
TYX_API void        tyx_tls_client_clean (TLSClient *client);
TYX_API void        tyx_tls_server_clean (TLSServer *server);

TYX_EXTERN_C_END

#endif
