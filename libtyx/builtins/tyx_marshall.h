/* tyx: the marshall writer and reader for programs, held as Ptr
 * values (a writer or reader arrives as a pointer to its pointer), and
 * one value to and from a marshalled Str. */
#ifndef TYX_TYX_MARSHALL_H
#define TYX_TYX_MARSHALL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A writer that takes values one after the other. */
TYX_API void ** tyx_marshall_new (void **dest);
TYX_API void    tyx_marshall_delete (Marshall **m);
TYX_API bool    tyx_marshall_tag (Marshall **m, const Tag *value);
TYX_API Str *   tyx_marshall_to_str (Marshall **m, Str *dest);
TYX_API Str *   tyx_marshall_tag_to_str (const Tag *value, Str *dest);

/* A reader that gives them back in writing order. A reader made here
 * reads no function (see MarshallRead). tyx_marshall_read_tag fills an
 * argument, for native callers; tyx_marshall_read_next answers the
 * value as a program receives one. */
TYX_API void ** tyx_marshall_read_new (void **dest);
TYX_API void ** tyx_marshall_read_new_str (void **dest, const Str *text);
TYX_API void    tyx_marshall_read_delete (MarshallRead **mr);
TYX_API bool    tyx_marshall_read_tag (MarshallRead **mr, Tag *dest);
TYX_API Tag *   tyx_marshall_read_next (MarshallRead **mr, Tag *dest);
TYX_API Tag *   tyx_marshall_read_tag_from_str (const Str *text, Tag *dest);

TYX_EXTERN_C_END

#endif
