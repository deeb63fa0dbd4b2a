// A line reader over a file opened by path and read with getc.
#include <cerrno>
#include <cstdio>
#include <cstring>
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
