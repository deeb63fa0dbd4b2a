// Slot adaptors of the records held by one pointer whose copy and
// release rules are simple.
#include "libtyx/buf/buf.h"
#include "libtyx/number/complex.h"
#include "libtyx/facts/facts.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/pslot.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

// Fills, casts and releases slots that hold one pointer, with a sharing rule per record: Ptag
// copies the bare address, Complex makes a new number, Facts goes through a reference, and Buf is
// allocated from a size. The init functions return dest on success and nullptr on failure. They
// write the slot only once the new pointer is in hand, so a failed call leaves it as it was. The
// Complex, Facts and Buf clean functions accept a null slot value and do not reset the slot.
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

Complex ** pcomplex_init (Complex **dest)
{
  Complex *c = complex_new();
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

Complex ** pcomplex_init_cast (Complex **dest, const Sym * const *type,
                               const Tag *src)
{
  Complex *c = complex_new_cast(type, src);
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

Complex ** pcomplex_init_copy (Complex **dest, Complex * const *src)
{
  Complex *c = complex_new_copy(*src);
  if (! c)
    return nullptr;
  *dest = c;
  return dest;
}

void pcomplex_clean (Complex **slot)
{
  if (*slot)
    complex_delete(*slot);
}

Facts ** pfacts_init (Facts **dest)
{
  Facts *facts = facts_new();
  if (! facts)
    return nullptr;
  *dest = facts;
  return dest;
}

Facts ** pfacts_init_cast (Facts **dest, const Sym * const *type,
                           const Tag *src)
{
  // Only a Facts cell is accepted, and the result shares its record through pfacts_init_copy
  // instead of building a new one.
  if (src->type == TAG_PFACTS)
    return pfacts_init_copy(dest, &src->data.pfacts);
  err_write_1("pfacts_init_cast: cannot cast to ");
  err_write_sym(*type);
  err_puts("");
  return nullptr;
}

Facts ** pfacts_init_copy (Facts **dest, Facts * const *src)
{
  Facts *facts = facts_new_ref(*src);
  if (! facts)
    return nullptr;
  *dest = facts;
  return dest;
}

void pfacts_clean (Facts **slot)
{
  if (*slot)
    facts_delete(*slot);
}

Buf ** pbuf_init_alloc (Buf **dest, const Tag *size)
{
  const Sym *type = &g_sym_Uw;
  Uw n = 0;
  // The size goes through uw_init_cast first, so a cell that cannot become an unsigned word fails
  // here, before a buffer is allocated.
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

Callable ** pcallable_init_cast (Callable **dest, const Sym * const *type,
                                 const Tag *src)
{
  (void) dest;
  if (src->type == TAG_PCALLABLE) {
    err_puts("pcallable_init_cast: not implemented.");
    return nullptr;
  }
  err_write_1("pcallable_init_cast: cannot cast from ");
  const Sym *src_type = nullptr;
  // The source type is printed only when tag_type succeeds and gives a symbol, so err_write_sym
  // does not receive a null type here.
  if (tag_type(src, &src_type) && src_type)
    err_write_sym(src_type);
  err_write_1(" to ");
  err_write_sym(*type);
  err_puts(" aka Callable.");
  return nullptr;
}
