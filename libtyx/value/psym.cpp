// The Sym slot: interned symbols, anonymous symbols and type queries
// through a slot.
#include <cstring>
#include <cinttypes>
#include "libtyx/buf/io.h"
#include "libtyx/value/psym.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/value_internal.h"

// Fills caller-owned slots with the addresses of interned symbols, so a copied slot refers to the
// same record. Slots set from text look for an existing symbol before adding one, while anonymous
// names draw numbers from this shared counter until one is free. On failure these functions return
// null and leave the slot as it was.
Uw g_psym_anon_serial = 0;

const Sym ** psym_init_1 (const Sym **dest, const char *name)
{
  const Sym *sym = sym_1(name);
  if (! sym)
    return nullptr;
  *dest = sym;
  return dest;
}

const Sym ** psym_init_str (const Sym **dest, const Str *src)
{
  // The look-up must come first: sym_new pushes a record without checking for an equal text, and
  // symbols are compared by address.
  const Sym *sym = sym_find(src);
  if (! sym)
    sym = sym_new(src);
  if (! sym)
    return nullptr;
  *dest = sym;
  return dest;
}

const Sym ** psym_init_cast (const Sym **dest, const Sym * const *type,
                             const Tag *src)
{
  switch (src->type) {
  case TAG_PSYM:
    *dest = src->data.psym;
    return dest;
  case TAG_STR:
    return psym_init_str(dest, &src->data.str);
  default:
    break;
  }
  err_write_1("psym_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  if (*type == &g_sym_Sym)
    err_puts(" to Sym");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Sym");
  }
  return nullptr;
}

const Sym ** psym_init_copy (const Sym **dest, const Sym * const *src)
{
  *dest = *src;
  return dest;
}

// Names are the prefix, "_" and the next serial; a serial whose name
// is already interned is skipped and not used again.
const Sym ** psym_init_anon (const Sym **dest, const Str *prefix)
{
  while (true) {
    Uw serial;
    psym_anon_serial(&serial);
    Str name;
    // "<prefix>_<serial>", written on the stack for a short prefix.
    char small[128];
    // The 22 covers the underscore, up to 20 digits and the final zero byte, so prefixes of up to
    // 106 bytes use the stack.
    bool on_stack = prefix->size + 22 <= sizeof(small);
    if (on_stack) {
      char digits[20];
      Uw n = 0;
      U64 v = serial;
      // Digits come out lowest first, 42 as '2' then '4', and are copied back in reverse below.
      do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
      } while (v);
      Uw size = prefix->size;
      if (size)
        memcpy(small, prefix->ptr, size);
      small[size++] = '_';
      while (n)
        small[size++] = digits[--n];
      small[size] = 0;
      str_init(&name, nullptr, size, small);
    }
    else if (! str_init_f(&name, "%.*s_%" PRIu64,
                          static_cast<int>(prefix->size), prefix->ptr,
                          serial)) {
      err_puts("sym_new_anon: str_init_concatenate_list");
      return nullptr;
    }
    if (sym_find(&name)) {
      str_clean(&name);
      continue;
    }
    // Interning a new name copies its text, so the symbol does not depend on the stack buffer.
    const Sym *sym = str_to_sym(&name);
    str_clean(&name);
    if (! sym)
      return nullptr;
    *dest = sym;
    return dest;
  }
}

Uw * psym_anon_serial (Uw *dest)
{
  *dest = ++g_psym_anon_serial;
  return dest;
}

// The next anonymous symbol tries serial + 1: after setting 9, the first name tried ends in "_10".
// Moving the counter back cannot reuse an interned name, since taken names are skipped.
void psym_anon_serial_set (Uw serial)
{
  g_psym_anon_serial = serial;
}

bool psym_type_is_integer (const Sym * const *slot)
{
  return sym_type_is_integer(*slot);
}

Uw * psym_type_size (const Sym * const *slot, Uw *dest)
{
  return sym_type_size(*slot, dest);
}
