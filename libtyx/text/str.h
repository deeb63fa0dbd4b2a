/* tyx: Str, the text value: bytes, a 32-bit size and an optional
 * owned block. A copy of the record serves as a reading cursor. */
#ifndef TYX_STR_H
#define TYX_STR_H

#include <stdarg.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Str * str_init (Str *str, void *free, Uw size, const void *bytes);
/* The text is not copied: it must outlive the record, unless free names the block that holds it
   and so passes it to the record. */
TYX_API Str * str_init_1 (Str *str, void *free, const char *text);
/* The pointer is null here, whereas str_new_empty and an empty str_init_copy point at a constant
   "". */
TYX_API Str * str_init_empty (Str *str);
/* Allocates size + 1 zero bytes, so the text stays terminated even when all size bytes are filled
   in. */
TYX_API Str * str_init_alloc (Str *str, Uw size);
/* A null bytes pointer gives a zero-filled block. As with the other init functions, the old
   contents of str are overwritten without being released. */
TYX_API Str * str_init_alloc_copy (Str *str, Uw size, const void *bytes);
TYX_API Str * str_init_1_alloc (Str *str, const char *text);
TYX_API Str * str_init_copy_1 (Str *str, const char *text);
TYX_API Str * str_init_copy (Str *str, const Str *src);
/* Uses up ap, so the caller must not read further arguments from it and still has to call va_end. */
TYX_API Str * str_init_vf (Str *str, const char *format, va_list ap);
TYX_API Str * str_init_f (Str *str, const char *format, ...)
  __attribute__((format(printf, 2, 3)));

/* If this returns null, the block passed as free has not been released and still belongs to the
   caller. */
TYX_API Str * str_new (void *free, Uw size, const void *bytes);
TYX_API Str * str_new_1 (void *free, const char *text);
TYX_API Str * str_new_1_alloc (const char *text);
/* With a size of 0, bytes is not read and may be null; the result is a new empty record that owns
   no block. */
TYX_API Str * str_new_cpy (const void *bytes, Uw size);
TYX_API Str * str_new_copy (const Str *src);
TYX_API Str * str_new_empty (void);
TYX_API Str * str_new_vf (const char *format, va_list ap);
TYX_API Str * str_new_f (const char *format, ...)
  __attribute__((format(printf, 1, 2)));

/* Frees the owned block but leaves the fields as they were, so it must run once per block. A copy
   used as a cursor shares that block and must not be cleaned as well. */
TYX_API void  str_clean (Str *str);
/* Also frees the record itself, so it suits the results of the str_new functions, not a record on
   the stack. */
TYX_API void  str_delete (Str *str);

/* UTF-8 reading on a cursor. */
TYX_API Sw    str_peek_character_utf8 (const Str *str, Character *dest);
TYX_API Sw    str_read_character_utf8 (Str *str, Character *dest);
TYX_API Sw    str_read_u8 (Str *str, U8 *dest);

/* Queries. Positions are byte offsets unless said otherwise. */
TYX_API bool   str_is_utf8 (const Str *str);
TYX_API Sw     str_length_utf8 (const Str *str);
TYX_API Tag *  str_size (const Str *str, Tag *dest);
TYX_API Sw     str_character (const Str *str, Uw index, Character *dest);
TYX_API Uw *   str_sw_pos_to_uw (Sw pos, Uw size, Uw *dest);
/* Character indices. */
TYX_API Sw     str_character_position (const Str *str, Character c);
TYX_API Sw     str_character_position_last (const Str *str, Character c);
TYX_API Sw     str_rindex_character (const Str *str, Character c,
                                     Sw start, Sw end);
TYX_API Sw     str_position_1 (const Str *str, const char *token);
TYX_API Sw     str_position_str (const Str *str, const Str *token);
TYX_API bool * str_has_str (const Str *str, const Str *token, bool *dest);
TYX_API bool * str_has_characters (const Str *str, const Str *set,
                                   bool *dest);
TYX_API bool * str_starts_with (const Str *str, const Str *start,
                                bool *dest);
TYX_API bool * str_ends_with (const Str *str, const Str *end, bool *dest);
TYX_API bool * str_ends_with_1 (const Str *str, const char *end,
                                bool *dest);
TYX_API bool * str_starts_with_case_insensitive (const Str *str,
                                                 const Str *start,
                                                 bool *dest);
TYX_API bool   str_character_is_reserved (Character c);
TYX_API bool * str_has_reserved_characters (const Str *str, bool *dest);

TYX_EXTERN_C_END

#endif
