// New Strs made out of one: slices, substitution, case mapping, the
// first word, and the base64url and hexadecimal encodings.
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_alphabet.h"
#include "libtyx/text/str_transform.h"

namespace {

// Walks src for substitution: calls match() at each occurrence of
// search, other(p, n) for every other character's bytes and for the
// tail too short to hold search. False at bytes that are not UTF-8.
template <class Match, class Other>
bool subst_walk (const Str *src, const Str *search, Match match,
                 Other other)
{
  Str cursor = *src;
  while (cursor.size >= search->size) {
    if (! memcmp(cursor.ptr, search->ptr, search->size)) {
      match();
      cursor.ptr += search->size;
      cursor.size -= search->size;
      continue;
    }
    const char *p = cursor.ptr;
    Character c;
    Sw r = str_read_character_utf8(&cursor, &c);
    if (r <= 0)
      return false;
    other(p, static_cast<Uw>(r));
  }
  if (cursor.size)
    other(cursor.ptr, cursor.size);
  return true;
}

// The mapped text is sized first: a mapping may change a character's
// UTF-8 length (U+023A lowers to the three bytes of U+2C65). Bytes
// from the first one that does not decode are copied as they are.
Str * map_case (Str *str, const Str *src, Character (*map) (Character))
{
  Str cursor = *src;
  Character c;
  Uw size = 0;
  while (str_read_character_utf8(&cursor, &c) > 0) {
    Sw n = character_utf8_size(map(c));
    size += n > 0 ? static_cast<Uw>(n) : 0;
  }
  size += cursor.size;
  Str tmp;
  if (! str_init_alloc(&tmp, size))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  cursor = *src;
  while (str_read_character_utf8(&cursor, &c) > 0) {
    Sw n = character_utf8(map(c), out);
    out += n > 0 ? n : 0;
  }
  if (cursor.size)
    memcpy(out, cursor.ptr, cursor.size);
  *str = tmp;
  return str;
}

} // namespace

Str * str_init_slice (Str *str, const Str *src, Sw start, Sw end)
{
  Uw from;
  Uw to;
  if (! str_sw_pos_to_uw(start, src->size, &from)) {
    err_puts("str_init_slice: str_sw_pos_to_uw: start");
    return nullptr;
  }
  if (! str_sw_pos_to_uw(end, src->size, &to)) {
    err_puts("str_init_slice: str_sw_pos_to_uw: end");
    return nullptr;
  }
  if (from > to) {
    err_write_1("str_init_slice: invalid positions: ");
    err_inspect_uw(from);
    err_write_1(" > ");
    err_inspect_uw(to);
    err_write_1("\n");
    return nullptr;
  }
  if (from == to)
    return str_init_empty(str);
  if (! str_init_alloc_copy(str, to - from, src->ptr + from)) {
    err_puts("str_init_slice: buf_read_to_str");
    return nullptr;
  }
  return str;
}

Sw str_init_subst_size (const Str *src, const Str *search,
                        const Str *replace)
{
  if (! search->size)
    return -1;
  Uw size = 0;
  if (! subst_walk(src, search, [&] { size += replace->size; },
                   [&] (const char *, Uw n) { size += n; }))
    return -1;
  return size > U32_MAX ? -1 : static_cast<Sw>(size);
}

// Characters that do not match go over as the bytes they were read
// from, so the text is exactly as long as the size twin says.
Str * str_init_subst (Str *str, const Str *src, const Str *search,
                      const Str *replace)
{
  Sw size = str_init_subst_size(src, search, replace);
  if (size < 0)
    return nullptr;
  Str tmp;
  if (! str_init_alloc(&tmp, static_cast<Uw>(size)))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  subst_walk(src, search,
             [&] {
               if (replace->size)
                 memcpy(out, replace->ptr, replace->size);
               out += replace->size;
             },
             [&] (const char *p, Uw n) {
               memcpy(out, p, n);
               out += n;
             });
  *str = tmp;
  return str;
}

Str * str_init_to_lower (Str *str, const Str *src)
{
  return map_case(str, src, character_to_lower);
}

Str * str_init_to_upper (Str *str, const Str *src)
{
  return map_case(str, src, character_to_upper);
}

Str * str_trim (const Str *src, Str *dest)
{
  Str cursor = *src;
  Character c;
  Sw r;
  while ((r = str_read_character_utf8(&cursor, &c)) > 0 &&
         character_is_space(c))
    ;
  if (r <= 0)
    return str_init_empty(dest);
  const char *start = cursor.ptr - r;
  while ((r = str_peek_character_utf8(&cursor, &c)) > 0 &&
         ! character_is_space(c)) {
    cursor.ptr += r;
    cursor.size -= static_cast<U32>(r);
  }
  return str_init_alloc_copy(dest, static_cast<Uw>(cursor.ptr - start),
                             start);
}

Str * str_init_base64url (Str *str, const void *bytes, Uw length)
{
  if (! length)
    return str_init_empty(str);
  Str tmp;
  if (! str_init_alloc(&tmp, (length + 2) / 3 * 4))
    return nullptr;
  const U8 *in = static_cast<const U8 *>(bytes);
  char *block = static_cast<char *>(tmp.free);
  Uw n = 0;
  for (Uw i = 0; i < length; i += 3) {
    Uw left = length - i;
    U8 b0 = in[i];
    U8 b1 = left > 1 ? in[i + 1] : 0;
    U8 b2 = left > 2 ? in[i + 2] : 0;
    block[n++] = g_tyx_base64url.ptr[b0 >> 2];
    block[n++] = g_tyx_base64url.ptr[((b0 & 3) << 4) | (b1 >> 4)];
    if (left > 1)
      block[n++] = g_tyx_base64url.ptr[((b1 & 15) << 2) | (b2 >> 6)];
    if (left > 2)
      block[n++] = g_tyx_base64url.ptr[b2 & 63];
  }
  tmp.size = static_cast<U32>(n);
  *str = tmp;
  return str;
}

Str * str_to_hex (const Str *src, Str *dest)
{
  static constexpr char digits[] = "0123456789ABCDEF";
  if (! src->size)
    return str_init_empty(dest);
  Str tmp;
  if (! str_init_alloc(&tmp, static_cast<Uw>(src->size) * 2))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  for (Uw i = 0; i < src->size; i++) {
    *out++ = digits[in[i] >> 4];
    *out++ = digits[in[i] & 15];
  }
  *dest = tmp;
  return dest;
}
