// Buf sources and sinks over POSIX file descriptors.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_fd.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/io.h"

namespace {

// The attach allocates one cell holding the descriptor; the
// descriptor itself stays the caller's.
int descriptor (const Buf *buf)
{
  return static_cast<int>(*static_cast<const S64 *>(buf->user_ptr));
}

bool attach (Buf *buf, S64 fd)
{
  S64 *cell = static_cast<S64 *>(alloc(sizeof(S64)));
  if (! cell)
    return false;
  *cell = fd;
  buf->user_ptr = cell;
  return true;
}

void report_errno (const char *what)
{
  int e = errno;
  err_write_1(what);
  err_puts(strerror(e));
}

// send() keeps a closed peer from raising SIGPIPE; write() serves
// only descriptors that are not sockets, so the no-signal promise
// holds for every socket.
ssize_t send_some (int fd, const U8 *bytes, Uw n)
{
  ssize_t r = send(fd, bytes, n, MSG_NOSIGNAL);
  if (r < 0 && errno == ENOTSOCK)
    r = write(fd, bytes, n);
  return r;
}

Uw * tell (Buf *buf, Uw *dest, bool reader)
{
  off_t position = lseek(descriptor(buf), 0, SEEK_CUR);
  if (position < 0) {
    report_errno("buf_fd_tell: lseek: ");
    return nullptr;
  }
  if (reader)
    *dest = static_cast<Uw>(position) - (buf->wpos - buf->rpos);
  else
    *dest = static_cast<Uw>(position) + buf->wpos;
  return dest;
}

} // namespace

Buf * buf_fd_open_r (Buf *buf, S64 fd)
{
  if (! attach(buf, fd))
    return nullptr;
  buf->line = 0;
  buf->refill = buf_fd_open_r_refill;
  buf->tell = buf_fd_open_r_tell;
  return buf;
}

Buf * buf_fd_open_w (Buf *buf, S64 fd)
{
  if (! attach(buf, fd))
    return nullptr;
  buf->flush = buf_fd_open_w_flush;
  buf->seek = buf_fd_open_w_seek;
  buf->tell = buf_fd_open_w_tell;
  return buf;
}

void buf_fd_close (Buf *buf)
{
  buf_flush(buf);
  buf->flush = nullptr;
  buf->refill = nullptr;
  buf->seek = nullptr;
  buf->tell = nullptr;
  free(buf->user_ptr);
  buf->user_ptr = nullptr;
}

Sw buf_fd_open_r_refill (Buf *buf)
{
  if (buf->rpos > buf->wpos) {
    err_puts("buf_fd_open_r_refill: buf->rpos > buf->wpos");
    return -1;
  }
  if (buf->wpos > buf->size) {
    err_puts("buf_fd_open_r_refill: buf->wpos > buf->size");
    return -1;
  }
  Uw room = buf->size - buf->wpos;
  int fd = descriptor(buf);
  int avail = 0;
  if (ioctl(fd, FIONREAD, &avail) == -1) {
    err_puts("buf_fd_open_r_refill: ioctl FIONREAD: -1");
    return -1;
  }
  if (avail < 0) {
    char line[64];
    snprintf(line, sizeof(line), "buf_fd_open_r_refill: avail: %d",
             avail);
    err_puts(line);
    return -1;
  }
  // Nothing ready: wait for one byte or the end of the input.
  Uw want = avail ? static_cast<Uw>(avail) : 1;
  if (want > room)
    want = room;
  ssize_t r = read(fd, buf->ptr + buf->wpos, want);
  // A read error is not the end of the input.
  if (r < 0) {
    report_errno("buf_fd_open_r_refill: read: ");
    return -1;
  }
  if (buf->wpos + static_cast<Uw>(r) > buf->size) {
    err_puts("buf_fd_open_r_refill: buffer overflow");
    return -1;
  }
  buf->wpos += static_cast<Uw>(r);
  return r;
}

Sw buf_fd_open_r_seek (Buf *buf, Sw offset, U8 from)
{
  off_t position = lseek(descriptor(buf), offset, from);
  if (position < 0) {
    err_puts("buf_fd_open_r_seek: lseek");
    return -1;
  }
  buf->rpos = 0;
  buf->wpos = 0;
  Sw r = buf_refill(buf, static_cast<Sw>(buf->size));
  if (r < 0)
    return r;
  return position;
}

Uw * buf_fd_open_r_tell (Buf *buf, Uw *dest)
{
  return tell(buf, dest, true);
}

Sw buf_fd_open_w_flush (Buf *buf)
{
  if (buf->rpos || buf->wpos > buf->size)
    return -1;
  Uw n = buf_save_min_wpos(buf);
  if (! n)
    return static_cast<Sw>(buf->size - buf->wpos);
  int fd = descriptor(buf);
  Uw sent = 0;
  while (sent < n) {
    ssize_t r = send_some(fd, buf->ptr + sent, n - sent);
    if (r < 0) {
      // What went out is dropped even on failure, so that a later
      // flush never sends it twice.
      int e = errno;
      buf_sink_discard(buf, sent);
      errno = e;
      report_errno("buf_fd_open_w_flush: write: ");
      return -1;
    }
    sent += static_cast<Uw>(r);
  }
  buf_sink_discard(buf, n);
  return static_cast<Sw>(buf->size - buf->wpos);
}

Sw buf_fd_open_w_seek (Buf *buf, Sw offset, U8 from)
{
  Sw r = buf_flush(buf);
  if (r < 0)
    return r;
  off_t position = lseek(descriptor(buf), offset, from);
  if (position < 0) {
    err_puts("buf_fd_open_w_seek: lseek");
    return -1;
  }
  return position;
}

Uw * buf_fd_open_w_tell (Buf *buf, Uw *dest)
{
  return tell(buf, dest, false);
}
