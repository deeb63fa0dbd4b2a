/* tyx: readers of lists, maps, tuples, structs, arrays, pointers,
 * variables, copy-on-write cells and times, with their tag wrappers.
 * Each answers the bytes read, 0 for text that is not its construct,
 * negative on an error, as every parse operation does. */
#ifndef TYX_BUF_PARSE_COMPOUND_H
#define TYX_BUF_PARSE_COMPOUND_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Lists, maps and tuples. */
TYX_API Sw buf_parse_plist (Buf *buf, List **dest);
TYX_API Sw buf_parse_list_tag (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_plist_paren (Buf *buf, List **dest);
TYX_API Sw buf_parse_map (Buf *buf, Map *dest);
TYX_API Sw buf_parse_map_key (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_map_key_str (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_map_key_sym (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_map_key_tag (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tuple (Buf *buf, Tuple *dest);

/* Structs and arrays. */
TYX_API Sw buf_parse_struct (Buf *buf, Struct *dest);
TYX_API Sw buf_parse_pstruct (Buf *buf, Struct **dest);
TYX_API Sw buf_parse_array (Buf *buf, Array *dest);
TYX_API Sw buf_peek_array_dimension_count (Buf *buf, Array *dest);
TYX_API Sw buf_parse_array_dimension_count (Buf *buf, Array *dest);
TYX_API Sw buf_peek_array_dimensions (Buf *buf, Array *dest);
TYX_API Sw buf_parse_array_dimensions (Buf *buf, Array *dest);
TYX_API Sw buf_parse_array_dimensions_rec (Buf *buf, Array *dest,
                                           Uw *counters, Uw level);
TYX_API Sw buf_parse_array_data (Buf *buf, Array *dest);
TYX_API Sw buf_parse_array_data_rec (Buf *buf, Array *dest, Uw *counters,
                                     Tag **cursor, Uw level);

/* Pointers, variables, cells and times. */
TYX_API Sw buf_parse_pointer (Buf *buf, Pointer *dest);
TYX_API Sw buf_parse_ptr (Buf *buf, void **dest);
TYX_API Sw buf_parse_ptr_free (Buf *buf, void **dest);
TYX_API Sw buf_parse_ptag (Buf *buf, Tag **dest);
TYX_API Sw buf_parse_pvar (Buf *buf, Var **dest);
TYX_API Sw buf_parse_cow (Buf *buf, Cow *dest);
TYX_API Sw buf_parse_pcow (Buf *buf, Cow **dest);
TYX_API Sw buf_parse_time (Buf *buf, Time *dest);
TYX_API Sw buf_parse_time_as_sw (Buf *buf, Time *dest);
TYX_API Sw buf_parse_time_as_tags (Buf *buf, Time *dest);

/* Tag wrappers: the construct's type code is set on success only. */
TYX_API Sw buf_parse_tag_plist (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_map (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_tuple (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pstruct (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_array (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pointer (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_ptr (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_ptr_free (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pvar (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_cow (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_time (Buf *buf, Tag *dest);

TYX_EXTERN_C_END

#endif
