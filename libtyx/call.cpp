/*
 * Builds, shares and releases Call records, each with an identifier, an argument list and perhaps
 * a callable, and gives Callable its counted lifetime. The slot functions serve holders of a
 * pointer: the environment's pass_by_copy flag decides whether a holder gets a duplicate or one
 * more reference. For callables the release follows that same choice, so the flag must not change
 * between taking a callable and deleting it.
 */
#include <cstdlib>
#include <cstring>
#include "alloc.h"
#include "call.h"
#include "env.h"
#include "io.h"
#include "list.h"
#include "tag.h"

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

// The copy is assembled in tmp, so call stays untouched on failure. It starts with its own count
// of 1 whatever src has, duplicates the argument list, and takes the callable through
// pcallable_init_copy, which may share it.
Call * call_init_copy (Call *call, const Call *src)
{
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
      // Only tmp knows the copied arguments at this point, so they would leak without this.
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
    // call_init_copy has released its own parts by now; just the bare record is left.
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
  // With two holders the count goes from 2 to 1 and the record survives; the next delete reaches 0
  // and frees it.
  if (--call->ref_count > 0)
    return;
  call_clean(call);
  free(call);
}

Uw call_arity (const Call *call)
{
  Sw length = list_length(call->arguments);
  // A negative length would wrap to a huge Uw, so it counts as no arguments.
  return length > 0 ? static_cast<Uw>(length) : 0;
}

// Gives the call two argument nodes, left then right. right is made first because list_new takes
// the tail, and call_init waits for both allocations so that a failure leaves call as it was.
Call * call_init_op (Call *call)
{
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
  Env *env = env_global();
  // Without an environment the call is shared.
  Call *call = env && env->pass_by_copy ? call_new_copy(*src)
    : call_new_ref(*src);
  if (! call)
    return nullptr;
  *dest = call;
  return dest;
}

void pcall_clean (Call **call)
{
  if (*call)
    call_delete(*call);
}

// The bodies' own copy and clean come with the function records; until
// then a callable with a body is shared, never copied, and freed
// without cleaning its body.
extern "C" {
// A weak function that nothing defines has a null address, hence the tests of these names before
// each call.
Callable * callable_new_copy (const Callable *src) __attribute__((weak));
void cfn_clean (Cfn *cfn) __attribute__((weak));
void fn_clean (Fn *fn) __attribute__((weak));
}

Callable * callable_new (void)
{
  Callable *callable = static_cast<Callable *>(alloc(sizeof(Callable)));
  if (! callable)
    return nullptr;
  callable->ref_count = 1;
  return callable;
}

Callable * callable_new_ref (Callable *callable)
{
  if (callable->ref_count <= 0) {
    err_puts("callable_new_ref: invalid reference count");
    abort();
  }
  callable->ref_count++;
  return callable;
}

namespace {

void callable_free (Callable *callable)
{
  switch (callable->type) {
  case CALLABLE_CFN:
    if (cfn_clean)
      cfn_clean(&callable->data.cfn);
    break;
  case CALLABLE_FN:
    if (fn_clean)
      fn_clean(&callable->data.fn);
    break;
  default:
    break;
  }
  free(callable);
}

bool copy_mode ()
{
  Env *env = env_global();
  return env && env->pass_by_copy;
}

} // namespace

void callable_delete (Callable *callable)
{
  // This must be the same condition as in pcallable_init_copy: freeing at once is right only where
  // holders received duplicates. If callable_new_copy is not linked in, they share the record and
  // the count decides, even in copy mode.
  if (copy_mode() && callable_new_copy) {
    callable_free(callable);
    return;
  }
  if (callable->ref_count < 1) {
    err_puts("callable_delete: invalid ref count");
    return;
  }
  if (--callable->ref_count == 0)
    callable_free(callable);
}

// The flag is written into the record itself, so holders that share the callable see the change
// too.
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
    err_puts("callable_set_special: unknown callable type");
    return nullptr;
  }
}

Callable ** pcallable_init_copy (Callable **dest, Callable * const *src)
{
  // A null callable is a valid value and copies as null.
  if (! *src) {
    *dest = nullptr;
    return dest;
  }
  Callable *callable = copy_mode() && callable_new_copy ?
    callable_new_copy(*src) : callable_new_ref(*src);
  if (! callable)
    return nullptr;
  *dest = callable;
  return dest;
}

void pcallable_clean (Callable **callable)
{
  if (*callable)
    callable_delete(*callable);
}
