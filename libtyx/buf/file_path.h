/* tyx: paths: access tests, the directory part of a path, the working
 * directory and the search along the environment's search path. */
#ifndef TYX_FILE_PATH_H
#define TYX_FILE_PATH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool  file_access (const Str *path, const Sym *mode);
TYX_API Str * file_dirname (const Str *path, Str *dest);
TYX_API Str * file_pwd (Str *dest);
TYX_API Str * file_search (const Str *name, const Sym *mode, Str *dest);

TYX_EXTERN_C_END

#endif
