/* tyx_socket: stream sockets over IPv4 and IPv6 and the socket
 * addresses they carry. A Socket is a descriptor in a signed 64-bit
 * cell, -1 once closed; the library keeps no state of its own. */
#ifndef TYX_SOCKET_H
#define TYX_SOCKET_H

#include <sys/socket.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

typedef S64 Socket;

TYX_API bool     libsocket_init (void);
TYX_API void     libsocket_clean (void);

/* Each fills the destination and returns it; on failure it writes one
 * line to the error Buf, returns NULL and leaves the destination as it
 * was. Host and service are resolved with all-zero hints: pass a
 * numeric host ("127.0.0.1") to listen on one address. */
TYX_API Socket * socket_init_listen (Socket *dest, const Str *host,
                                     const Str *service);
TYX_API Socket * socket_init_connect (Socket *dest, const Str *host,
                                      const Str *service);
TYX_API Socket * socket_init_accept (Socket *dest, const Socket *listening);
/* Closes the descriptor and stores -1. */
TYX_API void     socket_close (Socket *s);

/* Socket addresses in memory from alloc, freed by socket_addr_delete.
 * The port is given and taken in host order; only IPv4 and IPv6
 * addresses have one (-1 for any other family). */
TYX_API struct sockaddr * socket_addr_new (U32 length);
TYX_API struct sockaddr * socket_addr_new_copy (const struct sockaddr *addr,
                                                U32 length);
TYX_API void     socket_addr_delete (struct sockaddr *addr);
TYX_API Str *    socket_addr_to_str (Str *dest, const struct sockaddr *addr,
                                     U32 length);
TYX_API S32      socket_addr_port (const struct sockaddr *addr);
TYX_API S32      socket_addr_port_set (struct sockaddr *addr, U16 port);

TYX_EXTERN_C_END

#endif
