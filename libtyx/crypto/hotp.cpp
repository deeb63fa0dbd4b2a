// HOTP (RFC 4226): HMAC-SHA1 of the counter, dynamically truncated to
// 31 bits, kept modulo 10^6 as six digits with leading zeros.
#include <cstring>
#include <sha1.h>
#include "libtyx/crypto/hotp.h"
#include "libtyx/crypto/sha.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

void hotp_value (const Str *secret, U64 counter, char *dest)
{
  // The counter is hashed as eight bytes, most significant first. Filling from the end lets each
  // shift bring down the next higher byte.
  char message_bytes[8];
  for (int i = 7; i >= 0; i--, counter >>= 8)
    message_bytes[i] = static_cast<char>(counter & 0xFF);
  Str message = {nullptr, sizeof(message_bytes), message_bytes};
  U8 h[SHA1_DIGEST_LENGTH];
  sha1_hmac(secret, &message, h);
  // The offset is 0 to 15, so the last byte read is at most h[18], inside the 20-byte digest.
  unsigned offset = h[19] & 0x0F;
  U32 value = static_cast<U32>(h[offset] & 0x7F) << 24
    | static_cast<U32>(h[offset + 1]) << 16
    | static_cast<U32>(h[offset + 2]) << 8
    | h[offset + 3];
  value %= 1000000;
  // Digits come out last first, and the fixed six passes give the leading zeros: 42 becomes
  // 000042.
  for (int i = 5; i >= 0; i--, value /= 10)
    dest[i] = static_cast<char>('0' + value % 10);
  dest[6] = 0;
}

Str * hotp_value_str (const Str *secret, const Tag *counter, Str *dest)
{
  const Sym *type = &g_sym_U64;
  U64 c;
  if (! u64_init_cast(&c, &type, counter))
    return nullptr;
  Str tmp;
  if (! str_init_alloc(&tmp, 6))
    return nullptr;
  // Seven bytes are written for a size of 6, so this relies on str_init_alloc leaving room for a
  // zero byte behind the text.
  hotp_value(secret, c, static_cast<char *>(tmp.free));
  *dest = tmp;
  return dest;
}
