// Identifiers (a symbol and an optional module) and the path of a
// module's file.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/text/character.h"
#include "libtyx/value/ident.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/value_internal.h"

// Fills caller-supplied identifiers from symbols, text or tags, and turns a module name into a
// file path. Text is interned first, so an identifier holds symbol addresses, not characters of
// its own, and one made from text has a null module. When interning or a cast fails, the result is
// null and the destination keeps its old value. The path function works on its own, assembling its
// output in a stack buffer.
Ident * ident_init (Ident *ident, const Sym *module, const Sym *sym)
{
  ident->module = module;
  ident->sym = sym;
  return ident;
}

Ident * ident_init_1 (Ident *ident, const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return str_to_ident(&str, ident);
}

Ident * str_to_ident (const Str *src, Ident *dest)
{
  const Sym *sym = str_to_sym(src);
  if (! sym)
    return nullptr;
  return ident_init(dest, nullptr, sym);
}

Ident * ident_init_copy (Ident *ident, const Ident *src)
{
  *ident = *src;
  return ident;
}

Ident * ident_init_cast (Ident *ident, const Sym * const *type,
                         const Tag *src)
{
  if (src->type == TAG_IDENT) {
    *ident = src->data.ident;
    return ident;
  }
  err_write_1("ident_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  if (*type == &g_sym_Ident)
    err_puts(" to Ident");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Ident");
  }
  return nullptr;
}

TagType * ident_to_tag_type (const Ident *ident, TagType *dest)
{
  return sym_to_tag_type(ident->sym, dest) ? dest : nullptr;
}

// With prefix "lib/" and extension ".x", "Foo.BarBaz" gives "lib/foo/bar_baz.x". Capitals in a row
// get no underscore, because each one clears previous_lower: "HTTPServer" becomes "httpserver".
Str * module_path (const Sym *module, const Str *prefix, const char *ext,
                   Str *dest)
{
  constexpr Uw size = 65536;
  U8 block[size];
  Buf out;
  buf_init(&out, false, size, block);
  bool ok = buf_write_str(&out, prefix) >= 0;
  // Reading advances this local Str, so the interned symbol itself stays unchanged.
  Str name = *module;
  bool previous_lower = false;
  Character c;
  while (ok && str_read_character_utf8(&name, &c) > 0) {
    if (c == '.') {
      ok = buf_write_u8(&out, '/') > 0;
      previous_lower = false;
    }
    else if (character_is_uppercase(c)) {
      if (previous_lower)
        ok = buf_write_u8(&out, '_') > 0;
      // Testing ok first keeps a failed underscore write from being hidden by a successful letter.
      ok = ok && buf_write_character_utf8(&out, character_to_lower(c)) > 0;
      previous_lower = false;
    }
    else {
      ok = buf_write_character_utf8(&out, c) > 0;
      previous_lower = character_is_lowercase(c);
    }
  }
  ok = ok && buf_write_1(&out, ext) >= 0;
  Str tmp;
  if (! ok || buf_read_to_str(&out, &tmp) <= 0) {
    err_puts("module_path: error");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}
