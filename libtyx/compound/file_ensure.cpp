// Creating a directory together with its missing parents.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include "libtyx/buf/file_internal.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/file_ensure.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

namespace {

bool report_mkdir (const Str *path, int e)
{
  err_write_1("file_ensure_directory: mkdir: ");
  err_inspect_str(path);
  err_write_1(": ");
  err_puts(strerror(e));
  return false;
}

// Ensures the directory part of path, without its final "/"; true when
// there is none.
bool ensure_parent (const Str *path, const Tag *mode)
{
  Str dir;
  if (! file_dirname(path, &dir))
    return true;
  Str parent = dir;
  if (parent.size && parent.ptr[parent.size - 1] == '/')
    parent.size--;
  bool ok = ! parent.size || file_ensure_directory(&parent, mode);
  str_clean(&dir);
  return ok;
}

// Kept out of the recursion of file_ensure_directory, whose depth is
// the number of missing parents: only one path buffer is on the stack.
[[gnu::noinline]] bool make_directory (const Str *path, U32 mode)
{
  char buf[FILE_PATH_SIZE];
  if (! file_c_path(path, buf))
    return report_mkdir(path, errno);
  // Made meanwhile by another process or thread: it exists, as asked.
  if (mkdir(buf, mode) && errno != EEXIST)
    return report_mkdir(path, errno);
  return true;
}

} // namespace

bool file_ensure_directory (const Str *path, const Tag *mode)
{
  Bool exists = false;
  if (*file_exists(path, &exists))
    return true;
  if (! ensure_parent(path, mode))
    return false;
  const Sym *type = &g_sym_U32;
  U32 bits;
  if (! u32_init_cast(&bits, &type, mode))
    return false;
  return make_directory(path, bits);
}

bool file_ensure_parent_directory (const Str *path, const Tag *mode)
{
  Str dir;
  if (! file_dirname(path, &dir))
    return false;
  bool ok = file_ensure_directory(&dir, mode);
  str_clean(&dir);
  return ok;
}
