// Symbols read from a Buf: a given symbol as a whole word, or the rest
// of the Buf interned.
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_read.h"

Sw buf_read_sym (Buf *buf, const Sym *sym)
{
  BufSave save;
  buf_save_init(buf, &save);
  Sw r = buf_read_str(buf, sym);
  if (r > 0) {
    Character c;
    if (buf_peek_character_utf8(buf, &c) > 0 &&
        ! sym_character_is_reserved(c)) {
      buf_save_restore_rpos(buf, &save);
      r = 0;
    }
  }
  buf_save_clean(buf, &save);
  return r;
}

Sw buf_read_to_sym (Buf *buf, const Sym **dest)
{
  Str tmp;
  Sw r = buf_read_to_str(buf, &tmp);
  if (r <= 0)
    return r;
  const Sym *sym = str_to_sym(&tmp);
  str_clean(&tmp);
  if (! sym)
    return -1;
  *dest = sym;
  return r;
}
