/* tyx: creating a directory together with its missing parents. */
#ifndef TYX_FILE_ENSURE_H
#define TYX_FILE_ENSURE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* True when the path exists (as anything) or was created, its missing
 * parents first, each with mode (any value that converts to U32). */
TYX_API bool file_ensure_directory (const Str *path, const Tag *mode);
/* file_ensure_directory of the path's directory part; false for "/".
 * A bare file name has the empty directory part, which mkdir refuses. */
TYX_API bool file_ensure_parent_directory (const Str *path,
                                           const Tag *mode);

TYX_EXTERN_C_END

#endif
