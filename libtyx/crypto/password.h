/* tyx: password hashing and checking in the SHA-crypt "$6$" format,
 * over libcrypt. */
#ifndef TYX_PASSWORD_H
#define TYX_PASSWORD_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The SHA-crypt text of key under a "$6$" setting, checked after each
 * use by a known-answer test. A key or setting with a NUL byte, or a
 * setting SHA-crypt refuses, is reported and gives NULL. */
TYX_API Str *  crypt_sha512 (const Str *key, const Str *setting,
                             Str *dest);
/* A new hash, "$6$rounds=123456$", a random 16-character salt of the
 * URL-safe Base64 alphabet, "$" and the hash: 120 characters. */
TYX_API Str *  crypt_hash_password (const Str *password, Str *dest);
/* dest is true when password hashes to the stored hash, compared in
 * constant time; false otherwise, also when hashing fails. */
TYX_API Bool * crypt_check_password (const Str *password,
                                     const Str *hash, Bool *dest);

TYX_EXTERN_C_END

#endif
