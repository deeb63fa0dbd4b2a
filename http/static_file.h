/* tyx_http: a file of an application's folder of static files, opened
 * so that no symbolic link leads out of that folder. */
#ifndef TYX_HTTP_STATIC_FILE_H
#define TYX_HTTP_STATIC_FILE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* dest: {fd, size}, an S32 descriptor open for reading on the regular
 * file at path inside folder and its size in bytes (a Uw), the caller
 * then owning the descriptor; Void when there is no such file, or when
 * reaching it would leave the folder: "..", an absolute path, or a
 * symbolic link pointing out of it (where the kernel cannot tell where
 * a link points, every link is refused). */
TYX_API Tag * http_file_open_beneath (const Str *folder, const Str *path,
                                      Tag *dest);

TYX_EXTERN_C_END

#endif
