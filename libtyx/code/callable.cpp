// Function values, counted by reference: a native function (Cfn) or a
// language function (Fn).
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/cfn.h"
#include "libtyx/code/fn.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/var.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/value/value_internal.h"

namespace {

// Builds, shares, names and releases the counted records behind function values. A record starts
// with one reference; callable_new_ref adds one, callable_delete takes one away, and the last
// delete cleans the body through callable_clean. Nearly every operation switches on the type field
// and hands the work to the cfn_ or fn_ function for the union member in use, so type and body
// must agree. The pcallable_ functions do the same for a slot that may hold NULL, and the tag_
// functions start from a cell.
void callable_clean (Callable *callable)
{
  switch (callable->type) {
  case CALLABLE_CFN:
    cfn_clean(&callable->data.cfn);
    break;
  case CALLABLE_FN:
    fn_clean(&callable->data.fn);
    break;
  default:
    break;
  }
}

} // namespace

Callable * callable_new (void)
{
  Callable *callable = static_cast<Callable *>(alloc(sizeof(Callable)));
  if (! callable)
    return nullptr;
  // The creator owns this first reference and must balance it with one callable_delete.
  callable->ref_count = 1;
  return callable;
}

Callable * callable_new_copy (const Callable *src)
{
  // The new record has its own count of 1, whatever the count of the source.
  Callable *callable = callable_new();
  if (! callable)
    return nullptr;
  callable->type = src->type;
  bool ok = true;
  switch (src->type) {
  case CALLABLE_VOID:
    break;
  case CALLABLE_CFN:
    ok = cfn_init_copy(&callable->data.cfn, &src->data.cfn);
    break;
  case CALLABLE_FN:
    ok = fn_init_copy(&callable->data.fn, &src->data.fn);
    break;
  default:
    err_puts("callable_new_copy: unknown callable type");
    ok = false;
  }
  if (! ok) {
    // Only the record is freed, without callable_clean: the failed init stored nothing in the
    // body, so there is nothing in it to release.
    free(callable);
    return nullptr;
  }
  return callable;
}

Callable * callable_new_ref (Callable *callable)
{
  // A count of zero or less means the record has no holder left, so adding one would revive a dead
  // record; the process stops instead.
  if (callable->ref_count <= 0) {
    err_puts("callable_new_ref: invalid reference count");
    abort();
  }
  callable->ref_count++;
  return callable;
}

// The count is honoured whatever the copy flag: under "--copy" a
// holder may still have been handed a shared reference, and freeing
// at once would leave the others with a dangling record.
void callable_delete (Callable *callable)
{
  if (! callable)
    return;
  if (callable->ref_count < 1) {
    err_puts("callable_delete: invalid ref count");
    return;
  }
  // With three holders the count goes from 3 to 2 and the body stays; only the step from 1 to 0
  // goes on to the cleaning below.
  if (--callable->ref_count)
    return;
  // The body must be cleaned while the record still exists, since the type field selects how.
  callable_clean(callable);
  // Literals and their evaluated copies come and go by the hundred:
  // the block is kept for the next one.
  alloc_free(callable);
}

S8 callable_arity (const Callable *callable)
{
  switch (callable->type) {
  // An empty record has no arity; -1 stands for that here and for an unknown type below.
  case CALLABLE_VOID:
    return -1;
  case CALLABLE_CFN:
    return static_cast<S8>(callable->data.cfn.arity);
  case CALLABLE_FN:
    return fn_arity(&callable->data.fn);
  default:
    break;
  }
  err_puts("callable_arity: unknown callable type");
  return -1;
}

// Replaces any name already present. The result is the callable itself, or NULL when it has no
// body to carry a name.
Callable * callable_set_name (Callable *callable, const Ident *name)
{
  switch (callable->type) {
  case CALLABLE_VOID:
    err_puts("callable_set_name: uninitialized callable");
    return nullptr;
  case CALLABLE_CFN:
    return cfn_set_name(&callable->data.cfn, name) ? callable : nullptr;
  case CALLABLE_FN:
    return fn_set_name(&callable->data.fn, name) ? callable : nullptr;
  default:
    break;
  }
  err_puts("callable_set_name: unknown callable type");
  return nullptr;
}

