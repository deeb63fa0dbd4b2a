// Whole-file operations and raw descriptors.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sha1.h>
#include <sha512.h>
#include <sys/stat.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_transform.h"

namespace {

constexpr Uw g_copy_block = 4096;
constexpr Uw g_digest_block = 65536;

// A Str path as a C string. A path too long for the system fails as
// the system would fail it.
struct CPath {
  char text[PATH_MAX];
  bool ok;

  explicit CPath (const Str *path)
  {
    // Strictly less leaves room for the zero byte: with a PATH_MAX of 4096 the longest path taken
    // has 4095 bytes.
    ok = path->size < PATH_MAX;
    if (ok) {
      memcpy(text, path->ptr, path->size);
      text[path->size] = 0;
    }
    else {
      text[0] = 0;
      // Callers report errno without asking whether the path or the system call failed, so it has
      // to be set here.
      errno = ENAMETOOLONG;
    }
  }
};

const char * error_text (int e)
{
  return strerror(e);
}

// "<what><error>: <path>\n"
void report_errno_path (const char *what, int e, const Str *path)
{
  err_write_1(what);
  err_write_1(error_text(e));
  err_write_1(": ");
  err_inspect_str(path);
  err_write_1("\n");
}

// "<what><path>: <error>\n"
void report_path_errno (const char *what, const Str *path, int e)
{
  err_write_1(what);
  err_inspect_str(path);
  err_write_1(": ");
  err_puts(error_text(e));
}

// "<what><from>: <to>: <error>\n"
void report_two_paths (const char *what, const Str *from, const Str *to,
                       int e)
{
  err_write_1(what);
  err_inspect_str(from);
  err_write_1(": ");
  err_inspect_str(to);
  err_write_1(": ");
  err_puts(error_text(e));
}

int open_path (const Str *path, int flags, mode_t mode)
{
  CPath c(path);
  if (! c.ok)
    return -1;
  return open(c.text, flags, mode);
}

S64 * open_report (const Str *path, S64 *dest, int flags, mode_t mode,
                   const char *what)
{
  int fd = open_path(path, flags, mode);
  if (fd < 0) {
    // errno is passed by value before anything is printed, so the writes inside the report cannot
    // change the error shown.
    report_path_errno(what, path, errno);
    return nullptr;
  }
  *dest = fd;
  return dest;
}

// Writes every byte; answers the total, or the 0 or negative result
// of the write that stopped.
ssize_t write_all (int fd, const char *bytes, Uw size, int *e)
{
  Uw done = 0;
  // A write may take only part of the bytes, so the rest is offered again from done on. With size
  // 0 the loop does not run: the answer is 0 and e is not written.
  while (done < size) {
    ssize_t r = write(fd, bytes + done, size - done);
    if (r <= 0) {
      *e = errno;
      return r;
    }
    done += static_cast<Uw>(r);
  }
  return static_cast<ssize_t>(done);
}

// Feeds the file's bytes to update; false after the read report.
template <typename Update>
bool digest_file (const Str *path, const char *what, Update update)
{
  S64 fd;
  if (! file_open_r(path, &fd))
    return false;
  U8 *block = static_cast<U8 *>(alloc(g_digest_block));
  if (! block) {
    close(static_cast<int>(fd));
    return false;
  }
  bool ok = true;
  for (;;) {
    ssize_t r = read(static_cast<int>(fd), block, g_digest_block);
    if (r < 0) {
      int e = errno;
      err_write_1(what);
      err_puts(error_text(e));
      ok = false;
      break;
    }
    if (! r)
      break;
    update(block, static_cast<size_t>(r));
  }
  free(block);
  close(static_cast<int>(fd));
  return ok;
}

} // namespace

