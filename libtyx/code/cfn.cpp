// The native function record: its argument types, its name and its
// copies. Preparing and calling it is the evaluator's (eval/cfn.cpp).
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/code/cfn.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"

namespace {

// Keeps the record of a native function: it is set up from a C name and type symbols, copied,
// named and released. The record owns its list of argument types and the array of libffi types in
// its call interface, so a copy duplicates both and cfn_clean releases both. A Result among the
// argument types sets a flag at init, and the arity reported later leaves that argument out.
bool has_result_arg (const List *types)
{
  for (const List *l = types; l; l = list_next(l))
    if (l->tag.type == TAG_PSYM && l->tag.data.psym == &g_sym_Result)
      return true;
  return false;
}

// The count of arguments the language passes.
Uw language_arity (const Cfn *cfn)
{
  return cfn->arg_result ? cfn->arity - 1 : cfn->arity;
}

} // namespace

Cfn * cfn_init (Cfn *cfn, const Sym *c_name, List *arg_types,
                const Sym *result_type)
{
  Sw length = list_length(arg_types);
  // The arity is stored in a U8, where 256 would wrap to 0. On this refusal the list still belongs
  // to the caller.
  if (length > 255) {
    err_puts("cfn_init: arity > 255");
    return nullptr;
  }
  Cfn tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.c_name = c_name;
  // The list is taken over, not copied: cfn_clean will delete it.
  tmp.arg_types = arg_types;
  tmp.arity = static_cast<U8>(length);
  tmp.result_type = result_type;
  tmp.arg_result = has_result_arg(arg_types);
  *cfn = tmp;
  return cfn;
}

Cfn * cfn_init_copy (Cfn *dest, const Cfn *src)
{
  Cfn tmp;
  // The ready flag is not copied below, so it stays false in the copy.
  memset(&tmp, 0, sizeof(tmp));
  tmp.macro = src->macro;
  tmp.special_operator = src->special_operator;
  tmp.c_name = src->c_name;
  tmp.name = src->name;
  tmp.ptr = src->ptr;
  tmp.arity = src->arity;
  tmp.result_type = src->result_type;
  tmp.arg_result = src->arg_result;
  tmp.arg_types = list_new_copy_all(src->arg_types);
  // An empty list also copies to NULL, so NULL is a failure only when the source had a list.
  if (src->arg_types && ! tmp.arg_types)
    return nullptr;
  tmp.cif = src->cif;
  // The copy makes its own interface, with its plans, at its first call.
  tmp.cif.rtype = nullptr;
  // Cleared before the allocation, or the copy would share the source's array and both records
  // would release it.
  tmp.cif.arg_types = nullptr;
  if (src->arity && src->cif.arg_types) {
    // One pointer more than the arity is copied: three arguments take four pointers.
    Uw size = (src->arity + 1) * sizeof(ffi_type *);
    tmp.cif.arg_types = static_cast<ffi_type **>(alloc(size));
    if (! tmp.cif.arg_types) {
      list_delete_all(tmp.arg_types);
      return nullptr;
    }
    memcpy(tmp.cif.arg_types, src->cif.arg_types, size);
  }
  *dest = tmp;
  return dest;
}

Cfn * cfn_new_copy (const Cfn *src)
{
  Cfn *cfn = static_cast<Cfn *>(alloc(sizeof(Cfn)));
  if (! cfn)
    return nullptr;
  if (! cfn_init_copy(cfn, src)) {
    free(cfn);
    return nullptr;
  }
  return cfn;
}

void cfn_clean (Cfn *cfn)
{
  list_delete_all(cfn->arg_types);
  cfn->arg_types = nullptr;
  alloc_free(cfn->cif.arg_types);
  cfn->cif.arg_types = nullptr;
}

// For a record with a block of its own, as from cfn_new_copy; a Cfn inside a Callable gets
// cfn_clean alone.
void cfn_delete (Cfn *cfn)
{
  cfn_clean(cfn);
  free(cfn);
}

Cfn * cfn_set_name (Cfn *cfn, const Ident *ident)
{
  cfn->name = *ident;
  return cfn;
}

Cfn * cfn_set_name_if_null (Cfn *cfn, const Ident *ident)
{
  if (! cfn->name.sym)
    cfn->name = *ident;
  return cfn;
}

S8 cfn_arity (const Cfn *cfn)
{
  Uw arity = language_arity(cfn);
  // S8 ends at 127. A function with 128 declared types still fits if one is Result, since 127
  // remain.
  if (arity > 127) {
    err_puts("fn_arity: invalid arity");
    return -1;
  }
  return static_cast<S8>(arity);
}
