// Pointer, a typed address with its pointer and target types.
#include <cstring>
#include "libtyx/value/data.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_hooks.h"

Pointer * pointer_init (Pointer *pointer, const Sym *pointer_type,
                        const Sym *target_type, void *address)
{
  if (! pointer_type && ! target_type)
    target_type = &g_sym_Tag;
  if (! pointer_type &&
      ! (pointer_type = sym_target_to_pointer_type(target_type)))
    return nullptr;
  if (! target_type &&
      ! (target_type = sym_pointer_to_target_type(pointer_type)))
    return nullptr;
  Pointer tmp = {address, pointer_type, target_type};
  *pointer = tmp;
  return pointer;
}

namespace {

// Whether the memory at an address taken from a cell stays alive
// without that cell. A Pointer releases nothing, so it must not point
// into the cell itself (which may be a temporary, such as an evaluated
// argument) nor into a record that only the cell keeps alive.
bool outlives_cell (const Tag *cell, const void *address)
{
  if (! address)
    return true;
  const char *p = static_cast<const char *>(address);
  const char *c = reinterpret_cast<const char *>(cell);
  if (p >= c && p < c + sizeof(Tag))
    return false;
  switch (cell->type) {
  case TAG_PSTRUCT:
    return ! cell->data.pstruct->free_data ||
      (! copy_mode() && cell->data.pstruct->ref_count > 1);
  case TAG_PVAR:
    return cell->data.pvar->ref_count > 1;
  default:
    return true;
  }
}

} // namespace

Pointer * pointer_init_cast (Pointer *pointer, const Sym * const *type,
                             const Tag *src)
{
  const Sym *target;
  const Sym *pointer_type;
  // The value of a bound variable lives in the variable's record, which
  // every holder of the variable shares: a typed Pointer to the value
  // lasts as long as another holder keeps the variable.
  const Tag *keeper = src;
  if (src->type == TAG_PVAR && src->data.pvar && src->data.pvar->bound &&
      *type != &g_sym_Pointer &&
      sym_pointer_to_target_type(*type) != &g_sym_Var)
    src = &src->data.pvar->value;
  if (! tag_type(src, &target)) {
    err_puts("pointer_init_cast: tag_type");
    return nullptr;
  }
  if (*type == &g_sym_Pointer) {
    if (! (pointer_type = sym_target_to_pointer_type(target)))
      return nullptr;
  }
  else {
    pointer_type = *type;
    if (src->type == TAG_PTR) {
      // A Ptr holds no value to point into: its address is taken as
      // that of a value of the requested target type.
      const Sym *t = sym_pointer_to_target_type(pointer_type);
      if (! t || ! sym_is_pointer_type(pointer_type, t)) {
        err_puts("pointer_init_cast: sym_is_pointer_type");
        return nullptr;
      }
      Pointer tmp = {src->data.ptr, pointer_type, t};
      *pointer = tmp;
      return pointer;
    }
    if (! sym_is_pointer_type(pointer_type, target)) {
      err_puts("pointer_init_cast: sym_is_pointer_type");
      return nullptr;
    }
  }
  void *address;
  if (! tag_to_pointer(const_cast<Tag *>(src), target, &address)) {
    err_puts("pointer_init_cast: tag_to_pointer");
    return nullptr;
  }
  bool lasting = keeper == src ? outlives_cell(src, address)
    : keeper->data.pvar->ref_count > 1;
  if (! lasting) {
    err_puts("pointer_init_cast: the value would not outlive the cast:"
             " cast a variable that holds it");
    return nullptr;
  }
  Pointer tmp = {address, pointer_type, target};
  *pointer = tmp;
  return pointer;
}

Pointer * pointer_init_copy (Pointer *pointer, const Pointer *src)
{
  *pointer = *src;
  return pointer;
}

// Reading through an address is native trust: refused above level 0.
Tag * pointer_deref (const Pointer *pointer, Tag *dest)
{
  if (securelevel(0)) {
    err_puts("pointer_deref: cannot deref with securelevel > 0");
    return nullptr;
  }
  Tag tmp;
  void *payload;
  if (! tag_init_sym_type(&tmp, pointer->target_type)) {
    err_puts("pointer_deref: tag_init_sym_type");
    return nullptr;
  }
  if (! tag_to_pointer(&tmp, pointer->target_type, &payload)) {
    err_puts("pointer_deref: tag_to_pointer");
    tag_clean(&tmp);
    return nullptr;
  }
  if (! data_init_copy(pointer->target_type, payload, pointer->ptr)) {
    err_puts("pointer_deref: data_init_copy");
    tag_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}