// Returns 0, or -1 with errno set. Failures to open are also printed; later ones are told by errno
// alone.
Sw file_copy (const char *from, const char *to)
{
  int in = open(from, O_RDONLY);
  if (in < 0) {
    int e = errno;
    err_write_1("file_copy: ");
    err_write_1(error_text(e));
    err_write_1(": ");
    err_puts(from);
    errno = e;
    return -1;
  }
  int out = open(to, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (out < 0) {
    int e = errno;
    err_write_1("file_copy: ");
    err_write_1(error_text(e));
    err_write_1(": ");
    err_puts(to);
    close(in);
    errno = e;
    return -1;
  }
  char block[g_copy_block];
  int e = 0;
  for (;;) {
    ssize_t r = read(in, block, sizeof(block));
    if (r < 0) {
      e = errno;
      break;
    }
    if (! r) {
      // Some file systems report a delayed write error only at close, so the copy counts as done
      // only when closing the destination succeeds.
      if (close(out)) {
        e = errno;
        close(in);
        errno = e;
        return -1;
      }
      close(in);
      return 0;
    }
    Uw done = 0;
    // A short write is continued: if 4096 bytes were read and 1000 written, the next write offers
    // 3096 from block + 1000.
    while (done < static_cast<Uw>(r)) {
      ssize_t w = write(out, block + done, static_cast<Uw>(r) - done);
      if (w < 0) {
        if (errno == EINTR)
          continue;
        e = errno;
        break;
      }
      done += static_cast<Uw>(w);
    }
    if (e)
      break;
  }
  close(out);
  close(in);
  // Set after both closes, which could overwrite errno, so that the caller sees the error that
  // stopped the copy.
  errno = e;
  return -1;
}

bool file_link (const Str *from, const Str *to)
{
  CPath a(from);
  CPath b(to);
  // The tests run left to right and link is called only when both paths fit, so errno comes from
  // the step that failed.
  if (! a.ok || ! b.ok || link(a.text, b.text)) {
    report_two_paths("file_link: link: ", from, to, errno);
    return false;
  }
  return true;
}

FILE * file_open (const Str *path, const char *mode)
{
  CPath c(path);
  FILE *fp = c.ok ? fopen(c.text, mode) : nullptr;
  if (! fp) {
    report_errno_path("file_open: ", errno, path);
    return nullptr;
  }
  return fp;
}

S64 * file_open_r (const Str *path, S64 *dest)
{
  return open_report(path, dest, O_RDONLY, 0, "file_open_r: ");
}

S64 * file_open_w (const Str *path, S64 *dest)
{
  return open_report(path, dest, O_WRONLY | O_CREAT | O_TRUNC, 0666,
                     "file_open_w: ");
}

S64 * file_open_w_exclusive (const Str *path, S64 *dest)
{
  return open_report(path, dest,
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600,
                     "file_open_w_exclusive: ");
}

Str * file_read_all (const Str *path, Str *dest)
{
  CPath c(path);
  struct stat st;
  // The size found here fixes how many bytes are read below; bytes added to the file later are
  // left out.
  if (! c.ok || stat(c.text, &st)) {
    report_errno_path("file_read_all: stat: ", errno, path);
    return nullptr;
  }
  // A Str holds at most U32_MAX bytes; a larger file is refused, never
  // cut.
  if (static_cast<Uw>(st.st_size) > U32_MAX) {
    err_puts("file_read_all: file too large");
    return nullptr;
  }
  int fd = open(c.text, O_RDONLY);
  if (fd < 0) {
    report_errno_path("file_read_all: open: ", errno, path);
    return nullptr;
  }
  Uw size = static_cast<Uw>(st.st_size);
  char *block = static_cast<char *>(alloc(size));
  if (! block) {
    err_puts("file_read_all: failed to allocate buf");
    close(fd);
    return nullptr;
  }
  Uw done = 0;
  while (done < size) {
    ssize_t r = read(fd, block + done, size - done);
    // A 0 before size bytes means that the file ends earlier than stat said. This fails too, and
    // as there is no error text to show, the report gives the path alone.
    if (r <= 0) {
      if (r < 0)
        report_errno_path("file_read_all: read: ", errno, path);
      else {
        err_write_1("file_read_all: read: ");
        err_inspect_str(path);
        err_write_1("\n");
      }
      free(block);
      close(fd);
      return nullptr;
    }
    done += static_cast<Uw>(r);
  }
  close(fd);
  return str_init(dest, block, size, block);
}

Str * file_read_max (const Str *path, Uw size, Str *dest)
{
  int fd = open_path(path, O_RDONLY, 0);
  if (fd < 0) {
    report_errno_path("file_read_max: open: ", errno, path);
    return nullptr;
  }
  char *block = static_cast<char *>(alloc(size));
  if (! block) {
    err_puts("file_read_max: failed to allocate buf");
    close(fd);
    return nullptr;
  }
  // There is one read only, so the result may be shorter than size even where the file goes on.
  ssize_t r = read(fd, block, size);
  if (r < 0) {
    report_errno_path("file_read_max: read: ", errno, path);
    free(block);
    close(fd);
    return nullptr;
  }
  close(fd);
  Str tmp;
  // The copy is as long as what was read: with a size of 4096 and a 10-byte file, dest gets 10
  // bytes and the larger block is freed. dest is written only on success.
  if (! str_init_alloc_copy(&tmp, static_cast<Uw>(r), block)) {
    err_puts("file_read_max: str_init_alloc_copy");
    free(block);
    return nullptr;
  }
  free(block);
  *dest = tmp;
  return dest;
}

Str * file_read_slice (const Str *path, Uw start, Uw end, Str *dest)
{
  S64 fd64;
  if (! file_open_r(path, &fd64))
    return nullptr;
  int fd = static_cast<int>(fd64);
  Str tmp;
  // Set up before the first goto, because C++ forbids a jump past an initialization into its
  // scope.
  char *block = nullptr;
  Uw done = 0;
  off_t position = lseek(fd, static_cast<off_t>(start), SEEK_SET);
  // The file must be seekable; a pipe fails here. A start too large for off_t turns negative or
  // comes back different, and is refused as well.
  if (position < 0 || static_cast<Uw>(position) != start) {
    err_puts("file_read_slice: lseek 1");
    goto fail;
  }
  // Seeking to the end yields the file size, which limits end: for a 10-byte file, 4 to 100
  // becomes 4 to 10.
  position = lseek(fd, 0, SEEK_END);
  if (position < 0) {
    err_puts("file_read_slice: lseek 2");
    goto fail;
  }
  if (end > static_cast<Uw>(position))
    end = static_cast<Uw>(position);
  if (lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0) {
    err_puts("file_read_slice: lseek 3");
    goto fail;
  }
  // A start past the end (of the file, say) is refused here rather
  // than left to wrap into an enormous size.
  if (start > end) {
    err_puts("file_read_slice: start > end");
    goto fail;
  }
  // A start exactly at the end is a valid empty slice: for a 10-byte file, 10 to 20 gives an empty
  // Str, while 12 to 20 has already been refused.
  if (start == end) {
    close(fd);
    return str_init_empty(dest);
  }
  if (end - start > U32_MAX) {
    err_puts("file_read_slice: slice too large");
    goto fail;
  }
  if (! (block = static_cast<char *>(alloc(end - start))))
    goto fail;
  while (done < end - start) {
    ssize_t r = read(fd, block + done, end - start - done);
    if (r <= 0) {
      err_puts("file_read_slice: read");
      // The code at fail only closes the descriptor, so the block must be freed here.
      free(block);
      goto fail;
    }
    done += static_cast<Uw>(r);
  }
  close(fd);
  str_init(&tmp, block, end - start, block);
  *dest = tmp;
  return dest;
 fail:
  close(fd);
  return nullptr;
}

bool file_rename (const Str *from, const Str *to)
{
  CPath a(from);
  CPath b(to);
  // Unlike link, rename replaces an existing target file. It does not move between file systems:
  // that fails with EXDEV.
  if (! a.ok || ! b.ok || rename(a.text, b.text)) {
    report_two_paths("file_rename: rename: ", from, to, errno);
    return false;
  }
  return true;
}

bool file_rmdir (const Str *path)
{
  CPath c(path);
  if (! c.ok || rmdir(c.text)) {
    report_path_errno("file_rmdir: ", path, errno);
    return false;
  }
  return true;
}

U8 * file_sha1 (const Str *path, U8 *dest)
{
  SHA1_CTX ctx;
  SHA1Init(&ctx);
  // The lambda holds ctx by reference, so the state it updates is the one SHA1Final reads. dest
  // needs room for 20 bytes and is written only once the whole file has been read.
  if (! digest_file(path, "file_sha1: read: ",
                    [&ctx] (const U8 *b, size_t n) {
                      SHA1Update(&ctx, b, n);
                    }))
    return nullptr;
  SHA1Final(dest, &ctx);
  return dest;
}

U8 * file_sha512 (const Str *path, U8 *dest)
{
  SHA2_CTX ctx;
  SHA512Init(&ctx);
  if (! digest_file(path, "file_sha512: read: ",
                    [&ctx] (const U8 *b, size_t n) {
                      SHA512Update(&ctx, b, n);
                    }))
    return nullptr;
  SHA512Final(dest, &ctx);
  return dest;
}

Str * file_sha1_base64url (const Str *path, Str *dest)
{
  U8 digest[20];
  if (! file_sha1(path, digest))
    return nullptr;
  // 20 bytes are 160 bits, which at 6 bits a character take 27 characters without padding.
  return str_init_base64url(dest, digest, sizeof(digest));
}

Str * file_sha512_base64url (const Str *path, Str *dest)
{
  U8 digest[64];
  if (! file_sha512(path, digest))
    return nullptr;
  return str_init_base64url(dest, digest, sizeof(digest));
}

bool file_unlink (const Str *path)
{
  CPath c(path);
  if (! c.ok || unlink(c.text)) {
    int e = errno;
    err_write_1("file_unlink: unlink: ");
    err_inspect_str(path);
    err_write_1(": ");
    err_puts(error_text(e));
    return false;
  }
  return true;
}

bool file_write (const Str *path, const Str *data)
{
  // The old contents go at open, before the first new byte is written, so a later failure does not
  // bring them back.
  int fd = open_path(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) {
    report_errno_path("file_write: open: ", errno, path);
    return false;
  }
  int e = 0;
  ssize_t r = write_all(fd, data->ptr, data->size, &e);
  close(fd);
  if (r < 0) {
    report_errno_path("file_write: write: ", e, path);
    return false;
  }
  // Fewer bytes without an error means that a write returned 0, so there is no error text to
  // print. Empty data gives 0 of 0 and passes as success.
  if (static_cast<Uw>(r) < data->size) {
    err_write_1("file_write: write: ");
    err_inspect_str(path);
    err_write_1("\n");
    return false;
  }
  return true;
}

Sw file_write_str (const Str *path, const Str *data)
{
  S64 fd;
  if (! file_open_w(path, &fd))
    return -1;
  int e;
  ssize_t r = write_all(static_cast<int>(fd), data->ptr, data->size, &e);
  close(static_cast<int>(fd));
  // The answer is the byte count, so empty data gives 0. A failed write gives -1 without a report;
  // only the open reports.
  return r;
}
