/* tyx: paths handed to the system, shared by the file operations; not
 * exported. */
#ifndef TYX_FILE_INTERNAL_H
#define TYX_FILE_INTERNAL_H

#include <sys/stat.h>
#include "libtyx/base/types.h"

constexpr Uw FILE_PATH_SIZE = 1024;

/* The path as a C string in buf, which holds FILE_PATH_SIZE bytes;
 * false, with errno set, when it does not fit or holds a NUL byte (the
 * system would see a shorter path: another file). */
bool file_c_path (const Str *path, char *buf);

/* "<fn>: <error text of e>: <path as it is>\n" */
void file_report_errno (const char *fn, int e, const Str *path);

/* stat of the path (links followed); false after the report above. */
bool file_stat_report (const Str *path, struct stat *st, const char *fn);

#endif
