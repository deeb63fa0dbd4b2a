/* tyx: Base32 and Base64 text (RFC 4648: the upper-case Base32 and
 * the standard Base64 alphabet, "=" padding) of the bytes of a Str,
 * and back. */
#ifndef TYX_CODEC_H
#define TYX_CODEC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Each writes dest only on success and answers NULL when memory runs
 * out. A non-empty result owns its bytes and has a zero byte behind
 * them; an empty one owns nothing. The decoders never refuse text: a
 * byte outside the alphabet ("=", a line break, the "-" and "_" of
 * URL-safe Base64) is skipped but keeps its place in its group of
 * eight (Base32) or four (Base64) characters, so only well-formed
 * text, padded or not, decodes to the bytes that were encoded. */
TYX_API Str * base32_encode (const Str *src, Str *dest);
TYX_API Str * base32_decode (const Str *src, Str *dest);
TYX_API Str * base64_encode (const Str *src, Str *dest);
TYX_API Str * base64_decode (const Str *src, Str *dest);

TYX_EXTERN_C_END

#endif
