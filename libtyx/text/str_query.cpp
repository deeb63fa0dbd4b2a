// Queries on Str: characters by index, search, prefixes and suffixes,
// comparisons and splitting.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"

namespace {

// Answers questions about a Str without changing it. Walks that decode UTF-8 do so on a local copy
// of the record, so the reader moves the copy's ptr and size while the caller's Str stays put.
// Some results are byte offsets and others character indexes, and the two differ once a multi-byte
// character comes before the match. Prefix, suffix and str_has_str tests compare raw bytes instead
// and need no valid UTF-8.
bool same_bytes (const char *a, const char *b, Uw size)
{
  return ! size || ! memcmp(a, b, size);
}

// The byte offset of the first match that begins at a character start, or -1 if there is none or
// if bytes that do not decode come first. Looking for "b" in "éb" gives 2, as é takes two bytes.
Sw position (const Str *str, const char *token, Uw token_size)
{
  if (! token_size)
    return 0;
  Str cursor = *str;
  Sw offset = 0;
  Character c;
  while (cursor.size >= token_size) {
    if (! memcmp(cursor.ptr, token, token_size))
      return offset;
    Sw r = str_read_character_utf8(&cursor, &c);
    if (r <= 0)
      return -1;
    offset += r;
  }
  return -1;
}

// The sizes are compared first, so that str->size - end_size cannot wrap below zero.
bool * ends_with (const Str *str, const char *end, Uw end_size, bool *dest)
{
  *dest = ! end_size || (str->size >= end_size &&
                         same_bytes(str->ptr + str->size - end_size, end,
                                    end_size));
  return dest;
}

} // namespace

bool str_is_utf8 (const Str *str)
{
  Str cursor = *str;
  Character c;
  while (str_read_character_utf8(&cursor, &c) > 0)
    ;
  // The reader gives 0 both at the end and at a bad byte; only bytes left over tell the two apart.
  // Empty text counts as valid.
  return ! cursor.size;
}

Sw str_length_utf8 (const Str *str)
{
  Str cursor = *str;
  Character c;
  Sw count = 0;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &c)) > 0)
    count++;
  // A last sequence cut short by the end of the text gives the reader's negative result instead of
  // a count.
  return r < 0 ? r : count;
}

// Takes the narrowest unsigned type that holds the size: 255 gives a U8, 256 a U16 and 65536 a
// U32.
Tag * str_size (const Str *str, Tag *dest)
{
  Tag tmp = {};
  if (str->size <= U8_MAX) {
    tmp.type = TAG_U8;
    tmp.data.u8 = static_cast<U8>(str->size);
  }
  else if (str->size <= U16_MAX) {
    tmp.type = TAG_U16;
    tmp.data.u16 = static_cast<U16>(str->size);
  }
  else {
    tmp.type = TAG_U32;
    tmp.data.u32 = str->size;
  }
  *dest = tmp;
  return dest;
}

// An index at or past the number of characters gives -1, like a bad
// sequence, so that access by index never answers a character that
// is not there.
Sw str_character (const Str *str, Uw index, Character *dest)
{
  if (! str->size)
    return 0;
  Str cursor = *str;
  Character c = 0;
  Sw r = 0;
  // Reads index + 1 characters, the last of them being the answer, so index 0 still reads one.
  for (Uw i = 0; i <= index; i++) {
    if (! cursor.size)
      return -1;
    r = str_read_character_utf8(&cursor, &c);
    if (r <= 0)
      return -1;
  }
  *dest = c;
  return r;
}

// Turns a signed position into an offset from 0 to size. Negative ones count back from the end, -1
// being the end itself: for size 5, -1 gives 5, -6 gives 0 and -7 is refused. On refusal dest is
// left unset.
Uw * str_sw_pos_to_uw (Sw pos, Uw size, Uw *dest)
{
  if (pos >= 0) {
    if (static_cast<Uw>(pos) > size) {
      err_write_1("str_sw_pos_to_uw: index too large: ");
      err_inspect_sw(pos);
      err_write_1(" > ");
      err_inspect_uw(size);
      err_write_1("\n");
      err_stacktrace();
      return nullptr;
    }
    *dest = static_cast<Uw>(pos);
    return dest;
  }
  // A size above SW_MAX cannot be negated as a Sw; no negative position is too low for one, so the
  // test is skipped.
  if (size <= static_cast<Uw>(SW_MAX) &&
      pos + 1 < -static_cast<Sw>(size)) {
    err_write_1("str_sw_pos_to_uw: index too low: ");
    err_inspect_sw(pos);
    err_write_1(" < -");
    err_inspect_uw_decimal(size);
    err_write_1("\n");
    err_stacktrace();
    return nullptr;
  }
  *dest = size + static_cast<Uw>(pos) + 1;
  return dest;
}

