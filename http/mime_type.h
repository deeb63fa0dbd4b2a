/* tyx HTTP library: the MIME types of file extensions, kept as facts
 * (extension, mime_type, type) of the current environment's database,
 * and loaded from a "types { type ext ...; ... }" file. */
#ifndef TYX_HTTP_MIME_TYPE_H
#define TYX_HTTP_MIME_TYPE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* *dest is true when the whole file was read and every mapping
 * stored; mappings stored before a failure stay. */
TYX_API bool *       http_mime_type_load (const Str *path, bool *dest);
TYX_API bool         http_mime_type_buf_parse (Buf *buf);
TYX_API bool         http_mime_type_buf_parse_type (Buf *buf);
/* Replaces any earlier type of the extension (a Sym tag). */
TYX_API bool *       http_mime_type_def (const Tag *extension,
                                         const Sym * const *type,
                                         bool *dest);
/* The extension's type (exact, case-sensitive), or the symbol
 * application/octet-stream; never fails. */
TYX_API const Sym ** http_mime_type (const Str *extension,
                                     const Sym **dest);

TYX_EXTERN_C_END

#endif
