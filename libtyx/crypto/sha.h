/* tyx: SHA-1 digests, HMAC-SHA1 (RFC 2104) and the SHA-256 digest of
 * a Str as hexadecimal text, over libmd. */
#ifndef TYX_SHA_H
#define TYX_SHA_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* dest receives the 20-byte digest. */
TYX_API void  sha1 (U8 *dest, const void *data, Uw size);
TYX_API void  sha1_hmac (const Str *key, const Str *message, U8 *dest);
/* dest holds the 20 raw bytes; NULL when memory runs out. */
TYX_API Str * sha1_hmac_str (const Str *key, const Str *message,
                             Str *dest);
/* dest holds 64 lower-case hexadecimal digits; NULL when memory runs
 * out. */
TYX_API Str * sha256_str_to_hex (const Str *src, Str *dest);

TYX_EXTERN_C_END

#endif
