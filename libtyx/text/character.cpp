// Unicode characters and the table they are classified by.
#include <cmath>
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

constexpr U64 ucd_alphabetic = 0x1;
constexpr U64 ucd_lowercase  = 0x2;
constexpr U64 ucd_uppercase  = 0x20;
constexpr U64 ucd_alphanum   = 0x401;
constexpr U64 ucd_printable  = 0x40404441;
constexpr U64 ucd_space      = 0x140000000;

bool has_flags (Character c, U64 mask)
{
  return c < TYX_UCD_SIZE && (g_ucd[c].flags & mask);
}

// Floats: truncated toward zero; negative and NaN give 0, values of
// 2^32 or more the largest 32-bit number.
U32 float_to_u32 (F64 x)
{
  if (! (x > 0))
    return 0;
  if (x >= 4294967296.0)
    return U32_MAX;
  return static_cast<U32>(x);
}

bool to_u32 (const Tag *src, U32 *dest)
{
  switch (src->type) {
  case TAG_CHARACTER: *dest = src->data.character; return true;
  case TAG_S8:  *dest = static_cast<U32>(src->data.s8); return true;
  case TAG_S16: *dest = static_cast<U32>(src->data.s16); return true;
  case TAG_S32: *dest = static_cast<U32>(src->data.s32); return true;
  case TAG_S64: *dest = static_cast<U32>(src->data.s64); return true;
  case TAG_SW:  *dest = static_cast<U32>(src->data.sw); return true;
  case TAG_U8:  *dest = src->data.u8; return true;
  case TAG_U16: *dest = src->data.u16; return true;
  case TAG_U32: *dest = src->data.u32; return true;
  case TAG_U64: *dest = static_cast<U32>(src->data.u64); return true;
  case TAG_UW:  *dest = static_cast<U32>(src->data.uw); return true;
  case TAG_INTEGER: *dest = mp_get_u32(&src->data.integer); return true;
  case TAG_F32: *dest = float_to_u32(src->data.f32); return true;
  case TAG_F64: *dest = float_to_u32(src->data.f64); return true;
  default:
    return false;
  }
}

} // namespace

Character character_1 (const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  Character c;
  if (str_peek_character_utf8(&str, &c) <= 0) {
    err_puts("character_1: str_peek_character_utf8");
    return 0;
  }
  return c;
}

Character * character_init_cast (Character *dest, const Sym * const *type,
                                 const Tag *src)
{
  U32 c;
  if (! to_u32(src, &c)) {
    err_write_1("character_cast: cannot cast ");
    err_write_1(tag_type_to_string(src->type));
    if (*type == &g_sym_Character)
      err_puts(" to Character");
    else {
      err_write_1(" to ");
      err_inspect_psym(type);
      err_puts(" aka Character");
    }
    return nullptr;
  }
  if (c > 0x10FFFF) {
    err_puts("character_cast: invalid Unicode character");
    return nullptr;
  }
  *dest = c;
  return dest;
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
  if (c < TYX_UCD_SIZE && g_ucd[c].to_lower)
    return static_cast<Character>(g_ucd[c].to_lower);
  return c;
}

Character character_to_upper (Character c)
{
  if (c < TYX_UCD_SIZE && g_ucd[c].to_upper)
    return static_cast<Character>(g_ucd[c].to_upper);
  return c;
}

Character character_switch_case (Character c)
{
  if (c < TYX_UCD_SIZE) {
    U64 other = g_ucd[c].to_lower | g_ucd[c].to_upper;
    if (other)
      return static_cast<Character>(other);
  }
  return c;
}

Sw character_utf8_size (Character c)
{
  if (c < 0x80)     return 1;
  if (c < 0x800)    return 2;
  if (c < 0x10000)  return 3;
  if (c < 0x110000) return 4;
  return -1;
}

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
