// Descriptor queries and whole reads: terminal test, blocking mode,
// read to the end.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"

namespace {

constexpr Uw g_read_block = 65536;

void report_errno (const char *what)
{
  int e = errno;
  err_write_1(what);
  err_puts(strerror(e));
}

} // namespace

Bool * fd_is_a_tty (S64 fd, Bool *dest)
{
  errno = 0;
  if (isatty(static_cast<int>(fd))) {
    *dest = true;
    return dest;
  }
  // ENOTTY and EINVAL mean that the descriptor is no terminal and give false; any other error,
  // EBADF say, is reported and gives null with dest unwritten.
  if (errno != ENOTTY && errno != EINVAL) {
    report_errno("fd_is_a_tty: isatty: ");
    return nullptr;
  }
  *dest = false;
  return dest;
}

// Reads block after block into one growing block, so the bytes are
// copied once per doubling rather than once per block.
Str * fd_read_until_eof (S64 fd, Str *dest)
{
  char *data = nullptr;
  Uw size = 0;
  Uw capacity = 0;
  for (;;) {
    // Each read asks for a whole block, so that much must be free past size: with 65536 allocated
    // and 1 byte read, 65535 are left and the capacity doubles to 131072.
    if (capacity - size < g_read_block) {
      Uw grown = capacity ? 2 * capacity : g_read_block;
      // The extra byte, not counted in capacity, holds the zero written after the last byte read.
      char *p = static_cast<char *>(alloc(grown + 1));
      if (! p) {
        free(data);
        return nullptr;
      }
      if (size)
        memcpy(p, data, size);
      free(data);
      data = p;
      capacity = grown;
    }
    ssize_t r = read(static_cast<int>(fd), data + size, g_read_block);
    if (r < 0) {
      report_errno("fd_read_until_eof: read: ");
      free(data);
      return nullptr;
    }
    if (! r)
      break;
    size += static_cast<Uw>(r);
    if (size > U32_MAX) {
      err_puts("fd_read_until_eof: size > U32_MAX");
      free(data);
      return nullptr;
    }
  }
  if (! size) {
    free(data);
    return str_init_empty(dest);
  }
  data[size] = 0;
  // dest takes over the block, so it is not freed here.
  return str_init(dest, data, size, data);
}

bool fd_set_blocking (S64 fd, Bool blocking)
{
  // The flags are read first so that changing O_NONBLOCK keeps the others, such as O_APPEND.
  int flags = fcntl(static_cast<int>(fd), F_GETFL);
  if (flags < 0)
    return false;
  if (blocking)
    flags &= ~O_NONBLOCK;
  else
    flags |= O_NONBLOCK;
  return fcntl(static_cast<int>(fd), F_SETFL, flags) == 0;
}
