/* tyx: reading from a Buf: raw values, packed integers, UTF-8
 * characters with line and column counting, literal texts, whole
 * reads, and pieces of text up to a terminator. */
#ifndef TYX_BUF_READ_H
#define TYX_BUF_READ_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Raw values in machine byte order; peeks leave rpos alone. */
TYX_API Sw buf_peek_u8 (Buf *buf, U8 *dest);
TYX_API Sw buf_peek_s8 (Buf *buf, S8 *dest);
TYX_API Sw buf_peek_bool (Buf *buf, Bool *dest);
TYX_API Sw buf_peek_u16 (Buf *buf, U16 *dest);
TYX_API Sw buf_peek_s16 (Buf *buf, S16 *dest);
TYX_API Sw buf_peek_u32 (Buf *buf, U32 *dest);
TYX_API Sw buf_peek_s32 (Buf *buf, S32 *dest);
TYX_API Sw buf_peek_f32 (Buf *buf, F32 *dest);
TYX_API Sw buf_peek_u64 (Buf *buf, U64 *dest);
TYX_API Sw buf_peek_s64 (Buf *buf, S64 *dest);
TYX_API Sw buf_peek_f64 (Buf *buf, F64 *dest);
TYX_API Sw buf_peek_sw (Buf *buf, Sw *dest);
TYX_API Sw buf_peek_uw (Buf *buf, Uw *dest);
TYX_API Sw buf_read_u8 (Buf *buf, U8 *dest);
TYX_API Sw buf_read_s8 (Buf *buf, S8 *dest);
TYX_API Sw buf_read_bool (Buf *buf, Bool *dest);
TYX_API Sw buf_read_u16 (Buf *buf, U16 *dest);
TYX_API Sw buf_read_s16 (Buf *buf, S16 *dest);
TYX_API Sw buf_read_u32 (Buf *buf, U32 *dest);
TYX_API Sw buf_read_s32 (Buf *buf, S32 *dest);
TYX_API Sw buf_read_f32 (Buf *buf, F32 *dest);
TYX_API Sw buf_read_u64 (Buf *buf, U64 *dest);
TYX_API Sw buf_read_s64 (Buf *buf, S64 *dest);
TYX_API Sw buf_read_f64 (Buf *buf, F64 *dest);
TYX_API Sw buf_read_sw (Buf *buf, Sw *dest);
TYX_API Sw buf_read_uw (Buf *buf, Uw *dest);

TYX_API Sw buf_read_integer (Buf *buf, Integer *dest);

/* Characters. */
TYX_API Sw buf_peek_character_utf8 (Buf *buf, Character *dest);
TYX_API Sw buf_read_character_utf8 (Buf *buf, Character *dest);
TYX_API Sw buf_peek_next_character_utf8 (Buf *buf, Character *dest);

/* Literal texts. */
TYX_API Sw buf_peek_str (Buf *buf, const Str *str);
TYX_API Sw buf_peek_1 (Buf *buf, const char *text);
TYX_API Sw buf_read_str (Buf *buf, const Str *str);
TYX_API Sw buf_read_1 (Buf *buf, const char *text);

/* Skipping. */
TYX_API Sw buf_ignore (Buf *buf, Uw n);
TYX_API Sw buf_ignore_line (Buf *buf);
TYX_API Sw buf_ignore_spaces (Buf *buf);
TYX_API Sw buf_ignore_spaces_but_newline (Buf *buf);
TYX_API Sw buf_ignore_newline (Buf *buf);

/* Whole reads. */
TYX_API Str * buf_read (Buf *buf, Uw n, Str *dest);
TYX_API Str * buf_read_max (Buf *buf, Str *dest);
TYX_API Sw    buf_peek_to_str (Buf *buf, Str *dest);
TYX_API Sw    buf_read_to_str (Buf *buf, Str *dest);
TYX_API Str * buf_slice_to_str (Buf *buf, Uw start, Uw end, Str *dest);

/* Up to a terminator, which is consumed but never part of the
 * result. */
TYX_API Sw buf_read_until_str_into_str (Buf *buf, const Str *end,
                                        Str *dest);
TYX_API Sw buf_read_until_1_into_str (Buf *buf, const char *end,
                                      Str *dest);
TYX_API Sw buf_read_line (Buf *buf, Str *dest);
TYX_API Sw buf_read_until_character_into_str (Buf *buf, Character end,
                                              Str *dest);
TYX_API Sw buf_read_until_list_into_str (Buf *buf, const List *end,
                                         Str *dest);
/* The text before the next white space, which stays unread. */
TYX_API Sw buf_read_until_space_into_str (Buf *buf, Str *dest);
/* One alphanumeric word; the separators around it are consumed. */
TYX_API Sw buf_read_word_into_str (Buf *buf, Str *dest);
TYX_API Sw buf_read_until_str_into_buf (Buf *buf, const Str *end,
                                        Buf *dest);
/* Into a file created or truncated (file_open_w). */
TYX_API Sw buf_read_until_str_into_file (Buf *buf, const Str *end,
                                         const Str *path);
/* Into a new file only: refuses an existing path or a symbolic link
 * and creates the file readable by its owner alone
 * (file_open_w_exclusive). For files named by untrusted input. */
TYX_API Sw buf_read_until_str_into_file_exclusive (Buf *buf,
                                                   const Str *end,
                                                   const Str *path);

TYX_EXTERN_C_END

#endif
