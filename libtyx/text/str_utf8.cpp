// UTF-8 decoding and encoding of characters in a Str.
#include "libtyx/text/str.h"

namespace {

bool continuation (U8 b)
{
  return (b & 0xC0) == 0x80;
}

} // namespace

// Lenient by design: overlong forms and surrogates decode; only the
// lengths and continuation bytes are checked.
Sw str_peek_character_utf8 (const Str *str, Character *dest)
{
  if (! str->size)
    return -1;
  const U8 *b = reinterpret_cast<const U8 *>(str->ptr);
  Sw len;
  Character c;
  if (b[0] < 0x80) {
    *dest = b[0];
    return 1;
  }
  if ((b[0] & 0xE0) == 0xC0)      { len = 2; c = b[0] & 0x1F; }
  else if ((b[0] & 0xF0) == 0xE0) { len = 3; c = b[0] & 0x0F; }
  else if ((b[0] & 0xF8) == 0xF0) { len = 4; c = b[0] & 0x07; }
  else
    return 0;
  if (str->size < static_cast<Uw>(len))
    return -1;
  for (Sw i = 1; i < len; i++) {
    if (! continuation(b[i]))
      return 0;
    c = (c << 6) | (b[i] & 0x3F);
  }
  if (c >= 0x110000)
    return 0;
  *dest = c;
  return len;
}

Sw str_read_character_utf8 (Str *str, Character *dest)
{
  if (! str->size)
    return 0;
  // Fast path: a one-byte character, read without the decoder.
  U8 b = static_cast<U8>(*str->ptr);
  if (b < 0x80) {
    *dest = b;
    str->ptr++;
    str->size--;
    return 1;
  }
  Sw r = str_peek_character_utf8(str, dest);
  if (r > 0) {
    str->ptr += r;
    str->size -= static_cast<U32>(r);
  }
  return r;
}

Sw str_read_u8 (Str *str, U8 *dest)
{
  if (! str->size)
    return 0;
  *dest = static_cast<U8>(*str->ptr);
  str->ptr++;
  str->size--;
  return 1;
}
