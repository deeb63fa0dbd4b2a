// Socket buffers: a connected socket, its peer's address and the two
// Bufs over it. Every failure path releases what it made, and a
// descriptor has one owner at a time, so none is closed twice.
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <unistd.h>
#include "libtyx/tyx.h"
#include "socket/socket_buf.h"
#include "socket/socket_internal.h"

namespace {

// The debug build stops at each failure; the release build reports
// it and returns NULL.
SocketBuf * failed ()
{
  TYX_ASSERT(! "socket buffer failed");
  return nullptr;
}

// Ends the record, and with it the descriptor when close_fd says the
// record owns it; every member is left zero and sockfd -1.
void release (SocketBuf *sb, bool close_fd)
{
  if (sb->buf_rw.r) {
    // Without its flush callback the write Buf detaches sending
    // nothing: what it holds is not for a descriptor it does not own.
    if (! close_fd)
      sb->buf_rw.w->flush = nullptr;
    buf_rw_fd_close(&sb->buf_rw);
    buf_rw_clean(&sb->buf_rw);
  }
  if (close_fd && sb->sockfd >= 0)
    close(static_cast<int>(sb->sockfd));
  socket_addr_delete(sb->addr);
  str_clean(&sb->addr_str);
  memset(sb, 0, sizeof(*sb));
  sb->sockfd = -1;
}

} // namespace

SocketBuf * socket_buf_init (SocketBuf *dest, Socket fd,
                             const sockaddr *addr, U32 addr_len)
{
  TYX_ASSERT(dest && addr && fd >= 0 && addr_len);
  SocketBuf tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! buf_rw_init_alloc(&tmp.buf_rw, SOCKET_BUF_SIZE)) {
    err_puts("socket_buf_init: buf_rw_init_alloc");
    return failed();
  }
  if (! buf_rw_fd_open(&tmp.buf_rw, static_cast<int>(fd))) {
    err_puts("socket_buf_init: buf_rw_fd_open");
    buf_rw_clean(&tmp.buf_rw);
    return failed();
  }
  tmp.sockfd = fd;
  if (! (tmp.addr = socket_addr_new_copy(addr, addr_len))) {
    err_puts("socket_buf_init: socket_addr_new_copy");
    // The descriptor goes back to the caller, open.
    release(&tmp, false);
    return failed();
  }
  // A failed conversion is reported and leaves the text empty.
  socket_addr_to_str(&tmp.addr_str, addr, addr_len);
  tmp.addr_len = addr_len;
  *dest = tmp;
  return dest;
}

SocketBuf * socket_buf_init_accept (SocketBuf *dest, const Socket *listening)
{
  TYX_ASSERT(dest && listening);
  sockaddr_storage addr;
  memset(&addr, 0, sizeof(addr));
  socklen_t addr_len = sizeof(addr);
  int fd = accept(static_cast<int>(*listening),
                  reinterpret_cast<sockaddr *>(&addr), &addr_len);
  if (fd < 0) {
    int e = errno;
    err_write_1("socket_buf_init_accept: ");
    err_inspect_s64_decimal(*listening);
    err_write_1(": accept: ");
    err_puts(strerror(e));
    return failed();
  }
  SocketBuf tmp;
  if (! socket_buf_init(&tmp, fd, reinterpret_cast<sockaddr *>(&addr),
                        addr_len)) {
    err_puts("socket_buf_init_accept: socket_buf_init");
    close(fd);
    return failed();
  }
  *dest = tmp;
  return dest;
}

namespace {

// The one line telling why no entry connected.
void report_connect (const Str *host, const Str *service,
                     const addrinfo *last, const char *what,
                     int connect_result, int error)
{
  err_write_1("socket_buf_init_connect(");
  err_write_str(host);
  err_write_1(", ");
  err_write_str(service);
  err_write_1("): ");
  S32 port = last ? socket_addr_port(last->ai_addr) : -1;
  if (port >= 0) {
    Str text = {};
    socket_addr_to_str(&text, last->ai_addr, last->ai_addrlen);
    err_write_str(&text);
    str_clean(&text);
    err_write_1(" ");
    err_inspect_s32_decimal(port);
    err_write_1(": ");
  }
  err_write_1(what ? what : "error: ");
  err_inspect_s32_decimal(connect_result);
  err_write_1(" ");
  err_inspect_s32_decimal(error);
  err_write_1(" ");
  err_puts(strerror(error));
}

} // namespace

SocketBuf * socket_buf_init_connect (SocketBuf *dest, const Str *host,
                                     const Str *service)
{
  TYX_ASSERT(dest && host && service);
  addrinfo *res = nullptr;
  if (! socket_resolve("socket_buf_init_connect", host, service, &res))
    return failed();
  const addrinfo *last = nullptr;
  const char *what = nullptr;
  int connect_result = 0;
  int error = 0;
  int fd = -1;
  for (const addrinfo *ai = res; ai; ai = ai->ai_next) {
    last = ai;
    if (socket_addr_port(ai->ai_addr) == 0) {
      error = errno;
      what = "getaddrinfo port 0: ";
      continue;
    }
    if ((fd = socket(ai->ai_family, SOCK_STREAM, ai->ai_protocol)) < 0) {
      error = errno;
      what = "socket: ";
      continue;
    }
    if (! (connect_result = connect(fd, ai->ai_addr, ai->ai_addrlen)))
      break;
    error = errno;
    what = "connect: ";
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    report_connect(host, service, last, what, connect_result, error);
    freeaddrinfo(res);
    return failed();
  }
  SocketBuf tmp;
  bool made = socket_buf_init(&tmp, fd, last->ai_addr,
                              static_cast<U32>(last->ai_addrlen));
  freeaddrinfo(res);
  if (! made) {
    err_puts("socket_buf_init_connect: socket_buf_init");
    close(fd);
    return failed();
  }
  *dest = tmp;
  return dest;
}

void socket_buf_close (SocketBuf *sb)
{
  TYX_ASSERT(sb);
  release(sb, true);
}

void socket_buf_clean (SocketBuf *sb)
{
  TYX_ASSERT(sb);
  release(sb, false);
}
