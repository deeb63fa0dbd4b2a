// Running a call form: resolution of its name, the call-depth guard and
// the hand-over to the callee.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/eval/cfn.h"
#include "libtyx/read/op_table.h"
#include "libtyx/read/op_table_internal.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_fn.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/env_module.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/tag.h"
#include "libtyx/env/unwind_protect.h"

namespace {

const Sw DEPTH_MAX = 256;

// Releases a call whose argument forms may be borrowed.
void release_call (Call *call, bool owned)
{
  if (! owned)
    call->arguments = nullptr;
  call_clean(call);
}

// Whether a callable receives its argument forms unevaluated, and may
// so keep or change them.
bool receives_forms (const Callable *callable)
{
  switch (callable->type) {
  case CALLABLE_CFN:
    return callable->data.cfn.macro || callable->data.cfn.special_operator;
  case CALLABLE_FN:
    return callable->data.fn.macro || callable->data.fn.special_operator;
  default:
    return true;
  }
}

bool resolve_operator (Env *env, Call *call, bool *found)
{
  *found = false;
  Sw arity = list_length(call->arguments);
  if ((arity != 1 && arity != 2) || ! env->ops)
    return true;
  const Op *rec = ops_find(env->ops, call->ident.sym, static_cast<U8>(arity));
  Callable *callable = nullptr;
  if (! rec || ! rec->callable ||
      ! pcallable_init_copy(&callable, &rec->callable))
    return true;
  *found = true;
  callable_set_special(callable, rec->special);
  if (call->callable)
    callable_delete(call->callable);
  call->callable = callable;
  return true;
}

} // namespace

bool env_eval_call_resolve (Env *env, Call *call)
{
  Call tmp = *call;
  tmp.callable = nullptr;
  if (! tmp.ident.module) {
    if (const Tag *value = env_frames_get(env, tmp.ident.sym)) {
      if (value->type == TAG_PVAR && value->data.pvar &&
          value->data.pvar->bound)
        value = &value->data.pvar->value;
      if (value->type != TAG_PCALLABLE || ! value->data.pcallable) {
        err_puts("env_eval_call_resolve: not a Callable (Cfn or Fn)");
        err_stacktrace();
        return false;
      }
      if (! pcallable_init_copy(&tmp.callable, &value->data.pcallable))
        return false;
      if (call->callable)
        callable_delete(call->callable);
      *call = tmp;
      return true;
    }
  }
  bool found = false;
  if (! resolve_operator(env, &tmp, &found))
    return false;
  if (found) {
    if (call->callable)
      callable_delete(call->callable);
    *call = tmp;
    return true;
  }
  Ident resolved;
  if (! env_ident_resolve_module(env, &tmp.ident, &resolved)) {
    err_puts("env_eval_call_resolve: env_ident_resolve_module");
    return false;
  }
  tmp.ident = resolved;
  bool has = false;
  if (! env_module_has_ident(env, resolved.module, &resolved, &has)) {
    err_puts("env_eval_call_resolve: env_module_has_ident");
    return false;
  }
  if (! has) {
    err_write_1("env_eval_call_resolve: env_module_has_ident(");
    err_inspect_sym(resolved.module);
    err_write_1(", ");
    err_inspect_ident(&resolved);
    err_puts(") -> false");
    return false;
  }
  if (! env_call_get(env, &tmp)) {
    Tag t;
    memset(&t, 0, sizeof(Tag));
    t.type = TAG_PCALL;
    t.data.pcall = &tmp;
    err_write_1("env_eval_call_resolve: env_call_get(");
    err_inspect_tag(&t);
    err_puts(")");
    if (tmp.callable)
      callable_delete(tmp.callable);
    return false;
  }
  if (call->callable)
    callable_delete(call->callable);
  *call = tmp;
  return true;
}

