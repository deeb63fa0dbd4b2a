/* tyx: paths: access, existence and type tests, modification times,
 * the parts of a path, the working directory, the search along the
 * environment's search path, and removing a tree. */
#ifndef TYX_FILE_PATH_H
#define TYX_FILE_PATH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool  file_access (const Str *path, const Sym *mode);
TYX_API Str * file_dirname (const Str *path, Str *dest);
TYX_API Str * file_pwd (Str *dest);
TYX_API Str * file_search (const Str *name, const Sym *mode, Str *dest);
/* True when lstat succeeds: a dangling symbolic link exists. */
TYX_API Bool * file_exists (const Str *path, Bool *dest);
/* The text after the path's last "." unless that dot is its first byte;
 * the last dot anywhere in the path counts. */
TYX_API Str *  file_ext (const Str *path, Str *dest);
/* Follows symbolic links; false for a missing path, NULL with a report
 * on any other error. */
TYX_API Bool * file_is_directory (const Str *path, Bool *dest);
/* file_is_directory, and false with a second report when it fails. */
TYX_API Bool   file_is_directory_1 (const char *path);
/* Does not follow symbolic links; false for a missing path, NULL with a
 * report on any other error. */
TYX_API Bool * file_is_regular (const Str *path, Bool *dest);
/* The text after the last "/"; the whole path when it has none. */
TYX_API Str *  file_name (const Str *path, Str *dest);
/* The modification time (stat, so a link gives its target's); the
 * third word is zero. */
TYX_API Time * file_mtime (const Str *path, Time *dest);
/* Removes the path and, for a directory, everything below it. Symbolic
 * links are removed, never followed, and each directory is entered
 * through the descriptor of its parent, so nothing outside the tree is
 * touched even when the tree changes during the walk. Stops at the
 * first failure; what was removed until then stays removed. */
TYX_API bool   file_rm_rf (const Str *path);

TYX_EXTERN_C_END

#endif
