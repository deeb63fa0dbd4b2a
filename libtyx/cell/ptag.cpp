// The slot adaptor of Ptag: a cell that points at another cell and
// never owns it.
#include "libtyx/buf/io.h"
#include "libtyx/cell/ptag.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

Tag ** ptag_init_copy (Tag **dest, Tag * const *src)
{
  *dest = *src;
  return dest;
}

Tag ** ptag_init_cast (Tag **dest, const Sym * const *type, const Tag *src)
{
  if (src->type == TAG_PTAG) {
    *dest = src->data.ptag;
    return dest;
  }
  err_write_1("ptag_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  if (*type == &g_sym_Ptag)
    err_puts(" to Ptag");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Ptag");
  }
  return nullptr;
}

void ptag_clean (Tag **slot)
{
  if (*slot)
    tag_delete(*slot);
}
