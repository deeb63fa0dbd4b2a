// Static files opened beneath their folder: the kernel resolves the
// path without leaving the folder (openat2 with RESOLVE_BENEATH); a
// kernel without it gets a walk that refuses every symbolic link.
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "libtyx/tyx.h"
#include "http/static_file.h"

namespace {

// The path as a C string, or false for one holding NUL or too long.
bool c_path (const Str *s, char (&dest)[PATH_MAX])
{
  if (s->size >= PATH_MAX || memchr(s->ptr, 0, s->size))
    return false;
  memcpy(dest, s->ptr, s->size);
  dest[s->size] = 0;
  return true;
}

// Component by component, none of them a link, "..", or absolute.
int open_walk (int dir, char *path)
{
  if (path[0] == '/')
    return -1;
  int at = dup(dir);
  char *save = nullptr;
  for (char *name = strtok_r(path, "/", &save); at >= 0 && name;) {
    char *next = strtok_r(nullptr, "/", &save);
    if (! strcmp(name, "..")) {
      close(at);
      return -1;
    }
    int flags = O_NOFOLLOW | O_CLOEXEC |
      (next ? O_PATH | O_DIRECTORY : O_RDONLY | O_NOCTTY);
    int fd = openat(at, name, flags);
    close(at);
    at = fd;
    if (! next)
      return fd;
    name = next;
  }
  if (at >= 0)
    close(at);
  return -1;
}

} // namespace

Tag * http_file_open_beneath (const Str *folder, const Str *path, Tag *dest)
{
  TYX_ASSERT(folder && path && dest);
  tag_init_void(dest);
  char dir_path[PATH_MAX], file_path[PATH_MAX];
  if (! c_path(folder, dir_path) || ! c_path(path, file_path))
    return dest;
  int dir = open(dir_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0)
    return dest;
  open_how how = {};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  int fd = int(syscall(SYS_openat2, dir, file_path, &how, sizeof(how)));
  if (fd < 0 && (errno == ENOSYS || errno == EPERM))
    fd = open_walk(dir, file_path);
  close(dir);
  if (fd < 0)
    return dest;
  struct stat st;
  Tag pair;
  if (fstat(fd, &st) || ! S_ISREG(st.st_mode) || ! tag_init_tuple(&pair, 2)) {
    close(fd);
    return dest;
  }
  tag_init_s32(pair.data.tuple.tag, fd);
  tag_init_uw(pair.data.tuple.tag + 1, Uw(st.st_size));
  *dest = pair;
  return dest;
}
