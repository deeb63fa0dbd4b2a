/* tyx: Unicode characters and the table they are classified by. */
#ifndef TYX_CHARACTER_H
#define TYX_CHARACTER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* One code point of the Unicode table: general-category bits, the
 * offset of the name from the data among the table's names (0 when
 * none; ucd_name reads it) and the case counterparts (0 when none).
 * An offset rather than a pointer keeps the table free of relocations:
 * it stays constant data that no page of is touched until looked up. */
struct ucd_entry {
  U64 flags;
  U64 name;
  U64 to_lower;
  U64 to_upper;
};

/* The table covers U+0000 to U+10FFFF. */
#define TYX_UCD_SIZE 0x110000

/* The entry of a code point: never NULL; the all-zero entry for a code
 * point the data has no row for and for any value above U+10FFFF. */
TYX_API const UcdEntry * ucd_entry (Character c);
/* The name of a code point as the data gives it, placeholders such as
 * "<control>" included; NULL when the data has no row for it. The text
 * is the table's own, constant. */
TYX_API const char *     ucd_name (Character c);

TYX_API Character   character_1 (const char *text);
TYX_API Character * character_init_copy (Character *dest,
                                         const Character *src);

TYX_API bool      character_is_alphabetic (Character c);
TYX_API bool      character_is_alphanum (Character c);
TYX_API bool      character_is_digit (Character c);
TYX_API bool      character_is_lowercase (Character c);
TYX_API bool      character_is_uppercase (Character c);
TYX_API bool      character_is_printable (Character c);
TYX_API bool      character_is_space (Character c);
TYX_API Character character_to_lower (Character c);
TYX_API Character character_to_upper (Character c);
TYX_API Character character_switch_case (Character c);

TYX_API Sw character_utf8 (Character c, char *dest);
TYX_API Sw character_utf8_size (Character c);

TYX_EXTERN_C_END

#endif
