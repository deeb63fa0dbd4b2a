/* tyx: random Strs of Base32 and base64url characters, for salts and
 * tokens; the length is any integer value. */
#ifndef TYX_STR_RANDOM_H
#define TYX_STR_RANDOM_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A length of 0 gives an owned empty string. */
TYX_API Str * str_init_random_base32 (Str *str, const Tag *length);
/* A length of 0 is refused. */
TYX_API Str * str_init_random_base64 (Str *str, const Tag *length);

TYX_EXTERN_C_END

#endif