bool env_eval_call (Env *env, const Call *call, Tag *dest)
{
  env_eval_check_securelevel("env_eval_call");
  // The argument forms are the caller's, alive for the whole call: a
  // callable that only evaluates them reads them in place, one that
  // receives them as they are gets a copy of its own.
  Call copy;
  call_init(&copy);
  copy.ident = call->ident;
  copy.arguments = call->arguments;
  bool owned = false;
  if (! env_eval_call_resolve(env, &copy)) {
    err_write_1("env_eval_call: env_eval_call_resolve: ");
    err_inspect_ident(&copy.ident);
    err_puts("");
    release_call(&copy, owned);
    return false;
  }
  if (! copy.callable || copy.callable->type == CALLABLE_VOID) {
    err_write_1("env_eval_call: could not resolve call ");
    err_inspect_ident(&copy.ident);
    err_puts("");
    release_call(&copy, owned);
    return false;
  }
  if (call->arguments && receives_forms(copy.callable)) {
    List *forms = list_new_copy_all(call->arguments);
    if (! forms) {
      release_call(&copy, owned);
      return false;
    }
    copy.arguments = forms;
    owned = true;
  }
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    release_call(&copy, owned);
    env->stacktrace_depth--;
    longjmp(*up.jump, 1);
  }
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  env->stacktrace_depth++;
  bool ok = env_eval_call_callable(env, &copy, dest);
  env->stacktrace_depth--;
  env_unwind_protect_pop(env, &up);
  release_call(&copy, owned);
  return ok;
}

bool env_eval_call_callable (Env *env, Call *call, Tag *dest)
{
  Callable *callable = call->callable;
  switch (callable ? callable->type : static_cast<U32>(CALLABLE_VOID)) {
  case CALLABLE_CFN:
    return env_eval_call_cfn_args(env, &callable->data.cfn,
                                  call->arguments, dest);
  case CALLABLE_FN:
    return env_eval_call_fn_args(env, &callable->data.fn, call->arguments,
                                 dest);
  case CALLABLE_VOID:
    err_puts("env_eval_call_callable: CALLABLE_VOID");
    return false;
  default:
    break;
  }
  err_puts("env_eval_call_callable: unknown callable type");
  return false;
}

bool env_eval_call_callable_args (Env *env, Callable *callable,
                                  List *arguments, Tag *dest)
{
  switch (callable->type) {
  case CALLABLE_CFN:
    return env_eval_call_cfn_args(env, &callable->data.cfn, arguments,
                                  dest);
  case CALLABLE_FN:
    return env_eval_call_fn_args(env, &callable->data.fn, arguments, dest);
  case CALLABLE_VOID:
    err_puts("env_eval_call_callable_args: CALLABLE_VOID");
    return false;
  default:
    break;
  }
  err_puts("env_eval_call_callable_args: unknown callable type");
  return false;
}

bool env_eval_call_fn (Env *env, Call *call, Tag *dest)
{
  if (! call->callable || call->callable->type != CALLABLE_FN) {
    err_puts("env_eval_call_fn: not a Fn");
    return false;
  }
  return env_eval_call_fn_args(env, &call->callable->data.fn,
                               call->arguments, dest);
}

namespace {

// One argument under a protect record of its own: a long jump out of it
// releases the nodes built so far.
bool eval_argument (Env *env, const Tag *form, Tag *dest, List *built)
{
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    list_delete_all(built);
    longjmp(*up.jump, 1);
  }
  bool ok = env_eval_tag(env, form, dest);
  env_unwind_protect_pop(env, &up);
  return ok;
}

} // namespace

bool env_eval_call_arguments (Env *env, List *arguments, List **dest)
{
  List *first = nullptr;
  List **link = &first;
  for (List *a = arguments; a; a = list_next(a)) {
    List *node = list_new(nullptr);
    if (! node) {
      list_delete_all(first);
      return false;
    }
    *link = node;
    link = &node->next.data.plist;
    if (! eval_argument(env, &a->tag, &node->tag, first)) {
      err_write_1("env_eval_call_arguments: invalid argument: ");
      err_inspect_tag(&a->tag);
      err_puts("");
      list_delete_all(first);
      return false;
    }
  }
  *dest = first;
  return true;
}

bool env_eval_call_cfn_args (Env *env, Cfn *cfn, List *arguments, Tag *dest)
{
  List *args = arguments;
  List *evaluated = nullptr;
  bool unevaluated = cfn->macro || cfn->special_operator;
  if (! unevaluated && arguments) {
    if (! env_eval_call_arguments(env, arguments, &evaluated))
      return false;
    args = evaluated;
  }
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  bool ok = cfn_apply(cfn, args, &tmp) != nullptr;
  list_delete_all(evaluated);
  if (ok)
    *dest = tmp;
  return ok;
}
