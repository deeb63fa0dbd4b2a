// Removing a tree. Each directory is opened through its parent's
// descriptor with O_NOFOLLOW and each entry removed with unlinkat on
// that descriptor: a link, or a directory swapped for a link during the
// walk, is removed itself and never followed out of the tree.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"

namespace {

// Levels of directories held open at once; the given path is level 0.
constexpr Uw LEVELS = 256;

// Opens a directory without following a link; O_NONBLOCK keeps a FIFO
// named like a directory from blocking (O_DIRECTORY refuses it first).
constexpr int OPEN_DIR =
  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// A failed open that says the entry is not a directory to enter: a
// file, a link, or nothing at all. It is then removed as a file.
bool not_a_directory (int e)
{
  return e == ENOTDIR || e == ELOOP || e == ENOENT;
}

struct Walk {
  struct Level {
    DIR *dir;
    Uw path_size;   // bytes of the path naming this level
  };

  Level levels[LEVELS];
  Uw depth = 0;     // levels open
  char *path = nullptr;
  Uw size = 0;      // bytes of the current path, before its NUL
  Uw capacity = 0;

  Str current () const
  {
    return Str{nullptr, static_cast<U32>(size), path};
  }

  // Appends "/" and name to the path; false when memory runs out.
  bool push_name (const char *name)
  {
    Uw n = strlen(name);
    Uw need = size + 1 + n + 1;
    if (need > capacity) {
      Uw grown = capacity * 2 > need ? capacity * 2 : need;
      char *p = static_cast<char *>(realloc(path, grown));
      if (! p) {
        err_puts("file_rm_rf: failed to allocate memory");
        return false;
      }
      path = p;
      capacity = grown;
    }
    path[size] = '/';
    memcpy(path + size + 1, name, n + 1);
    size += 1 + n;
    return true;
  }

  void pop_name (Uw to)
  {
    size = to;
    path[size] = 0;
  }

  // The current path's last component, a C string inside path.
  const char * name () const
  {
    return path + levels[depth - 1].path_size + 1;
  }

  void close_all ()
  {
    while (depth)
      closedir(levels[--depth].dir);
    free(path);
    path = nullptr;
  }
};

// The reports of file_unlink and file_rmdir, for the path of the walk.
bool report_unlink (const Walk &w, int e)
{
  Str s = w.current();
  err_write_1("file_unlink: unlink: ");
  err_inspect_str(&s);
  err_write_1(": ");
  err_puts(strerror(e));
  return false;
}

bool report_rmdir (const Walk &w, int e)
{
  Str s = w.current();
  err_write_1("file_rmdir: ");
  err_inspect_str(&s);
  err_write_1(": ");
  err_puts(strerror(e));
  return false;
}

bool report_dir (const Walk &w, const char *what, int e, bool newline)
{
  err_write_1("file_rm_rf: ");
  err_write_1(what);
  err_write_1(strerror(e));
  err_write_1(": ");
  Str s = w.current();
  err_write_str(&s);
  if (newline)
    err_write_1("\n");
  return false;
}

// Enters the directory open at fd as a new level, or fails with the
// depth report (fd is closed either way on failure).
bool enter (Walk &w, int fd)
{
  if (w.depth == LEVELS - 1) {
    close(fd);
    err_puts("file_rm_rf: max subdirs reached (254)");
    return false;
  }
  DIR *d = fdopendir(fd);
  if (! d) {
    int e = errno;
    close(fd);
    return report_dir(w, "opendir: ", e, false);
  }
  w.levels[w.depth++] = {d, w.size};
  return true;
}

// Removes every entry below the open levels, then their directories,
// deepest first.
bool remove_levels (Walk &w)
{
  while (w.depth) {
    Walk::Level &top = w.levels[w.depth - 1];
    errno = 0;
    const struct dirent *entry = readdir(top.dir);
    if (! entry) {
      if (errno)
        return report_dir(w, "readdir: ", errno, true);
      closedir(top.dir);
      w.depth--;
      if (! w.depth)
        return ! rmdir(w.path) || report_rmdir(w, errno);
      const Walk::Level &parent = w.levels[w.depth - 1];
      if (unlinkat(dirfd(parent.dir), w.name(), AT_REMOVEDIR))
        return report_rmdir(w, errno);
      w.pop_name(parent.path_size);
      continue;
    }
    const char *name = entry->d_name;
    if (! strcmp(name, ".") || ! strcmp(name, ".."))
      continue;
    Uw parent_size = w.size;
    if (! w.push_name(name))
      return false;
    int fd = openat(dirfd(top.dir), name, OPEN_DIR);
    if (fd >= 0) {
      if (! enter(w, fd))
        return false;
      continue;
    }
    if (! not_a_directory(errno))
      return report_dir(w, "opendir: ", errno, false);
    if (unlinkat(dirfd(top.dir), name, 0))
      return report_unlink(w, errno);
    w.pop_name(parent_size);
  }
  return true;
}

} // namespace

bool file_rm_rf (const Str *path)
{
  Walk w;
  w.capacity = static_cast<Uw>(path->size) + 1;
  w.path = static_cast<char *>(alloc(w.capacity));
  if (! w.path)
    return false;
  if (path->size)
    memcpy(w.path, path->ptr, path->size);
  w.size = path->size;
  // A NUL byte would cut the path short: another file would go.
  if (memchr(w.path, 0, w.size)) {
    report_unlink(w, EINVAL);
    w.close_all();
    return false;
  }
  bool ok;
  int fd = open(w.path, OPEN_DIR);
  if (fd < 0 && not_a_directory(errno))
    ok = ! unlink(w.path) || report_unlink(w, errno);
  else if (fd < 0)
    ok = report_dir(w, "opendir: ", errno, false);
  else
    ok = enter(w, fd) && remove_levels(w);
  w.close_all();
  return ok;
}
