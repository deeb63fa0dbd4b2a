/* tyx_http: percent-escaping of text for URLs, its decoding, and
 * application/x-www-form-urlencoded bodies read into name/value pairs. */
#ifndef TYX_HTTP_URL_H
#define TYX_HTTP_URL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Each UTF-8 byte of a character listed in URL.escapes becomes "%XX";
 * so does a byte that begins no valid UTF-8 character. */
TYX_API Str * url_escape (const Str *src, Str *dest);
TYX_API Sw    url_escape_size (const Str *src);

/* "+" is a blank and "%XX" a byte; a malformed escape is kept as text
 * and a byte that begins no UTF-8 character passes through unchanged,
 * so the result may hold any byte (a router checks what it needs). */
TYX_API Str * url_unescape (const Str *src, Str *dest);
TYX_API Sw    url_unescape_size (const Str *src);

/* The pairs {name, value} of a form body in input order, both decoded;
 * a pair with an empty name or value is dropped. NULL after a message
 * when a name or value decodes to bytes that are not UTF-8. */
TYX_API Tag * url_www_form_decode (const Str *src, Tag *dest);

TYX_EXTERN_C_END

#endif
