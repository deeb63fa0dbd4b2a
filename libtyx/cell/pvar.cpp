// The Var slot: every holder shares the variable by reference, in copy
// mode too.
#include <cstdlib>
#include "libtyx/buf/io.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/cell/var.h"

namespace {

// The integer or Ptr value of a cell taken as an address: signed
// types sign-extended, unsigned ones zero-extended.
bool address_of (const Tag *src, Uw *dest)
{
  switch (src->type) {
  case TAG_S8:  *dest = static_cast<Uw>(static_cast<Sw>(src->data.s8));  return true;
  case TAG_S16: *dest = static_cast<Uw>(static_cast<Sw>(src->data.s16)); return true;
  case TAG_S32: *dest = static_cast<Uw>(static_cast<Sw>(src->data.s32)); return true;
  case TAG_S64: *dest = static_cast<Uw>(src->data.s64);                  return true;
  case TAG_SW:  *dest = static_cast<Uw>(src->data.sw);                   return true;
  case TAG_U8:  *dest = src->data.u8;                                    return true;
  case TAG_U16: *dest = src->data.u16;                                   return true;
  case TAG_U32: *dest = src->data.u32;                                   return true;
  case TAG_U64: *dest = src->data.u64;                                   return true;
  case TAG_UW:  *dest = src->data.uw;                                    return true;
  case TAG_PTR: *dest = reinterpret_cast<Uw>(src->data.ptr);             return true;
  default:      return false;
  }
}

} // namespace

Var ** pvar_init (Var **dest, const Sym *type)
{
  Var *var = var_new(type);
  if (! var)
    return nullptr;
  *dest = var;
  return dest;
}

// A number taken as the address of a Var forges a pointer: allowed
// only at security level 0, and then the slot takes the reference
// that releasing it drops.
Var ** pvar_init_cast (Var **dest, const Sym * const *type, const Tag *src)
{
  if (*type == &g_sym_Var) {
    Uw address = 0;
    if (! address_of(src, &address) || ! address) {
      err_puts("pvar_init_cast: cannot cast to Var");
      return nullptr;
    }
    if (securelevel(0) > 0) {
      err_puts("pvar_init_cast: cannot cast to Var with securelevel > 0");
      abort();
    }
    *dest = var_new_ref(reinterpret_cast<Var *>(address));
    return dest;
  }
  Var *var = var_new(*type);
  if (! var)
    return nullptr;
  if (! tag_init_copy(&var->value, src)) {
    var_delete(var);
    return nullptr;
  }
  var->bound = true;
  *dest = var;
  return dest;
}

Var ** pvar_init_copy (Var **dest, Var * const *src)
{
  *dest = *src ? var_new_ref(*src) : nullptr;
  return dest;
}

void pvar_clean (Var **slot)
{
  if (*slot)
    var_delete(*slot);
}
