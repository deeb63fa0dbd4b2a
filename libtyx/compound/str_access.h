/* tyx: a Str indexed by a cell: its characters by a key path of one
 * index, its bytes by an offset. */
#ifndef TYX_STR_ACCESS_H
#define TYX_STR_ACCESS_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * str_access (const Str *str, List * const *key, Tag *dest);
TYX_API U8 *  str_byte (const Str *str, const Tag *index, U8 *dest);
TYX_API U8 *  str_char_u8 (const Str *str, const Tag *index, U8 *dest);

TYX_EXTERN_C_END

#endif