// Counts in characters, so the result is an index for str_character and not a byte offset.
Sw str_character_position (const Str *str, Character c)
{
  Str cursor = *str;
  Character x;
  Sw index = 0;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &x)) > 0) {
    if (x == c)
      return index;
    index++;
  }
  if (r < 0)
    err_puts("str_character_position: invalid str character utf8");
  return -1;
}

Sw str_character_position_last (const Str *str, Character c)
{
  Str cursor = *str;
  Character x;
  Sw index = 0;
  Sw last = -1;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &x)) > 0) {
    if (x == c)
      last = index;
    index++;
  }
  if (r < 0)
    err_puts("str_character_position: invalid str character utf8");
  return last;
}

// The byte offset of the last c that starts in [start, end), both of them byte positions. The walk
// begins at the front of the text even for a late start, so that offset stays on character
// boundaries.
Sw str_rindex_character (const Str *str, Character c, Sw start, Sw end)
{
  Uw ustart, uend;
  if (! str_sw_pos_to_uw(start, str->size, &ustart)) {
    err_write_1("str_rindex_character: str_sw_pos_to_uw start: ");
    err_inspect_str(str);
    err_write_1("\n");
    return -1;
  }
  if (! str_sw_pos_to_uw(end, str->size, &uend)) {
    err_write_1("str_rindex_character: str_sw_pos_to_uw end: ");
    err_inspect_str(str);
    err_write_1("\n");
    return -1;
  }
  Str cursor = *str;
  Character x;
  Uw offset = 0;
  Sw result = -1;
  while (offset < uend) {
    Sw r = str_read_character_utf8(&cursor, &x);
    if (r <= 0)
      break;
    if (offset >= ustart && x == c)
      result = static_cast<Sw>(offset);
    offset += static_cast<Uw>(r);
  }
  return result;
}

Sw str_position_1 (const Str *str, const char *token)
{
  return position(str, token, strlen(token));
}

Sw str_position_str (const Str *str, const Str *token)
{
  return position(str, token->ptr, token->size);
}

// Tries each byte offset, not just character starts. A token longer than the text never enters the
// loop and gives false.
bool * str_has_str (const Str *str, const Str *token, bool *dest)
{
  *dest = false;
  if (! token->size)
    *dest = true;
  else
    for (Uw i = 0; i + token->size <= str->size; i++)
      if (! memcmp(str->ptr + i, token->ptr, token->size)) {
        *dest = true;
        break;
      }
  return dest;
}

bool * str_has_characters (const Str *str, const Str *set, bool *dest)
{
  Str cursor = *str;
  Character c;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &c)) > 0)
    if (str_character_position(set, c) >= 0) {
      *dest = true;
      return dest;
    }
  // A cut-off sequence gives nullptr with dest untouched, unless a character of the set was found
  // before it.
  if (r < 0)
    return nullptr;
  *dest = false;
  return dest;
}

bool * str_starts_with (const Str *str, const Str *start, bool *dest)
{
  *dest = ! start->size || (str->size >= start->size &&
                            same_bytes(str->ptr, start->ptr, start->size));
  return dest;
}

bool * str_ends_with (const Str *str, const Str *end, bool *dest)
{
  return ends_with(str, end->ptr, end->size, dest);
}

bool * str_ends_with_1 (const Str *str, const char *end, bool *dest)
{
  return ends_with(str, end, strlen(end), dest);
}

bool * str_starts_with_case_insensitive (const Str *str, const Str *start,
                                         bool *dest)
{
  if (! start->size) {
    *dest = true;
    return dest;
  }
  if (str->size < start->size) {
    *dest = false;
    return dest;
  }
  Str s = *start;
  Str t = *str;
  // The two cursors move separately, since a character and its other case may differ in UTF-8
  // length; t can therefore run out before s.
  while (s.size) {
    Character a, b;
    if (str_read_character_utf8(&s, &a) <= 0)
      return nullptr;
    if (! t.size) {
      *dest = false;
      return dest;
    }
    if (str_read_character_utf8(&t, &b) <= 0)
      return nullptr;
    if (character_to_lower(a) != character_to_lower(b)) {
      *dest = false;
      return dest;
    }
  }
  *dest = true;
  return dest;
}

bool str_character_is_reserved (Character c)
{
  return ! character_is_printable(c) || c == '"' || c == '\\';
}

bool * str_has_reserved_characters (const Str *str, bool *dest)
{
  Str cursor = *str;
  Character c;
  while (cursor.size) {
    // Bytes that do not decode count as reserved, so bad text answers true and is not an error.
    if (str_read_character_utf8(&cursor, &c) <= 0 ||
        str_character_is_reserved(c)) {
      *dest = true;
      return dest;
    }
  }
  *dest = false;
  return dest;
}
