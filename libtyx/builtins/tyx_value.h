/* tyx: builtins that reach into values, print and convert them, and
 * read values from text, for programs. Each answers its destination,
 * or NULL after a report. */
#ifndef TYX_TYX_VALUE_H
#define TYX_TYX_VALUE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Access: `p.x`, `l[i]` and key paths. */
TYX_API Tag *   tyx_access (const Tag *value, List * const *key_path,
                            Tag *dest);
TYX_API Tag *   tyx_address_of (const Ident *ident, Tag *dest);
TYX_API Tag *   tyx_array_dimension (const Array *array, const Tag *index,
                                     Tag *dest);
TYX_API Uw *    tyx_offsetof (const Sym * const *module,
                              const Sym * const *member, Uw *dest);
TYX_API Tag *   tyx_struct_put (const Tag *value, const Sym * const *member,
                                const Tag *member_value, Tag *dest);

/* Types and numbers. */
TYX_API Bool *  tyx_must_clean (const Sym * const *type, Bool *dest);
TYX_API TagType tyx_tag_type (const Tag *value);
TYX_API Tag *   tyx_integer_reduce (const Tag *value, Tag *dest);

/* Lists. */
TYX_API Tag *   tyx_plist_length (List * const *list, Tag *dest);
TYX_API Tag *   tyx_plist_to_array (List * const *list,
                                    const Sym * const *array_type,
                                    Tag *dest);

/* Printing, text and reading. */
TYX_API Sw      tyx_puts (const Tag *value);
/* The text of a value: a List's elements joined, a Str copied, any
 * other value as str_init_cast gives it. */
TYX_API Str *   tyx_str (const Tag *value, Str *dest);
TYX_API Tag *   tyx_parse_tag (Tag *dest, const Str *text);
TYX_API Tag *   tyx_buf_parse_tag (Buf *buf, Tag *dest);
TYX_API Str *   tyx_buf_read_line (Buf *buf, Str *dest);
/* The same as a value: the line as a Str, or void once the source has
 * ended with nothing left. */
TYX_API Tag *   tyx_buf_read_line_tag (Buf *buf, Tag *dest);
TYX_API Str *   tyx_buf_read_to_str (Buf *buf, Str *dest);

TYX_EXTERN_C_END

#endif
