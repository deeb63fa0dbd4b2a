// A line reader over a stream chosen by the caller.
#include <cstdio>
#include "libtyx/buf/buf_getchar.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_internal.h"

namespace {

Sw buf_getchar_refill (Buf *buf)
{
  if (buf->rpos > buf->wpos || buf->wpos > buf->size)
    return -1;
  if (feof(static_cast<FILE *>(buf->user_ptr)))
    return -1;
  return buf_refill_line(buf, "buf_getchar_refill: getc: ");
}

} // namespace

Buf * buf_getchar_open_r (Buf *buf)
{
  buf->refill = buf_getchar_refill;
  return buf;
}

void buf_getchar_close (Buf *buf)
{
  buf->refill = nullptr;
}
