/* tyx: digit sets and the RFC 4648 alphabets, shared by the number
 * reader, the printer and the text encoders: the character at index d
 * is the digit of value d. */
#ifndef TYX_STR_ALPHABET_H
#define TYX_STR_ALPHABET_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_DATA extern const Str g_tyx_base_binary;
TYX_DATA extern const Str g_tyx_base_octal;
TYX_DATA extern const Str g_tyx_base_decimal;
TYX_DATA extern const Str g_tyx_base_hexadecimal;
TYX_DATA extern const Str g_tyx_bases_hexadecimal[2];
TYX_DATA extern const Str g_tyx_base32;
TYX_DATA extern const Str g_tyx_base64;
TYX_DATA extern const Str g_tyx_base64url;

TYX_EXTERN_C_END

#endif
