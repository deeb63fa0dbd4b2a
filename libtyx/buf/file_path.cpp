// Paths: access, existence and type tests, modification times, the
// parts of a path, the working directory and the search along the
// search path.
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include "libtyx/buf/io.h"
#include "libtyx/buf/buf_hooks.h"
#include "libtyx/buf/file_internal.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/text/str.h"

namespace {

constexpr Uw PATH_SIZE = FILE_PATH_SIZE;

SearchPath g_search_path = nullptr;

// The mode symbols :r, :w, :x, :rw, :rx, :wx and :rwx name the access
// to test; any other symbol tests that the file exists.
int access_mode (const Sym *mode)
{
  static const struct { const char *letters; int mode; } modes[] = {
    {"r", R_OK}, {"w", W_OK}, {"x", X_OK}, {"rw", R_OK | W_OK},
    {"rx", R_OK | X_OK}, {"wx", W_OK | X_OK}, {"rwx", R_OK | W_OK | X_OK},
  };
  for (const auto &m : modes)
    if (mode->size == strlen(m.letters) &&
        ! memcmp(mode->ptr, m.letters, mode->size))
      return m.mode;
  return F_OK;
}

// dest answers whether path is of the type bits; false when it is
// missing, NULL with a report on any other error.
Bool * file_is_type (const Str *path, Bool *dest, bool follow,
                     mode_t type, const char *fn)
{
  char buf[PATH_SIZE];
  struct stat st;
  if (! file_c_path(path, buf) ||
      (follow ? stat(buf, &st) : lstat(buf, &st))) {
    if (errno != ENOENT) {
      file_report_errno(fn, errno, path);
      return nullptr;
    }
    *dest = false;
    return dest;
  }
  *dest = (st.st_mode & S_IFMT) == type;
  return dest;
}

// The path's bytes from start on; an empty Str when there are none.
Str * path_tail (const Str *path, Uw start, Str *dest)
{
  if (start >= path->size)
    return str_init_empty(dest);
  return str_init_alloc_copy(dest, path->size - start, path->ptr + start);
}

// The entry after l in a search path list; NULL at its end.
const List * next_entry (const List *l)
{
  return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
}

// Appends size bytes at *pos; false when they do not fit with the
// final zero byte.
bool append (char *path, Uw *pos, const void *bytes, Uw size)
{
  if (*pos + size >= PATH_SIZE)
    return false;
  if (size)
    memcpy(path + *pos, bytes, size);
  *pos += size;
  path[*pos] = 0;
  return true;
}

} // namespace

bool file_c_path (const Str *path, char *buf)
{
  if (path->size >= PATH_SIZE) {
    errno = ENAMETOOLONG;
    return false;
  }
  if (path->size) {
    if (memchr(path->ptr, 0, path->size)) {
      errno = EINVAL;
      return false;
    }
    memcpy(buf, path->ptr, path->size);
  }
  buf[path->size] = 0;
  return true;
}

void file_report_errno (const char *fn, int e, const Str *path)
{
  err_write_1(fn);
  err_write_1(": ");
  err_write_1(strerror(e));
  err_write_1(": ");
  err_write_str(path);
  err_write_1("\n");
}

bool file_stat_report (const Str *path, struct stat *st, const char *fn)
{
  char buf[PATH_SIZE];
  if (! file_c_path(path, buf) || stat(buf, st)) {
    file_report_errno(fn, errno, path);
    return false;
  }
  return true;
}

void file_search_path_set (SearchPath search_path)
{
  g_search_path = search_path;
}

bool file_access (const Str *path, const Sym *mode)
{
  char buf[PATH_SIZE];
  if (! file_c_path(path, buf))
    return false;
  return ! access(buf, access_mode(mode));
}

Bool * file_exists (const Str *path, Bool *dest)
{
  char buf[PATH_SIZE];
  struct stat st;
  *dest = file_c_path(path, buf) && ! lstat(buf, &st);
  return dest;
}

Str * file_ext (const Str *path, Str *dest)
{
  for (Uw i = path->size; i > 1; i--)
    if (path->ptr[i - 1] == '.')
      return path_tail(path, i, dest);
  return str_init_empty(dest);
}

Bool * file_is_directory (const Str *path, Bool *dest)
{
  return file_is_type(path, dest, true, S_IFDIR, "file_is_directory");
}

Bool file_is_directory_1 (const char *path)
{
  Str s;
  str_init_1(&s, nullptr, path);
  Bool r = false;
  if (! file_is_directory(&s, &r)) {
    err_puts("file_is_directory_1: file_is_directory_1: file_is_directory");
    return false;
  }
  return r;
}

Bool * file_is_regular (const Str *path, Bool *dest)
{
  return file_is_type(path, dest, false, S_IFREG, "file_is_regular");
}

Time * file_mtime (const Str *path, Time *dest)
{
  struct stat st;
  if (! file_stat_report(path, &st, "file_mtime"))
    return nullptr;
  dest->tv_sec = st.st_mtim.tv_sec;
  dest->tv_nsec = st.st_mtim.tv_nsec;
  dest->tag = nullptr;
  return dest;
}

Str * file_name (const Str *path, Str *dest)
{
  for (Uw i = path->size; i > 0; i--)
    if (path->ptr[i - 1] == '/')
      return path_tail(path, i, dest);
  return str_init_copy(dest, path);
}

Str * file_dirname (const Str *path, Str *dest)
{
  if (path->size == 1 && path->ptr[0] == '/')
    return nullptr;
  Sw last = -1;
  for (Uw i = 0; i + 1 < path->size; i++)
    if (path->ptr[i] == '/')
      last = static_cast<Sw>(i);
  if (last < 0)
    return str_init_empty(dest);
  return str_init_alloc_copy(dest, static_cast<Uw>(last) + 1, path->ptr);
}

Str * file_pwd (Str *dest)
{
  char buf[PATH_SIZE];
  if (! getcwd(buf, sizeof(buf)))
    return nullptr;
  return str_init_alloc_copy(dest, strlen(buf), buf);
}

// Every entry, absolute ones included, is taken relative to the
// program's directory.
Str * file_search (const Str *name, const Sym *mode, Str *dest)
{
  if (name->size && (name->ptr[0] == '.' || name->ptr[0] == '/')) {
    if (! file_access(name, mode))
      return nullptr;
    return str_init_copy(dest, name);
  }
  const Str *dir = nullptr;
  const List *search = nullptr;
  if (! g_search_path || ! g_search_path(&dir, &search))
    return nullptr;
  char path[PATH_SIZE];
  Uw dir_size = 0;
  path[0] = 0;
  if (dir && ! append(path, &dir_size, dir->ptr, dir->size))
    return nullptr;
  for (const List *l = search; l; l = next_entry(l)) {
    if (l->tag.type != TAG_STR)
      continue;
    const Str *entry = &l->tag.data.str;
    Uw pos = dir_size;
    if (! append(path, &pos, entry->ptr, entry->size))
      return nullptr;
    if (entry->size && entry->ptr[entry->size - 1] != '/' &&
        name->size && name->ptr[0] != '/' &&
        ! append(path, &pos, "/", 1))
      return nullptr;
    if (! append(path, &pos, name->ptr, name->size))
      return nullptr;
    Str candidate;
    str_init(&candidate, nullptr, pos, path);
    if (file_access(&candidate, mode))
      return str_init_alloc_copy(dest, pos, path);
  }
  return nullptr;
}
