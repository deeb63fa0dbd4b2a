/* tyx: the status of a file as the language's record holds it, read
 * from the system and converted back. */
#ifndef TYX_FILE_STAT_H
#define TYX_FILE_STAT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct stat;

/* Laid out like the language's record, member for member. The type is
 * a list of one symbol, file or directory, or NULL for any other kind
 * of file; the record owns it. Permission bits are not carried. */
typedef struct file_status {
  S64   dev;
  U64   ino;
  List *type;
  U64   nlink;
  U64   uid;
  U64   gid;
  S64   rdev;
  S64   size;
  S64   blksize;
  U64   blocks;
  Time  atime;
  Time  ctime;
  Time  mtime;
} FileStat;

/* stat of the path (links followed) into dest. */
TYX_API FileStat *    file_stat (const Str *path, FileStat *dest);
/* Rewrites every member of dest from st; the times' third words are
 * zero. */
TYX_API FileStat *    file_stat_init_struct_stat (FileStat *dest,
                                                  const struct stat *st);
/* Zeroes dest and fills it back from the record: the type gives the
 * regular-file or directory type bits. */
TYX_API struct stat * file_stat_to_struct_stat (const FileStat *src,
                                                struct stat *dest);

TYX_EXTERN_C_END

#endif
