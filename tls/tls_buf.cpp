// Buf sources and sinks over a libtls context.
#include <cstdlib>
#include <cstring>
#include <tls.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_save.h"
#include "tls/tls_buf.h"
#include "tls/tls_internal.h"

namespace {

// Shared by both openers: hangs a holder for the context on buf->user_ptr and installs just the
// callback for the chosen direction. The callbacks find the context again through context(). On
// bad input or a failed allocation it returns NULL before touching buf.
Buf * attach (Buf *buf, struct tls *ctx, const char *fn, bool reader)
{
  if (! buf || ! ctx) {
    err_write_1(fn);
    err_puts(": invalid input");
    return nullptr;
  }
  TLSBufHolder *holder = static_cast<TLSBufHolder *>
    (alloc(sizeof(TLSBufHolder)));
  if (! holder)
    return nullptr;
  holder->ctx = ctx;
  if (reader)
    buf->refill = tls_buf_open_r_refill;
  else
    buf->flush = tls_buf_open_w_flush;
  buf->user_ptr = holder;
  return buf;
}

struct tls * context (const Buf *buf)
{
  TYX_ASSERT(buf && buf->user_ptr);
  return static_cast<const TLSBufHolder *>(buf->user_ptr)->ctx;
}

// libtls asks to be called again when the descriptor would block; the
// descriptors here block, so this only spins across renegotiation.
bool again (ssize_t r)
{
  return r == TLS_WANT_POLLIN || r == TLS_WANT_POLLOUT;
}

// Drops the n bytes sent from the front, with every saved write
// position, so that a later flush never sends them twice.
void discard (Buf *buf, Uw n)
{
  // With wpos 10, n 6 and a save at 8, the last 4 bytes move to the front, wpos becomes 4 and the
  // save 2. No save may lie below n, or the subtraction would go below zero.
  memmove(buf->ptr, buf->ptr + n, buf->wpos - n);
  buf->wpos -= n;
  for (BufSave *s = buf->save; s; s = s->next)
    s->wpos -= n;
}

} // namespace

Buf * tls_buf_open_r (Buf *buf, struct tls *ctx)
{
  return attach(buf, ctx, "buf_tls_open_r", true);
}

Buf * tls_buf_open_w (Buf *buf, struct tls *ctx)
{
  return attach(buf, ctx, "buf_tls_open_w", false);
}

void tls_buf_close (Buf *buf)
{
  TYX_ASSERT(buf && buf->user_ptr);
  if (! buf || ! buf->user_ptr)
    return;
  // The flush comes first because its callback needs the holder and the function pointer that the
  // next lines take away.
  buf_flush(buf);
  buf->flush = nullptr;
  buf->refill = nullptr;
  free(buf->user_ptr);
  buf->user_ptr = nullptr;
}

Sw tls_buf_open_r_refill (Buf *buf)
{
  if (buf->rpos > buf->wpos) {
    err_puts("tls_buf_open_r_refill: buf->rpos > buf->wpos");
    return -1;
  }
  if (buf->wpos > buf->size) {
    err_puts("tls_buf_open_r_refill: buf->wpos > buf->size");
    return -1;
  }
  struct tls *ctx = context(buf);
  ssize_t r;
  SigpipeBlock b;
  sigpipe_block(&b);
  // New bytes go after wpos, and the request is limited to the room left there; rpos does not
  // move.
  do
    r = tls_read(ctx, buf->ptr + buf->wpos, buf->size - buf->wpos);
  while (again(r));
  sigpipe_restore(&b);
  if (r < 0) {
    tls_report("tls_buf_open_r_refill: tls_read: ", tls_error(ctx));
    return -1;
  }
  if (buf->wpos + static_cast<Uw>(r) > buf->size) {
    err_puts("tls_buf_open_r_refill: buffer overflow");
    return -1;
  }
  buf->wpos += static_cast<Uw>(r);
  return r;
}

Sw tls_buf_open_w_flush (Buf *buf)
{
  if (buf->rpos || buf->wpos > buf->size)
    return -1;
  // Bytes past the earliest save stay in the Buf, since restoring that save may still take them
  // back.
  Uw n = buf_save_min_wpos(buf);
  struct tls *ctx = context(buf);
  Uw sent = 0;
  SigpipeBlock b;
  sigpipe_block(&b);
  while (sent < n) {
    ssize_t r = tls_write(ctx, buf->ptr + sent, n - sent);
    if (again(r))
      continue;
    if (r < 0) {
      sigpipe_restore(&b);
      // Part of the data may already be out, so those bytes are dropped on failure too; a retry
      // then resumes at the first unsent byte.
      discard(buf, sent);
      tls_report("tls_buf_open_w_flush: tls_write: ", tls_error(ctx));
      return -1;
    }
    sent += static_cast<Uw>(r);
  }
  sigpipe_restore(&b);
  if (n)
    discard(buf, n);
  return static_cast<Sw>(buf->size - buf->wpos);
}
