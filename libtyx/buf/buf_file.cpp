// Buf sources and sinks over stdio streams.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_file.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/io.h"

namespace {

// The attach allocates one cell holding the stream; the stream
// itself stays the caller's.
FILE * stream (const Buf *buf)
{
  // buf_file_close leaves user_ptr null; answering null for it lets buf_file_is_open say false.
  return buf->user_ptr ? *static_cast<FILE **>(buf->user_ptr) : nullptr;
}

bool attach (Buf *buf, FILE *fp)
{
  FILE **cell = static_cast<FILE **>(alloc(sizeof(FILE *)));
  if (! cell)
    return false;
  *cell = fp;
  buf->user_ptr = cell;
  return true;
}

void report_errno (const char *what)
{
  // Saved first, since writing the prefix may change errno before strerror needs it.
  int e = errno;
  err_write_1(what);
  err_puts(strerror(e));
}

bool sink_positions_ok (const Buf *buf)
{
  // A flush sends from the start of the block, so a sink's rpos has to stay 0.
  return ! buf->rpos && buf->wpos <= buf->size;
}

} // namespace

Buf * buf_file_open_r (Buf *buf, FILE *fp)
{
  // Attached first, so a failed allocation leaves the callbacks as they were.
  if (! attach(buf, fp))
    return nullptr;
  buf->line = 0;
  buf->refill = buf_file_open_r_refill;
  buf->seek = buf_file_open_r_seek;
  buf->tell = buf_file_open_r_tell;
  buf->total_size = buf_file_total_size;
  return buf;
}

Buf * buf_file_open_w (Buf *buf, FILE *fp)
{
  if (! attach(buf, fp))
    return nullptr;
  buf->flush = buf_file_open_w_flush;
  buf->seek = buf_file_open_w_seek;
  buf->tell = buf_file_open_w_tell;
  buf->total_size = buf_file_total_size;
  return buf;
}

void buf_file_close (Buf *buf)
{
  // Flushed while the callback and the stream cell still exist; both are gone below.
  buf_flush(buf);
  buf->flush = nullptr;
  buf->refill = nullptr;
  buf->seek = nullptr;
  buf->tell = nullptr;
  buf->total_size = nullptr;
  free(buf->user_ptr);
  buf->user_ptr = nullptr;
}

bool buf_file_is_open (Buf *buf)
{
  FILE *fp = stream(buf);
  // The end of the file also answers false, even while the block still holds unread bytes.
  return fp && ! ferror(fp) && ! feof(fp);
}

FILE * buf_file_fp (Buf *buf)
{
  return stream(buf);
}

Sw buf_file_open_r_refill (Buf *buf)
{
  if (buf->rpos > buf->wpos) {
    err_puts("buf_file_open_r_refill: buf->rpos > buf->wpos");
    return -1;
  }
  // A full block is an error, because a count of 0 would look like the end of the input.
  if (buf->wpos >= buf->size) {
    err_puts("buf_file_open_r_refill: buf->wpos >= buf->size");
    return -1;
  }
  FILE *fp = stream(buf);
  // Asks for all the free room: with size 8 and wpos 3 it asks for 5, and if the file ends after
  // 2, wpos becomes 5 and the answer is 2.
  Uw count = fread(buf->ptr + buf->wpos, 1, buf->size - buf->wpos, fp);
  // A read error is not the end of the input.
  if (! count && ferror(fp)) {
    report_errno("buf_file_open_r_refill: fread: ");
    return -1;
  }
  if (buf->wpos + count > buf->size) {
    err_puts("buf_file_open_r_refill: buffer overflow");
    return -1;
  }
  buf->wpos += count;
  return static_cast<Sw>(count);
}

Sw buf_file_open_r_seek (Buf *buf, Sw offset, U8 from)
{
  FILE *fp = stream(buf);
  if (fseeko(fp, offset, from)) {
    err_puts("buf_file_open_r_seek: fseeko");
    return -1;
  }
  // Taken before the refill below, which moves the stream past the place sought.
  off_t position = ftello(fp);
  if (position < 0) {
    err_puts("buf_file_open_r_seek: ftello");
    return -1;
  }
  buf->rpos = 0;
  buf->wpos = 0;
  buf_refill(buf, static_cast<Sw>(buf->size));
  return position;
}

Uw * buf_file_open_r_tell (Buf *buf, Uw *dest)
{
  // The stream is ahead of the reader by the unread bytes: at 100 with rpos 10 and wpos 40, the
  // answer is 70.
  off_t position = ftello(stream(buf));
  if (position < 0) {
    err_puts("buf_file_open_r_tell: ftello");
    return nullptr;
  }
  *dest = static_cast<Uw>(position) - (buf->wpos - buf->rpos);
  return dest;
}

Sw buf_file_open_w_flush (Buf *buf)
{
  if (! sink_positions_ok(buf))
    return -1;
  // Only the first n bytes go out. With size 16, wpos 10 and n 6, a full write leaves 4 bytes in
  // the block and answers 12, the room left.
  Uw n = buf_save_min_wpos(buf);
  if (! n)
    return static_cast<Sw>(buf->size - buf->wpos);
  FILE *fp = stream(buf);
  Uw sent = fwrite(buf->ptr, 1, n, fp);
  // What went out is dropped even on failure, so that a later flush
  // never sends it twice.
  buf_sink_discard(buf, sent);
  if (sent != n) {
    err_puts("buf_file_open_w_flush: fwrite");
    return -1;
  }
  fflush(fp);
  return static_cast<Sw>(buf->size - buf->wpos);
}

Sw buf_file_open_w_seek (Buf *buf, Sw offset, U8 from)
{
  // Pending bytes go out first, or they would land at the new position.
  Sw r = buf_flush(buf);
  if (r < 0)
    return r;
  FILE *fp = stream(buf);
  if (fseeko(fp, offset, from)) {
    err_puts("buf_file_open_w_seek: fseeko");
    return -1;
  }
  off_t position = ftello(fp);
  if (position < 0) {
    err_puts("buf_file_open_w_seek: ftello");
    return -1;
  }
  return position;
}

Uw * buf_file_open_w_tell (Buf *buf, Uw *dest)
{
  // The block's bytes have not reached the stream yet, so they are added: stream at 100 and wpos
  // 12 give 112.
  off_t position = ftello(stream(buf));
  if (position < 0) {
    err_puts("buf_file_open_w_tell: ftello");
    return nullptr;
  }
  *dest = static_cast<Uw>(position) + buf->wpos;
  return dest;
}

Uw * buf_file_total_size (Buf *buf, Uw *dest)
{
  FILE *fp = stream(buf);
  // Remembered because measuring moves the stream to its end; the last seek puts it back, so
  // reading or writing goes on where it was. Bytes still in a sink's block are not counted, and
  // dest is set only once every step has succeeded.
  off_t position = ftello(fp);
  if (position < 0) {
    report_errno("buf_file_total_size: ftello 1: ");
    return nullptr;
  }
  if (fseek(fp, 0, SEEK_END)) {
    report_errno("buf_file_total_size: fseek 1: ");
    return nullptr;
  }
  off_t end = ftello(fp);
  if (end < 0) {
    report_errno("buf_file_total_size: ftello 2: ");
    return nullptr;
  }
  if (fseeko(fp, position, SEEK_SET)) {
    report_errno("buf_file_total_size: fseek 2: ");
    return nullptr;
  }
  *dest = static_cast<Uw>(end);
  return dest;
}
