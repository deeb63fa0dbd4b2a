// Directory listings as lists of Str.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/file_path.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/file_list.h"
#include "libtyx/compound/list.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"

namespace {

constexpr Uw PATH_SIZE = 1024;

// A list built at its end; release() frees what was built.
struct Appender {
  List *head = nullptr;
  List **tail = &head;

  bool push (const char *bytes, Uw size)
  {
    List *node = list_new(nullptr);
    if (! node)
      return false;
    node->tag.type = TAG_STR;
    if (size ? ! str_init_alloc_copy(&node->tag.data.str, size, bytes)
             : ! str_init_empty(&node->tag.data.str)) {
      free(node);
      return false;
    }
    *tail = node;
    tail = &node->next.data.plist;
    return true;
  }

  void release ()
  {
    list_delete_all(head);
    head = nullptr;
    tail = &head;
  }
};

// The directories a walk has entered, by device and inode.
struct Visited {
  struct Id { dev_t dev; ino_t ino; };
  Id *ids = nullptr;
  Uw count = 0;
  Uw capacity = 0;

  // True when path names a directory not seen before, which is then
  // remembered; false when seen, or when it cannot be stat'ed or the
  // memory runs out (*failed set).
  bool first_visit (const char *path, bool *failed)
  {
    struct stat st;
    if (stat(path, &st))
      return false;
    for (Uw i = 0; i < count; i++)
      if (ids[i].dev == st.st_dev && ids[i].ino == st.st_ino)
        return false;
    if (count == capacity) {
      Uw n = capacity ? capacity * 2 : 16;
      Id *grown = static_cast<Id *>(realloc(ids, n * sizeof(Id)));
      if (! grown) {
        err_puts("file_list_recursive: failed to allocate memory");
        *failed = true;
        return false;
      }
      ids = grown;
      capacity = n;
    }
    ids[count++] = Id{st.st_dev, st.st_ino};
    return true;
  }
};

void report_opendir (const char *fn, const Str *path, bool inspect)
{
  err_write_1(fn);
  err_write_1(": opendir: ");
  err_write_1(strerror(errno));
  err_write_1(": ");
  if (inspect)
    err_inspect_str(path);
  else
    err_write_str(path);
}

// Appends the files of the directory at dir (terminated, of size bytes
// before its added "/") to files and its new subdirectories to queue.
bool list_one (char *dir, Uw size, const Str *start, Appender &files,
               Appender &queue, Visited &visited)
{
  DIR *d = opendir(dir);
  if (! d) {
    report_opendir("file_list_recursive", start, true);
    return false;
  }
  dir[size++] = '/';
  bool ok = true;
  while (const struct dirent *e = readdir(d)) {
    if (e->d_name[0] == '.')
      continue;
    Uw n = strlen(e->d_name);
    if (size + n >= PATH_SIZE) {
      err_puts("file_list_recursive: path is longer than PATH_MAX 2");
      ok = false;
      break;
    }
    memcpy(dir + size, e->d_name, n + 1);
    bool failed = false;
    if (file_is_directory_1(dir)) {
      if (visited.first_visit(dir, &failed) && ! queue.push(dir, size + n))
        failed = true;
    }
    else if (! files.push(dir, size + n))
      failed = true;
    if (failed) {
      ok = false;
      break;
    }
  }
  closedir(d);
  return ok;
}

} // namespace

List ** file_list (const Str *path, List **dest)
{
  char buf[PATH_SIZE];
  if (path->size >= PATH_SIZE) {
    errno = ENAMETOOLONG;
    report_opendir("file_list", path, false);
    return nullptr;
  }
  memcpy(buf, path->ptr, path->size);
  buf[path->size] = 0;
  DIR *d = opendir(buf);
  if (! d) {
    report_opendir("file_list", path, false);
    return nullptr;
  }
  Appender names;
  bool ok = true;
  while (const struct dirent *e = readdir(d))
    if (! (ok = names.push(e->d_name, strlen(e->d_name))))
      break;
  closedir(d);
  if (! ok) {
    names.release();
    return nullptr;
  }
  *dest = names.head;
  return dest;
}

// Breadth first over a queue of directories still to read.
List ** file_list_recursive (const Str *path, List **dest)
{
  Appender files, queue;
  Visited visited;
  bool ok = queue.push(path->ptr, path->size);
  for (const List *next = queue.head; ok && next;
       next = next->next.data.plist) {
    const Str *dir = &next->tag.data.str;
    if (dir->size > PATH_SIZE - 3) {
      err_puts("file_list_recursive: path is longer than PATH_MAX 1");
      ok = false;
      break;
    }
    char buf[PATH_SIZE];
    memcpy(buf, dir->ptr, dir->size);
    buf[dir->size] = 0;
    bool failed = false;
    if (next == queue.head)
      visited.first_visit(buf, &failed);
    ok = ! failed && list_one(buf, dir->size, path, files, queue, visited);
  }
  queue.release();
  free(visited.ids);
  if (! ok) {
    files.release();
    return nullptr;
  }
  *dest = files.head;
  return dest;
}
