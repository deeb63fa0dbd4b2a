/* tyx: directory listings as lists of Str: the entries of one
 * directory, and the files of a whole tree. */
#ifndef TYX_FILE_LIST_H
#define TYX_FILE_LIST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Every entry's name in the order the system gives, "." and ".."
 * included. */
TYX_API List ** file_list (const Str *path, List **dest);
/* The full path of every file below path that is not a directory,
 * directory by directory breadth first; names beginning with "." are
 * neither listed nor entered. A directory reached again (through a
 * symbolic link) is not entered again, so a loop of links ends. NULL
 * with a report when a directory cannot be read. */
TYX_API List ** file_list_recursive (const Str *path, List **dest);

TYX_EXTERN_C_END

#endif
