/*
 * Encodes a code point as one to four UTF-8 bytes, with the size chosen by character_utf8_size.
 */
#include "character.h"

Sw character_utf8_size (Character c)
{
  if (c < 0x80)     return 1;
  if (c < 0x800)    return 2;
  if (c < 0x10000)  return 3;
  if (c < 0x110000) return 4;
  return -1;
}

// Writes no terminator, and nothing at all when the size is -1; dest needs room for up to 4 bytes.
// For example, 0x20AC takes three bytes: E2 82 AC.
Sw character_utf8 (Character c, char *dest)
{
  Sw size = character_utf8_size(c);
  U8 *b = reinterpret_cast<U8 *>(dest);
  switch (size) {
  case 1:
    b[0] = static_cast<U8>(c);
    break;
  case 2:
    b[0] = static_cast<U8>(0xC0 | (c >> 6));
    b[1] = static_cast<U8>(0x80 | (c & 0x3F));
    break;
  case 3:
    b[0] = static_cast<U8>(0xE0 | (c >> 12));
    b[1] = static_cast<U8>(0x80 | ((c >> 6) & 0x3F));
    b[2] = static_cast<U8>(0x80 | (c & 0x3F));
    break;
  case 4:
    b[0] = static_cast<U8>(0xF0 | (c >> 18));
    b[1] = static_cast<U8>(0x80 | ((c >> 12) & 0x3F));
    b[2] = static_cast<U8>(0x80 | ((c >> 6) & 0x3F));
    b[3] = static_cast<U8>(0x80 | (c & 0x3F));
    break;
  default:
    break;
  }
  return size;
}
