/* tyx_socket: socket buffers, a connected stream socket with its
 * peer's address and a pair of 64 KiB Bufs reading from and writing to
 * it. Programs read requests from `buf_rw.r` and write answers to
 * `buf_rw.w`, refilling and flushing them themselves. */
#ifndef TYX_SOCKET_BUF_H
#define TYX_SOCKET_BUF_H

#include "libtyx/buf/buf_rw.h"
#include "libtyx/text/str.h"
#include "socket/socket.h"

TYX_EXTERN_C_BEGIN

#define SOCKET_BUF_SIZE 65536

/* The record, in the caller's memory. Programs hold it as the struct
 * type Socket.Buf of the module library (lib/tyx/0.1/socket/buf.tyx),
 * which lays the same members out at the same offsets, the two Bufs
 * of buf_rw as its last two members `r` and `w` (Ptr):
 *
 *   offset  member     C type              Socket.Buf member
 *        0  addr       struct sockaddr *   addr: Ptr
 *        8  addr_len   U32                 addr_len: U32
 *       16  addr_str   Str                 addr_str: Str
 *       40  sockfd     Socket              sockfd: S64
 *       48  buf_rw.r   Buf *               r: Ptr
 *       56  buf_rw.w   Buf *               w: Ptr
 *
 * The record owns addr (a copy of the peer's address, NULL when none),
 * addr_str (its numeric text, empty when it could not be made), both
 * Bufs and the descriptor. socket_buf_close and socket_buf_clean leave
 * every member zero and sockfd -1, so a record closed twice, or a
 * Socket.Buf struct released by the language after its close, frees
 * nothing twice. */
typedef struct socket_buf {
  struct sockaddr *addr;
  U32 addr_len;
  Str addr_str;
  Socket sockfd;
  BufRW buf_rw;
} SocketBuf;

/* Each fills the destination whole and returns it, or writes a line to
 * the error Buf and returns NULL with the destination untouched and
 * everything it made released (the debug build asserts instead).
 *
 * socket_buf_init takes over the descriptor only when it succeeds: on
 * failure the descriptor stays open and its caller's. The accept and
 * connect forms close the descriptor they made when they fail. */
TYX_API SocketBuf * socket_buf_init (SocketBuf *dest, Socket fd,
                                     const struct sockaddr *addr,
                                     U32 addr_len);
TYX_API SocketBuf * socket_buf_init_accept (SocketBuf *dest,
                                            const Socket *listening);
TYX_API SocketBuf * socket_buf_init_connect (SocketBuf *dest,
                                             const Str *host,
                                             const Str *service);
/* Flushes what the write Buf holds, closes the descriptor and releases
 * the rest. */
TYX_API void        socket_buf_close (SocketBuf *sb);
/* Releases the Bufs and the address; the descriptor is left open and
 * nothing is flushed, for a descriptor that another owner closes. */
TYX_API void        socket_buf_clean (SocketBuf *sb);

TYX_EXTERN_C_END

#endif
