/* tyx: Unicode characters and the table they are classified by. */
#ifndef TYX_CHARACTER_H
#define TYX_CHARACTER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* One code point of the Unicode table: general-category bits, the
 * name from the data (NULL when none) and the case counterparts
 * (0 when none). */
struct ucd_entry {
  U64 flags;
  const char *name;
  U64 to_lower;
  U64 to_upper;
};

/* One entry per code point, U+0000 to U+10FFFF, indexed directly.
 * Read-only to everyone but the loader that fills it (ucd.cpp). */
#define TYX_UCD_SIZE 0x110000
/* The table is reached through a pointer: an executable that names an
 * exported array would get a copy of all of it at start-up. */
TYX_API extern const UcdEntry * const g_ucd;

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
