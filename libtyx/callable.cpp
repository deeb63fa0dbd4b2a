/*
 * Keeps a Callable alive by counting its holders and frees it, body first, when the last one lets
 * go. A new record starts at 1, and references and deletes move the count up and down. Under the
 * environment's pass_by_copy flag the count is not consulted: a single delete frees the record.
 */
#include <cstdlib>
#include "alloc.h"
#include "callable.h"
#include "cfn.h"
#include "env.h"
#include "fn.h"
#include "io.h"

namespace {

void callable_free (Callable *callable)
{
  // The type tells which member of data is live.
  switch (callable->type) {
  case CALLABLE_CFN: cfn_clean(&callable->data.cfn); break;
  case CALLABLE_FN:  fn_clean(&callable->data.fn);   break;
  default:                                           break;
  }
  free(callable);
}

} // namespace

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

void callable_delete (Callable *callable)
{
  // With the copy flag every holder owns a private callable.
  Env *env = env_global();
  if (env && env->pass_by_copy) {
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
