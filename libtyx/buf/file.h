/* tyx: whole-file operations and raw descriptors. Paths are Str
 * values handed to the system as C strings. */
#ifndef TYX_FILE_H
#define TYX_FILE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Descriptors. */
TYX_API Bool * fd_is_a_tty (S64 fd, Bool *dest);
TYX_API Str *  fd_read_until_eof (S64 fd, Str *dest);
TYX_API bool   fd_set_blocking (S64 fd, Bool blocking);

/* Files. */
TYX_API Sw     file_copy (const char *from, const char *to);
TYX_API bool   file_link (const Str *from, const Str *to);
TYX_API FILE * file_open (const Str *path, const char *mode);
TYX_API S64 *  file_open_r (const Str *path, S64 *dest);
TYX_API S64 *  file_open_w (const Str *path, S64 *dest);
/* A new file only (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0600): for
 * files whose path an untrusted party may influence. */
TYX_API S64 *  file_open_w_exclusive (const Str *path, S64 *dest);
TYX_API Str *  file_read_all (const Str *path, Str *dest);
TYX_API Str *  file_read_max (const Str *path, Uw size, Str *dest);
TYX_API Str *  file_read_slice (const Str *path, Uw start, Uw end,
                                Str *dest);
TYX_API bool   file_rename (const Str *from, const Str *to);
TYX_API bool   file_rmdir (const Str *path);
TYX_API U8 *   file_sha1 (const Str *path, U8 *dest);
TYX_API U8 *   file_sha512 (const Str *path, U8 *dest);
/* The digests in URL-safe Base64 without padding. */
TYX_API Str *  file_sha1_base64url (const Str *path, Str *dest);
TYX_API Str *  file_sha512_base64url (const Str *path, Str *dest);
TYX_API bool   file_unlink (const Str *path);
TYX_API bool   file_write (const Str *path, const Str *data);
TYX_API Sw     file_write_str (const Str *path, const Str *data);

TYX_EXTERN_C_END

#endif
