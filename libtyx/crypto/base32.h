/* tyx: Base32 text (RFC 4648: upper-case alphabet, "=" padding) of
 * the bytes of a Str, and back. */
#ifndef TYX_BASE32_H
#define TYX_BASE32_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Each writes dest only on success and answers NULL when memory runs
 * out. A non-empty result owns its bytes and has a zero byte behind
 * them; an empty one owns nothing. The decoder never refuses text: a
 * byte outside the alphabet ("=" included) is skipped but keeps its
 * place in its group of eight, so only well-formed text, padded or
 * not, decodes to the bytes that were encoded. */
TYX_API Str * base32_encode (const Str *src, Str *dest);
TYX_API Str * base32_decode (const Str *src, Str *dest);

TYX_EXTERN_C_END

#endif
