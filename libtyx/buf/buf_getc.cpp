// A line reader over a file opened by path and read with getc.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_getc.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"

Sw buf_getc_refill (Buf *buf)
{
  if (buf->rpos > buf->wpos || buf->wpos > buf->size)
    return -1;
  if (feof(static_cast<FILE *>(buf->user_ptr)))
    return 0;
  return buf_refill_line(buf, "buf_getc_refill: getc: ");
}

Sw buf_getc_refill_block (Buf *buf)
{
  if (buf->rpos > buf->wpos || buf->wpos > buf->size)
    return -1;
  FILE *fp = static_cast<FILE *>(buf->user_ptr);
  if (feof(fp) || buf->wpos == buf->size)
    return 0;
  Uw room = buf->size - buf->wpos;
  Uw count = fread(buf->ptr + buf->wpos, 1, room, fp);
  buf->wpos += count;
  // A read error is not the end of the input.
  if (count < room && ferror(fp)) {
    int e = errno;
    err_write_1("buf_getc_refill: getc: ");
    err_puts(strerror(e));
    return -1;
  }
  return static_cast<Sw>(count);
}

bool buf_getc_is_regular (const Buf *buf)
{
  struct stat st;
  return buf->user_ptr &&
    ! fstat(fileno(static_cast<FILE *>(buf->user_ptr)), &st) &&
    S_ISREG(st.st_mode);
}

bool buf_getc_failed (const Buf *buf)
{
  return buf->user_ptr && ferror(static_cast<FILE *>(buf->user_ptr));
}

Buf * buf_getc_open_r (Buf *buf, const Str *path)
{
  FILE *fp = file_open(path, "rb");
  if (! fp)
    return nullptr;
  buf->user_ptr = fp;
  buf->refill = buf_getc_refill;
  return buf;
}

void buf_getc_close (Buf *buf)
{
  buf->refill = nullptr;
  if (buf->user_ptr)
    fclose(static_cast<FILE *>(buf->user_ptr));
  // Cleared so that a second close cannot close the stream twice.
  buf->user_ptr = nullptr;
}
