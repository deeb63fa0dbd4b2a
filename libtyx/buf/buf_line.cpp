// Line reading from a Buf: whole lines, the part of a line that fits,
// the last line of a stream.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/io.h"

// Appends one line, the part of a line that fits, or the last line
// of the stream without its newline.
Sw buf_refill_line (Buf *buf, const char *name)
{
  FILE *fp = static_cast<FILE *>(buf->user_ptr);
  Sw count = 0;
  int c = 0;
  // The stream is locked once for the line, and each byte lands in the
  // block's room directly (the loop stops where the block is full).
  flockfile(fp);
  while (buf->wpos < buf->size && c != '\n') {
    c = getc_unlocked(fp);
    if (c == EOF)
      break;
    buf->ptr[buf->wpos++] = static_cast<U8>(c);
    count++;
  }
  funlockfile(fp);
  // A read error is not the end of the input.
  if (c == EOF && ferror(fp)) {
    int e = errno;
    err_write_1(name);
    err_puts(strerror(e));
    return -1;
  }
  return count;
}
