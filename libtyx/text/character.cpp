// Unicode characters and the table they are classified by.
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/text/ucd_data.h"

namespace {

constexpr U64 ucd_alphabetic = 0x1;
constexpr U64 ucd_lowercase  = 0x2;
constexpr U64 ucd_uppercase  = 0x20;
constexpr U64 ucd_alphanum   = 0x401;
constexpr U64 ucd_printable  = 0x40404441;
// This mask needs more than 32 bits, so the masks and the flags must stay U64.
constexpr U64 ucd_space      = 0x140000000;

bool has_flags (Character c, U64 mask)
{
  // One shared bit is enough. The alphanumeric mask 0x401 contains the alphabetic bit 0x1, so
  // every alphabetic character passes both tests.
  return ucd_record(c)->flags & mask;
}

} // namespace

Character character_1 (const char *text)
{
  Str str;
  // The record borrows text and owns no block, so it needs no cleaning.
  str_init_1(&str, nullptr, text);
  Character c;
  // An empty or unreadable text is reported and gives 0. Only the first character is read;
  // whatever follows it is ignored.
  if (str_peek_character_utf8(&str, &c) <= 0) {
    err_puts("character_1: str_peek_character_utf8");
    return 0;
  }
  return c;
}

Character * character_init_copy (Character *dest, const Character *src)
{
  *dest = *src;
  return dest;
}

bool character_is_alphabetic (Character c)
{
  return has_flags(c, ucd_alphabetic);
}

bool character_is_alphanum (Character c)
{
  return has_flags(c, ucd_alphanum);
}

// ASCII only: other decimal digits are not digits to the reader.
bool character_is_digit (Character c)
{
  return c >= '0' && c <= '9';
}

bool character_is_lowercase (Character c)
{
  return has_flags(c, ucd_lowercase);
}

bool character_is_uppercase (Character c)
{
  return has_flags(c, ucd_uppercase);
}

bool character_is_printable (Character c)
{
  return has_flags(c, ucd_printable);
}

bool character_is_space (Character c)
{
  return has_flags(c, ucd_space);
}

Character character_to_lower (Character c)
{
  // A zero in the table means there is no counterpart, and the character is returned unchanged.
  if (U64 lower = ucd_record(c)->to_lower)
    return static_cast<Character>(lower);
  return c;
}

Character character_to_upper (Character c)
{
  if (U64 upper = ucd_record(c)->to_upper)
    return static_cast<Character>(upper);
  return c;
}

Character character_switch_case (Character c)
{
  const UcdEntry *e = ucd_record(c);
  if (U64 other = e->to_lower | e->to_upper)
    return static_cast<Character>(other);
  return c;
}

// The limits are the largest values that 7, 11 and 16 payload bits can hold, then the end of
// Unicode. Anything from 0x110000 up gives -1.
Sw character_utf8_size (Character c)
{
  if (c < 0x80)     return 1;
  if (c < 0x800)    return 2;
  if (c < 0x10000)  return 3;
  if (c < 0x110000) return 4;
  return -1;
}

// Writes no zero byte after the sequence, so dest needs room for up to four bytes and the caller
// must use the returned size. For -1 nothing is written.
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
    // The lead byte takes the top 4 bits and each following byte takes 6 more. U+20AC becomes E2
    // 82 AC.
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