// Keeps an existing name and still returns the callable, so NULL means an empty or unknown body,
// not that a name was already there.
Callable * callable_set_name_if_null (Callable *callable, const Ident *name)
{
  switch (callable->type) {
  case CALLABLE_VOID:
    err_puts("callable_set_name_if_null: uninitialized callable");
    return nullptr;
  case CALLABLE_CFN:
    return cfn_set_name_if_null(&callable->data.cfn, name) ? callable
      : nullptr;
  case CALLABLE_FN:
    return fn_set_name_if_null(&callable->data.fn, name) ? callable
      : nullptr;
  default:
    break;
  }
  err_puts("callable_set_name_if_null: unknown callable type");
  return nullptr;
}

// Both bodies begin with the flags macro and special_operator.
Callable * callable_set_special (Callable *callable, bool special)
{
  switch (callable->type) {
  case CALLABLE_VOID:
    err_puts("callable_set_special: CALLABLE_TYPE_VOID");
    return nullptr;
  case CALLABLE_CFN:
    callable->data.cfn.special_operator = special;
    return callable;
  case CALLABLE_FN:
    callable->data.fn.special_operator = special;
    return callable;
  default:
    break;
  }
  err_puts("callable_set_special: unknown callable type");
  return nullptr;
}

// Gives the slot a fresh record; on failure the slot is left as it was.
Callable ** pcallable_init (Callable **dest)
{
  Callable *callable = callable_new();
  if (! callable)
    return nullptr;
  *dest = callable;
  return dest;
}

Callable ** pcallable_init_copy (Callable **dest, Callable * const *src)
{
  // An empty slot copies to an empty slot and counts as success, so NULL is returned only for a
  // real failure.
  if (! *src) {
    *dest = nullptr;
    return dest;
  }
  // In copy mode the new slot gets a separate record with a count of 1; otherwise both slots share
  // one record and its count goes, say, from 1 to 2. Either way the new slot owes one
  // pcallable_clean.
  Callable *callable = copy_mode() ? callable_new_copy(*src)
    : callable_new_ref(*src);
  if (! callable)
    return nullptr;
  *dest = callable;
  return dest;
}

// Gives up the slot's reference but leaves the pointer in place, so the slot must be refilled or
// dropped before it is cleaned again.
void pcallable_clean (Callable **slot)
{
  if (*slot)
    callable_delete(*slot);
}

Tag * tag_set_name_if_null (Tag *tag, const Ident *name)
{
  switch (tag->type) {
  case TAG_PCALLABLE:
    if (! tag->data.pcallable ||
        ! callable_set_name_if_null(tag->data.pcallable, name))
      return nullptr;
    return tag;
  case TAG_PVAR:
    if (! tag->data.pvar || ! var_set_name_if_null(tag->data.pvar, name))
      return nullptr;
    return tag;
  // Other cells have nothing to name: they come back unchanged, which counts as success.
  default:
    return tag;
  }
}

// A Callable slot is never cast: the cast is refused.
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
  // The source type is written only when it can be found; otherwise the message goes on without
  // it.
  if (tag_type(src, &src_type) && src_type)
    err_write_sym(src_type);
  err_write_1(" to ");
  err_write_sym(*type);
  err_puts(" aka Callable.");
  return nullptr;
}

S8 tag_arity (const Tag *tag)
{
  if (tag->type != TAG_PCALLABLE || ! tag->data.pcallable)
    return -1;
  const Callable *callable = tag->data.pcallable;
  switch (callable->type) {
  case CALLABLE_CFN:
    // Counts only what the language passes: three declared types with a Result among them give 2.
    return cfn_arity(&callable->data.cfn);
  case CALLABLE_FN:
    return fn_arity(&callable->data.fn);
  default:
    return -1;
  }
}
