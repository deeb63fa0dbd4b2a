// The Cow slot: every holder shares the cell by reference, in copy mode
// too.
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/pcow.h"
#include "libtyx/cell/var.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

Cow ** pcow_init (Cow **dest, const Sym *type)
{
  Cow *cow = cow_new(type);
  if (! cow)
    return nullptr;
  *dest = cow;
  return dest;
}

Cow ** pcow_init_cast (Cow **dest, const Sym * const *type,
                       const Tag *src)
{
  Cow *cow = cow_new_cast(type, src);
  if (! cow)
    return nullptr;
  *dest = cow;
  return dest;
}

Cow ** pcow_init_copy (Cow **dest, Cow * const *src)
{
  // A slot being copied must hold a cell; null is refused.
  if (! *src) {
    err_puts("pcow_init_copy: NULL src");
    return nullptr;
  }
  Cow *cow = cow_new_ref(*src);
  if (! cow) {
    err_puts("pcow_init_copy: cow_new_ref");
    return nullptr;
  }
  *dest = cow;
  return dest;
}

void pcow_clean (Cow **slot)
{
  if (! *slot)
    return;
  // Read before the delete, which may free the cell. The slot is nulled only when this was the
  // last reference.
  bool last = (*slot)->ref_count == 1;
  cow_delete(*slot);
  if (last)
    *slot = nullptr;
}

Tag * pcow_assign (Cow * const *slot, const Tag *value, Tag *dest)
{
  // This extra reference becomes the one dest holds, or is dropped if the assignment fails.
  Cow *cow = cow_new_ref(*slot);
  if (! cow)
    return nullptr;
  // Thaw writes the front, then freeze makes it readable: assigning 7 to versions 5, 5 gives 7, 5
  // and then 7, 7, 5. Holders of the same cell all see the new value.
  if (! cow_thaw_copy(cow, value) || ! cow_freeze(cow)) {
    cow_delete(cow);
    return nullptr;
  }
  Tag tmp;
  tag_init_void(&tmp);
  tmp.type = TAG_PCOW;
  tmp.data.pcow = cow;
  *dest = tmp;
  return dest;
}

Tag * tag_assign (const Tag *target, const Tag *value, Tag *dest)
{
  switch (target->type) {
  case TAG_PCOW:
    return pcow_assign(&target->data.pcow, value, dest);
  case TAG_PVAR:
    return var_assign(target->data.pvar, value, dest);
  default:
    err_write_1("tag_assign: cannot assign to ");
    err_write_tag_type_name(target->type);
    err_puts("");
    return nullptr;
  }
}
