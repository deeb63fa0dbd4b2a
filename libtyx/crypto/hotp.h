/* tyx: the HMAC-based one-time password of RFC 4226, six digits. */
#ifndef TYX_HOTP_H
#define TYX_HOTP_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* dest (7 bytes) receives the six digits and a zero byte. */
TYX_API void  hotp_value (const Str *secret, U64 counter, char *dest);
/* The counter is cast to U64, which reports a refusal; NULL then or
 * when memory runs out. */
TYX_API Str * hotp_value_str (const Str *secret, const Tag *counter,
                              Str *dest);

TYX_EXTERN_C_END

#endif
