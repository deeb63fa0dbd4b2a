// TLS connections over socket buffers: connect or accept, handshake,
// and Bufs that read and write through the connection's context.
#include <cstring>
#include <tls.h>
#include <unistd.h>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_rw.h"
#include "socket/socket.h"
#include "tls/tls_buf.h"
#include "tls/tls_conn.h"
#include "tls/tls_internal.h"

namespace {

constexpr Uw g_buf_size = 65536;

bool handshake (struct tls *ctx, const char *prefix)
{
  int r;
  SigpipeBlock b;
  sigpipe_block(&b);
  do
    r = tls_handshake(ctx);
  while (r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT);
  sigpipe_restore(&b);
  if (r) {
    tls_report(prefix, tls_error(ctx));
    return false;
  }
  return true;
}

// The read Buf as a TLS reader and the write Buf as a TLS writer.
bool open_bufs (SocketBuf *sb, struct tls *ctx, const char *fn)
{
  const char *step = nullptr;
  if (! tls_buf_open_r(sb->buf_rw.r, ctx))
    step = ": tls_buf_open_r";
  else if (! tls_buf_open_w(sb->buf_rw.w, ctx))
    step = ": tls_buf_open_w";
  if (! step)
    return true;
  err_write_1(fn);
  err_puts(step);
  return false;
}

struct tls * holder_context (const Buf *buf)
{
  if (! buf || ! buf->user_ptr)
    return nullptr;
  return static_cast<const TLSBufHolder *>(buf->user_ptr)->ctx;
}

// A Buf of a connection that failed may not have reached TLS yet.
void close_tls_buf (Buf *buf)
{
  if (buf && buf->user_ptr)
    tls_buf_close(buf);
}

// Releases whatever a connection holds, in the order that lets the
// peer see a clean end: the last bytes, the TLS close, then the rest.
void finish (SocketBuf *sb, struct tls *ctx, bool owns_ctx)
{
  BufRW *rw = &sb->buf_rw;
  if (ctx) {
    if (rw->w)
      buf_flush(rw->w);
    SigpipeBlock b;
    sigpipe_block(&b);
    tls_close(ctx);
    sigpipe_restore(&b);
  }
  // Closed first, so that socket_buf_clean finds plain Bufs: it
  // detaches descriptors, and a TLS holder is not one.
  close_tls_buf(rw->r);
  close_tls_buf(rw->w);
  Socket fd = sb->sockfd;
  if (rw->r && rw->w)
    socket_buf_clean(sb);
  else {
    // Only a client that failed before its second Buf gets here, and
    // a client record holds no address.
    if (rw->r)
      buf_delete(rw->r);
    if (rw->w)
      buf_delete(rw->w);
  }
  if (fd >= 0)
    close(static_cast<int>(fd));
  if (owns_ctx && ctx)
    tls_free(ctx);
  memset(sb, 0, sizeof(*sb));
  sb->sockfd = -1;
}

// A connection that failed before the end: nothing was written, and
// nothing is sent.
void abandon (SocketBuf *sb, struct tls *owned)
{
  finish(sb, nullptr, false);
  if (owned)
    tls_free(owned);
}

} // namespace

TLSClient * tyx_tls_client_init_connect (TLSClient *dest, struct tls **ctx,
                                         const Str *host, const Str *port)
{
  TYX_ASSERT(dest && host && port);
  struct tls *t = tls_handle(ctx, "tyx_tls_client_init_connect",
                             "context");
  if (! t)
    return nullptr;
  TLSClient tmp;
  memset(&tmp, 0, sizeof(tmp));
  SocketBuf *sb = &tmp.socket_buf;
  if (! socket_init_connect(&sb->sockfd, host, port)) {
    err_puts("tyx_tls_client_init_connect: socket_init_connect");
    return nullptr;
  }
  if (tls_connect_socket(t, static_cast<int>(sb->sockfd), host->ptr)) {
    tls_report("tyx_tls_client_init_connect: tls_connect_socket: ",
               tls_error(t));
    abandon(sb, nullptr);
    return nullptr;
  }
  if (! (sb->buf_rw.r = buf_new_alloc(g_buf_size))) {
    err_puts("tyx_tls_client_init_connect: buf_new_alloc r");
    abandon(sb, nullptr);
    return nullptr;
  }
  if (! (sb->buf_rw.w = buf_new_alloc(g_buf_size))) {
    err_puts("tyx_tls_client_init_connect: buf_new_alloc w");
    abandon(sb, nullptr);
    return nullptr;
  }
  if (! handshake(t, "tyx_tls_client_init_connect: tls_handshake: ")) {
    abandon(sb, nullptr);
    return nullptr;
  }
  if (! open_bufs(sb, t, "tyx_tls_client_init_connect")) {
    abandon(sb, nullptr);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

void tyx_tls_client_clean (TLSClient *client)
{
  TYX_ASSERT(client);
  SocketBuf *sb = &client->socket_buf;
  // Never made, or already cleaned: nothing is held.
  if (! sb->buf_rw.r)
    return;
  finish(sb, holder_context(sb->buf_rw.r), false);
}

TLSServer * tyx_tls_server_init_accept (TLSServer *dest,
                                        const Socket *listening,
                                        struct tls **ctx)
{
  TYX_ASSERT(dest && listening);
  struct tls *t = tls_handle(ctx, "tyx_tls_server_init_accept", "context");
  if (! t)
    return nullptr;
  TLSServer tmp;
  memset(&tmp, 0, sizeof(tmp));
  SocketBuf *sb = &tmp.socket_buf;
  if (! socket_buf_init_accept(sb, listening)) {
    err_puts("tyx_tls_server_init_accept: socket_buf_init_accept");
    return nullptr;
  }
  // The plain Bufs become TLS Bufs: the descriptor reader and writer
  // are detached (nothing was written) and TLS is attached in their
  // place.
  buf_rw_fd_close(&sb->buf_rw);
  struct tls *conn = nullptr;
  if (tls_accept_socket(t, &conn, static_cast<int>(sb->sockfd))) {
    tls_report("tyx_tls_server_init_accept: tls_accept_socket: ",
               tls_error(t));
    abandon(sb, nullptr);
    return nullptr;
  }
  if (! open_bufs(sb, conn, "tyx_tls_server_init_accept")) {
    abandon(sb, conn);
    return nullptr;
  }
  if (! handshake(conn, "tyx_tls_server_init_accept: tls_handshake: ")) {
    abandon(sb, conn);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

void tyx_tls_server_clean (TLSServer *server)
{
  TYX_ASSERT(server);
  SocketBuf *sb = &server->socket_buf;
  if (! sb->buf_rw.r)
    return;
  finish(sb, holder_context(sb->buf_rw.w), true);
}
