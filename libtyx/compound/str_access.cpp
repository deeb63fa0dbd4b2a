// A Str indexed by a cell: its characters by a key path, its bytes by
// an offset.
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/str_access.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

// Turns an index cell into an unsigned number, then reads the text only if the number lies within
// it. A bad key path is reported and answered with a zeroed cell, while the two byte lookups
// answer null and leave the destination untouched.
Tag * str_access (const Str *str, List * const *key, Tag *dest)
{
  const List *k = *key;
  const Sym *type = &g_sym_Uw;
  Uw index;
  Character c;
  if (k && list_length(k) == 1 &&
      uw_init_cast(&index, &type, &k->tag) &&
      str_character(str, index, &c) > 0) {
    Tag tmp = {};
    tmp.type = TAG_CHARACTER;
    tmp.data.character = c;
    *dest = tmp;
    return dest;
  }
  err_puts("str_access: invalid key");
  memset(dest, 0, sizeof(Tag));
  return dest;
}

U8 * str_byte (const Str *str, const Tag *index, U8 *dest)
{
  const Sym *type = &g_sym_Uw;
  Uw offset;
  if (! uw_init_cast(&offset, &type, index)) {
    err_puts("str_byte: cannot cast to Uw");
    return nullptr;
  }
  // With size 3, offsets 0 to 2 pass and 3 is refused; the offset is unsigned, so no lower check
  // is needed.
  if (offset >= str->size) {
    err_puts("str_byte: invalid offset (buffer overflow)");
    return nullptr;
  }
  *dest = static_cast<U8>(str->ptr[offset]);
  return dest;
}

U8 * str_char_u8 (const Str *str, const Tag *index, U8 *dest)
{
  const Sym *type = &g_sym_U32;
  U32 offset;
  // Returns without a report of its own, unlike str_byte.
  if (! u32_init_cast(&offset, &type, index))
    return nullptr;
  if (offset >= str->size) {
    err_puts("str_char_u8: out of bounds");
    return nullptr;
  }
  *dest = static_cast<U8>(str->ptr[offset]);
  return dest;
}
