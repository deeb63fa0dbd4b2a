/* tyx: new Strs made out of one: slices, substitution, case mapping,
 * the first word, and the base64url and hexadecimal encodings. Every
 * nonempty result owns its bytes, a zero byte after them. */
#ifndef TYX_STR_TRANSFORM_H
#define TYX_STR_TRANSFORM_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The bytes from start (inclusive) to end (exclusive); a negative
 * position p stands for size + p + 1. */
TYX_API Str * str_init_slice (Str *str, const Str *src, Sw start, Sw end);
/* Every occurrence of search replaced by replace, matched from the
 * left at character starts, without overlaps; the size twin answers
 * -1 for an empty search or text that is not UTF-8. */
TYX_API Str * str_init_subst (Str *str, const Str *src, const Str *search,
                              const Str *replace);
TYX_API Sw    str_init_subst_size (const Str *src, const Str *search,
                                   const Str *replace);
/* Every character mapped through the Unicode table. */
TYX_API Str * str_init_to_lower (Str *str, const Str *src);
TYX_API Str * str_init_to_upper (Str *str, const Str *src);
/* Only the first word: the characters after the leading spaces up to
 * the next space. */
TYX_API Str * str_trim (const Str *src, Str *dest);
/* base64url without padding. */
TYX_API Str * str_init_base64url (Str *str, const void *bytes, Uw length);
/* Two upper-case hexadecimal digits per byte. */
TYX_API Str * str_to_hex (const Str *src, Str *dest);

TYX_EXTERN_C_END

#endif
