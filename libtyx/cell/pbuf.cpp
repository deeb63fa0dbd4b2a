// The slot adaptor of Buf: a Buf owned by its one holder, sized by a
// cell, whence its place above the numbers that cast the size.
#include "libtyx/buf/buf.h"
#include "libtyx/cell/pbuf.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/value/sym.h"

Buf ** pbuf_init_alloc (Buf **dest, const Tag *size)
{
  const Sym *type = &g_sym_Uw;
  Uw n = 0;
  if (! uw_init_cast(&n, &type, size))
    return nullptr;
  Buf *buf = buf_new_alloc(n);
  if (! buf)
    return nullptr;
  *dest = buf;
  return dest;
}

void pbuf_clean (Buf **slot)
{
  if (*slot)
    buf_delete(*slot);
}
