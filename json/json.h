/* tyx_json: JSON text read into values (null, booleans, numbers,
 * strings and objects as Void, Bool, numbers, Str and Map) and values
 * written as JSON text; arrays have no counterpart either way. */
#ifndef TYX_JSON_H
#define TYX_JSON_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* Writers: the bytes written, or a negative value after a message on
 * the error Buf. Each _size twin counts what its writer would write
 * from the given indentation state. */
TYX_API Sw json_buf_inspect (Buf *buf, const Tag *tag);
TYX_API Sw json_buf_inspect_size (Pretty *pretty, const Tag *tag);
TYX_API Sw json_buf_inspect_map (Buf *buf, const Map *map);
TYX_API Sw json_buf_inspect_map_size (Pretty *pretty, const Map *map);
TYX_API Sw json_buf_inspect_tag_number (Buf *buf, const Tag *tag);
TYX_API Sw json_buf_inspect_tag_number_size (Pretty *pretty,
                                             const Tag *tag);
TYX_API Sw json_buf_inspect_void (Buf *buf);
TYX_API Sw json_buf_inspect_void_size (Pretty *pretty);

/* Readers: the destination, or NULL (no message) when the text there
 * is not a value of that kind; the read position then stays. Leading
 * blanks are not skipped. */
TYX_API Tag * json_buf_parse (Buf *buf, Tag *dest);
TYX_API Tag * json_buf_parse_map (Buf *buf, Tag *dest);
TYX_API Tag * json_buf_parse_str (Buf *buf, Tag *dest);
TYX_API Tag * json_buf_parse_number (Buf *buf, Tag *dest);
TYX_API Tag * json_buf_parse_bool (Buf *buf, Tag *dest);
TYX_API Tag * json_buf_parse_null (Buf *buf, Tag *dest);

/* One value from the start of the text; the text after it is not
 * looked at. */
TYX_API Tag * json_from_str (const Str *text, Tag *dest);
/* The JSON text of a value, allocated once at its exact size. */
TYX_API Str * json_to_str (const Tag *tag, Str *dest);

TYX_EXTERN_C_END

#endif
