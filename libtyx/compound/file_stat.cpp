// The status of a file as the language's record holds it.
#include <cstddef>
#include <sys/stat.h>
#include "libtyx/buf/file_internal.h"
#include "libtyx/compound/file_stat.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"

// The language's record: ten 8-byte members, then three Times.
static_assert(offsetof(FileStat, type) == 16);
static_assert(offsetof(FileStat, atime) == 80);
static_assert(sizeof(FileStat) == 80 + 3 * sizeof(Time));

namespace {

// The members that are numbers and the times, each with the member of
// the system's structure it mirrors: the one list both conversions
// expand.
#define FILE_STAT_NUMBERS(X)                                            \
  X(dev, st_dev) X(ino, st_ino) X(nlink, st_nlink) X(uid, st_uid)        \
  X(gid, st_gid) X(rdev, st_rdev) X(size, st_size)                       \
  X(blksize, st_blksize) X(blocks, st_blocks)
#define FILE_STAT_TIMES(X)                                              \
  X(atime, st_atim) X(ctime, st_ctim) X(mtime, st_mtim)

void time_from (Time *dest, const struct timespec *ts)
{
  dest->tv_sec = ts->tv_sec;
  dest->tv_nsec = ts->tv_nsec;
  dest->tag = nullptr;
}

void time_to (struct timespec *dest, const Time *src)
{
  dest->tv_sec = src->tv_sec;
  dest->tv_nsec = src->tv_nsec;
}

// The symbol the record's type list holds; NULL when there is none.
const Sym * type_sym (const FileStat *st)
{
  const List *l = st->type;
  if (! l || l->tag.type != TAG_PSYM)
    return nullptr;
  return l->tag.data.psym;
}

} // namespace

FileStat * file_stat (const Str *path, FileStat *dest)
{
  struct stat st;
  if (! file_stat_report(path, &st, "file_stat"))
    return nullptr;
  return file_stat_init_struct_stat(dest, &st);
}

// All three times are kept, in the members file_stat_to_struct_stat
// reads them from, so a round trip loses none. The type is tested as a
// whole: a socket or a block device is neither a file nor a directory.
FileStat * file_stat_init_struct_stat (FileStat *dest,
                                       const struct stat *st)
{
  const Sym *type = nullptr;
  if (S_ISREG(st->st_mode))
    type = &g_sym_file;
  else if (S_ISDIR(st->st_mode))
    type = &g_sym_directory;
  List *list = nullptr;
  if (type) {
    if (! (list = list_new(nullptr)))
      return nullptr;
    list->tag.type = TAG_PSYM;
    list->tag.data.psym = type;
  }
  *dest = FileStat{};
  dest->type = list;
#define X(field, st_field) \
  dest->field = static_cast<decltype(dest->field)>(st->st_field);
  FILE_STAT_NUMBERS(X)
#undef X
#define X(field, st_field) time_from(&dest->field, &st->st_field);
  FILE_STAT_TIMES(X)
#undef X
  return dest;
}

struct stat * file_stat_to_struct_stat (const FileStat *src,
                                        struct stat *dest)
{
  *dest = {};
  const Sym *type = type_sym(src);
  if (type == &g_sym_file)
    dest->st_mode = S_IFREG;
  else if (type == &g_sym_directory)
    dest->st_mode = S_IFDIR;
#define X(field, st_field) \
  dest->st_field = static_cast<decltype(dest->st_field)>(src->field);
  FILE_STAT_NUMBERS(X)
#undef X
#define X(field, st_field) time_to(&dest->st_field, &src->field);
  FILE_STAT_TIMES(X)
#undef X
  return dest;
}
