// Call forms: the called identifier, the argument forms and the
// resolved callee, counted by reference.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/value/value_internal.h"

// Builds, copies, shares and releases call forms, and adapts them to pointer slots. A call owns
// its argument list and one hold on its callee, both given up by call_clean when call_delete drops
// the last reference. Builders that can fail do their allocations before writing the target, so on
// failure they free only what they made themselves. The pcall functions apply the same rules to a
// slot and choose between sharing and copying.
Call * call_init (Call *call)
{
  *call = Call{};
  call->ref_count = 1;
  return call;
}

Call * call_new (void)
{
  Call *call = static_cast<Call *>(alloc(sizeof(Call)));
  if (! call)
    return nullptr;
  return call_init(call);
}

Call * call_init_copy (Call *call, const Call *src)
{
  // The copy has its own count of 1, whatever the count of src. Working in tmp keeps call
  // unwritten until both the arguments and the callee are copied.
  Call tmp;
  call_init(&tmp);
  tmp.ident = src->ident;
  if (src->arguments) {
    tmp.arguments = list_new_copy_all(src->arguments);
    if (! tmp.arguments)
      return nullptr;
  }
  if (src->callable) {
    if (! pcallable_init_copy(&tmp.callable, &src->callable)) {
      // The arguments were already copied and belong to tmp alone, so they are released here.
      list_delete_all(tmp.arguments);
      return nullptr;
    }
  }
  *call = tmp;
  return call;
}

Call * call_new_copy (const Call *src)
{
  Call *call = static_cast<Call *>(alloc(sizeof(Call)));
  if (! call)
    return nullptr;
  if (! call_init_copy(call, src)) {
    free(call);
    return nullptr;
  }
  return call;
}

Call * call_new_ref (Call *call)
{
  if (call->ref_count <= 0) {
    err_puts("call_new_ref: invalid ref count");
    return nullptr;
  }
  call->ref_count++;
  return call;
}

void call_clean (Call *call)
{
  list_delete_all(call->arguments);
  if (call->callable)
    callable_delete(call->callable);
}

void call_delete (Call *call)
{
  if (call->ref_count <= 0) {
    err_puts("call_delete: invalid ref count");
    return;
  }
  if (--call->ref_count > 0)
    return;
  call_clean(call);
  // Every form read is released after its evaluation: the block is
  // kept for the next one.
  alloc_free(call);
}

Uw call_arity (const Call *call)
{
  // A negative length counts as no arguments, since the result is unsigned.
  Sw length = list_length(call->arguments);
  return length > 0 ? static_cast<Uw>(length) : 0;
}

Call * call_init_op (Call *call)
{
  // The list is built from its tail, as list_new takes the rest of the list. The call is touched
  // only when both cells exist.
  List *right = list_new(nullptr);
  if (! right)
    return nullptr;
  List *left = list_new(right);
  if (! left) {
    list_delete_all(right);
    return nullptr;
  }
  call_init(call);
  call->arguments = left;
  return call;
}

Call * call_init_op_unary (Call *call)
{
  List *arg = list_new(nullptr);
  if (! arg)
    return nullptr;
  call_init(call);
  call->arguments = arg;
  return call;
}

Call ** pcall_init (Call **dest)
{
  Call *call = call_new();
  if (! call)
    return nullptr;
  *dest = call;
  return dest;
}

Call ** pcall_init_copy (Call **dest, Call * const *src)
{
  // In copy mode the slot gets a separate call whose changes do not reach the source; otherwise
  // both slots hold the same call with its count raised by one.
  Call *call = copy_mode() ? call_new_copy(*src) : call_new_ref(*src);
  if (! call)
    return nullptr;
  *dest = call;
  return dest;
}

Call ** pcall_init_cast (Call **dest, const Sym * const *type,
                         const Tag *src)
{
  if (src->type == TAG_PCALL)
    return pcall_init_copy(dest, &src->data.pcall);
  err_cast_refused("call_init_cast", src->type, type, &g_sym_Call);
  return nullptr;
}

void pcall_clean (Call **call)
{
  if (*call)
    call_delete(*call);
}

Ident * pcall_ident (Call * const *slot, Ident *dest)
{
  // Both the slot pointer and the call inside it may be null; either one is reported instead of
  // followed.
  if (! slot || ! *slot || ! dest) {
    err_puts("pcall_ident: invalid argument");
    return nullptr;
  }
  *dest = (*slot)->ident;
  return dest;
}

const Sym ** pcall_sym (Call * const *slot, const Sym **dest)
{
  if (! slot || ! *slot || ! (*slot)->ident.sym || ! dest) {
    err_puts("pcall_sym: invalid argument");
    return nullptr;
  }
  *dest = (*slot)->ident.sym;
  return dest;
}

// Module and symbol are compared by address, not by spelling. A Call cell passed here must hold a
// call, as its pointer is followed unchecked.
bool tag_is_cast (const Tag *tag, const Sym *module)
{
  return tag && module && tag->type == TAG_PCALL &&
    tag->data.pcall->ident.module == module &&
    tag->data.pcall->ident.sym == &g_sym_cast;
}

// cast in the module `type`, with the type symbol and a Void slot for
// the value to convert.
Call * call_init_call_cast (Call *call, const Sym *type)
{
  Call tmp;
  call_init(&tmp);
  List *slot = list_new(nullptr);
  if (! slot)
    return nullptr;
  List *head = list_new(slot);
  if (! head) {
    list_delete(slot);
    return nullptr;
  }
  // The type goes in the first argument; the second cell stays as list_new made it, for the caller
  // to fill.
  tag_init_inline(&head->tag, TAG_PSYM, type);
  tmp.ident.module = type;
  tmp.ident.sym = &g_sym_cast;
  tmp.arguments = head;
  *call = tmp;
  return call;
}

Call ** pcall_init_call_cast (Call **dest, const Sym *type)
{
  Call *call = static_cast<Call *>(alloc(sizeof(Call)));
  if (! call)
    return nullptr;
  if (! call_init_call_cast(call, type)) {
    // A plain free is enough: on failure call_init_call_cast has released its own cells and left
    // the block unwritten.
    free(call);
    return nullptr;
  }
  *dest = call;
  return dest;
}
