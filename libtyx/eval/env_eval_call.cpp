// Running a call form: resolution of its name, the call-depth guard and
// the hand-over to the callee. Long jumps cross this file: no object
// here has a destructor, and what a landing reads lives in a record
// whose address has escaped.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/eval/cfn.h"
#include "libtyx/eval/cfn_internal.h"
#include "libtyx/read/op_table.h"
#include "libtyx/read/op_table_internal.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_direct.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_eval_fn.h"
#include "libtyx/eval/env_eval_fn_internal.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/eval/env_special.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/env_module.h"
#include "libtyx/env/env_module_internal.h"
#include "libtyx/env/frame.h"
#include "libtyx/env/frame_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map_internal.h"
#include "libtyx/compound/struct_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/value/value_internal.h"

namespace {

const Sw DEPTH_MAX = 256;

// Releases a call whose argument forms may be borrowed, as call_clean
// releases what it owns.
void release_call (Call *call, bool owned)
{
  if (owned)
    list_delete_all(call->arguments);
  call->arguments = nullptr;
  if (call->callable)
    callable_delete(call->callable);
  call->callable = nullptr;
}

void set_callable (Call *call, Callable *callable)
{
  if (call->callable)
    callable_delete(call->callable);
  call->callable = callable;
}

// Whether a callable receives its argument forms unevaluated, and may
// so keep or change them. `=`, the special forms of the direct table
// and the definition builtins only read theirs.
bool receives_forms (const Callable *callable, const DirectNative *d)
{
  switch (callable->type) {
  case CALLABLE_CFN:
    return (callable->data.cfn.macro ||
            callable->data.cfn.special_operator) &&
      direct_kind(d) != DirectKind::EQUAL &&
      ! ((direct_kind(d) == DirectKind::FORMS ||
          direct_kind(d) == DirectKind::READS_FORMS) &&
         ! callable->data.cfn.macro);
  case CALLABLE_FN:
    return callable->data.fn.macro || callable->data.fn.special_operator;
  default:
    return true;
  }
}

// Step 1: a bare name bound in the frames.
bool resolve_frames (Env *env, Call *call, bool *found)
{
  *found = false;
  if (call->ident.module)
    return true;
  const Tag *value = frames_lookup(env, call->ident.sym);
  if (! value)
    return true;
  *found = true;
  if (value->type == TAG_PVAR && value->data.pvar &&
      value->data.pvar->bound)
    value = &value->data.pvar->value;
  if (value->type != TAG_PCALLABLE || ! value->data.pcallable) {
    err_puts("env_eval_call_resolve: not a Callable (Cfn or Fn)");
    err_stacktrace();
    return false;
  }
  Callable *callable = nullptr;
  if (! pcallable_init_copy(&callable, &value->data.pcallable))
    return false;
  set_callable(call, callable);
  return true;
}

// Step 2: an operator of the call's arity.
void resolve_operator (Env *env, Call *call, CallRoute *route)
{
  Sw arity = list_length(call->arguments);
  if ((arity != 1 && arity != 2) || ! env->ops)
    return;
  const Op *rec = ops_find(env->ops, call->ident.sym, static_cast<U8>(arity));
  Callable *callable = nullptr;
  if (! rec || ! rec->callable ||
      ! pcallable_init_copy(&callable, &rec->callable))
    return;
  callable_set_special(callable, rec->special);
  set_callable(call, callable);
  *route = CallRoute{CALL_ROUTE_OPERATOR, rec->special, call->ident,
                     callable, nullptr};
}

// Step 3: the definition of the name in its module, or in the first
// search module that defines it.
bool resolve_module (Env *env, Call *call, CallRoute *route)
{
  Call tmp = *call;
  tmp.callable = nullptr;
  Ident resolved;
  bool searched = false;
  if (! env_ident_resolve_module_searched(env, &tmp.ident, &resolved,
                                          &searched)) {
    err_puts("env_eval_call_resolve: env_ident_resolve_module");
    return false;
  }
  tmp.ident = resolved;
  // A search module that gave the module has the name.
  bool has = searched;
  if (! has &&
      ! env_module_has_ident(env, resolved.module, &resolved, &has)) {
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
  bool special = false;
  if (! env_call_get_special(env, &tmp, &special)) {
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
  *route = CallRoute{CALL_ROUTE_MODULE, special, resolved, call->callable,
                     nullptr};
  return true;
}

// Steps 2 and 3, telling which one answered.
bool resolve_definitions (Env *env, Call *call, CallRoute *route)
{
  *route = CallRoute{};
  resolve_operator(env, call, route);
  if (route->kind == CALL_ROUTE_OPERATOR)
    return true;
  return resolve_module(env, call, route);
}

// The cache serves the environment that the operator table and the
// callables' sharing rule are read from: the current one, which
// shares rather than copies (the flag copy_mode() reads of it).
bool cacheable (Env *env)
{
  return env->loaded && env->facts && ! env->pass_by_copy &&
    env == g_tyx_env_global;
}

// The special-operator flag, which both bodies begin with.
bool & special_flag (Callable *callable)
{
  return callable->type == CALLABLE_FN ? callable->data.fn.special_operator
    : callable->data.cfn.special_operator;
}

void reapply_marks_slow (const CallRoute *route);

// A hit puts on the callable the marks a fresh resolution would; a
// mark already in place is not written again. Inline: the marks are
// nearly always in place already.
__attribute__((always_inline))
inline void reapply_marks (const CallRoute *route)
{
  const Callable *callable = route->callable;
  if (callable->type == CALLABLE_FN) {
    const Fn &fn = callable->data.fn;
    if (route->kind == CALL_ROUTE_OPERATOR
        ? fn.special_operator == route->special
        : fn.name.sym && (! route->special || fn.special_operator))
      return;
  }
  else if (callable->type == CALLABLE_CFN) {
    const Cfn &cfn = callable->data.cfn;
    if (route->kind == CALL_ROUTE_OPERATOR
        ? cfn.special_operator == route->special
        : cfn.name.sym && (! route->special || cfn.special_operator))
      return;
  }
  reapply_marks_slow(route);
}

__attribute__((noinline))
void reapply_marks_slow (const CallRoute *route)
{
  Callable *callable = route->callable;
  bool known = callable->type == CALLABLE_FN ||
    callable->type == CALLABLE_CFN;
  if (route->kind == CALL_ROUTE_OPERATOR) {
    if (! known || special_flag(callable) != route->special)
      callable_set_special(callable, route->special);
    return;
  }
  const Ident &name = callable->type == CALLABLE_FN ?
    callable->data.fn.name : callable->data.cfn.name;
  if (! known || ! name.sym)
    callable_set_name_if_null(callable, &route->name);
  if (route->special && (! known || ! special_flag(callable)))
    callable_set_special(callable, true);
}

// The count of argument forms, up to 3: resolution only tells one
// and two apart from the rest.
Sw arity_upto_3 (const List *forms)
{
  Sw n = 0;
  for (; forms && n < 3; n++)
    forms = forms->next.type == TAG_PLIST ? forms->next.data.plist
      : nullptr;
  return n;
}

// The cache's route for a call past the frames, its marks re-applied
// and the call's name made the resolved one; NULL on a miss. `form`,
// the call as written, keys its last hit.
const CallRoute * cached_route (Env *env, const Call *form, Call *call,
                                Sw arity)
{
  const CallRoute *route = env_call_cache_find(env, form, &call->ident,
                                               arity);
  if (! route)
    return nullptr;
  reapply_marks(route);
  if (route->kind == CALL_ROUTE_MODULE)
    call->ident = route->name;
  return route;
}

// Resolution with the cache: the frames are read on every call, the
// operator table and the module definitions only on a miss. A fast
// resolution borrows the callable, from a frame binding or from the
// cache entry, into *borrowed and leaves call->callable NULL; the
// general route counts it in call->callable. *direct is the cached
// classification of the callable, when the cache answered.
bool resolve_cached (Env *env, const Call *form, Call *call,
                     Callable **borrowed, const DirectNative **direct)
{
  *borrowed = nullptr;
  *direct = nullptr;
  if (! cacheable(env))
    return env_eval_call_resolve(env, call);
  if (! call->ident.module)
    if (const Tag *value = frames_lookup(env, call->ident.sym)) {
      if (value->type == TAG_PVAR && value->data.pvar &&
          value->data.pvar->bound)
        value = &value->data.pvar->value;
      if (value->type != TAG_PCALLABLE || ! value->data.pcallable)
        return env_eval_call_resolve(env, call);
      *borrowed = value->data.pcallable;
      return true;
    }
  const Ident written = call->ident;
  Sw arity = arity_upto_3(call->arguments);
  if (const CallRoute *route = cached_route(env, form, call, arity)) {
    *borrowed = route->callable;
    *direct = static_cast<const DirectNative *>(route->note);
    return true;
  }
  CallRoute route;
  if (! resolve_definitions(env, call, &route))
    return false;
  if (route.callable && route.callable->type != CALLABLE_VOID) {
    route.note = direct_native(route.callable);
    env_call_cache_store(env, &written, arity, &route);
  }
  return true;
}

// The node after `l` of a proper list, read in place.
const List * next_node (const List *l)
{
  return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
}

// A native on arguments already evaluated: the direct paths, else
// cfn_apply, or cfn_apply_guarded into `run` when the caller's protect
// record releases it. The arguments stay the caller's.
bool apply_native (Cfn *cfn, const DirectNative *d, List *args, Tag *dest,
                   CfnRun *run = nullptr)
{
  Tag tmp = {};
  bool ok = false;
  switch (direct_kind(d)) {
  case DirectKind::FIXED: {
    const List *b = args ? next_node(args) : nullptr;
    ok = b && ! next_node(b) && direct_fixed(d, &args->tag, &b->tag, &tmp);
    break;
  }
  case DirectKind::CAST_BOOL:
    ok = direct_cast_bool(d, args, &tmp);
    break;
  default:
    break;
  }
  ok = ok || (run ? cfn_apply_guarded(cfn, args, &tmp, run)
                  : cfn_apply(cfn, args, &tmp)) != nullptr;
  if (ok)
    *dest = tmp;
  return ok;
}

// Forms whose evaluation calls nothing: identifiers and constants.
// Nothing can jump out of them or change a definition.
bool is_plain (const Tag *form)
{
  switch (form->type) {
  case TAG_IDENT: case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER:
  case TAG_F32: case TAG_F64: case TAG_INTEGER: case TAG_RATIO:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
  case TAG_PSYM: case TAG_STR:
    return true;
  default:
    return false;
  }
}

// Reports an argument form that failed to evaluate.
void report_argument (const Tag *form)
{
  err_write_1("env_eval_call_arguments: invalid argument: ");
  err_inspect_tag(form);
  err_puts("");
}

inline bool eval_call_checked (Env *env, const Call *call, Tag *dest);

// A form's value, as env_eval_tag makes it; a call goes to the call's
// evaluation at once, past the evaluator's dispatch on every kind of
// form, after the same check of the security level.
inline bool eval_form (Env *env, const Tag *form, Tag *dest)
{
  if (form->type == TAG_PCALL) {
    env_eval_check_securelevel("env_eval_tag");
    return eval_call_checked(env, form->data.pcall, dest);
  }
  return env_eval_tag(env, form, dest);
}

// A reference the evaluator takes on a callable that a cache entry or
// a binding already holds: its count is at least one.
inline Callable * hold_callable (Callable *callable)
{
  callable->ref_count++;
  return callable;
}

// Releases a reference hold_callable took; the last one the general
// way.
inline void release_callable (Callable *callable)
{
  if (callable->ref_count > 1)
    callable->ref_count--;
  else
    callable_delete(callable);
}

// Evaluates an argument form; a failure is reported as the argument
// list's evaluation reports it.
bool eval_operand (Env *env, const Tag *form, Tag *dest)
{
  if (eval_form(env, form, dest))
    return true;
  report_argument(form);
  return false;
}

// The value a plain form evaluates to, read in place: a constant
// itself, an identifier its frame binding. NULL when evaluation would
// do more (a module definition, a report), or copy a value that is
// not a cell alone.
const Tag * plain_value (Env *env, const Tag *form)
{
  if (form->type == TAG_IDENT)
    return frames_lookup(env, form->data.ident.sym);
  return form;
}

bool plain_operands (Env *env, Cfn *cfn, const DirectNative *d,
                     const List *forms, Tag *dest);

// Fast path: an arithmetic or comparison native with two plain
// operands needs no argument list on the heap, no protect record and
// no call-depth count, since nothing runs beneath it. Two fixed-width
// values, read in place, are computed at once; any others are
// evaluated and go to cfn_apply as the general route sends them.
// False with *handled unset: not this case.
inline bool plain_operator (Env *env, Callable *callable,
                            const DirectNative *d, const List *forms,
                            Tag *dest, bool *handled)
{
  *handled = false;
  if (direct_kind(d) != DirectKind::FIXED || ! forms)
    return false;
  Cfn *cfn = &callable->data.cfn;
  const List *second = next_node(forms);
  if (cfn->macro || cfn->special_operator || ! second ||
      next_node(second) || ! is_plain(&forms->tag) ||
      ! is_plain(&second->tag))
    return false;
  *handled = true;
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  const Tag *a = plain_value(env, &forms->tag);
  const Tag *b = a ? plain_value(env, &second->tag) : nullptr;
  if (b && direct_fixed(d, a, b, dest))
    return true;
  return plain_operands(env, cfn, d, forms, dest);
}

// plain_operator's operands that are not both fixed-width: evaluated,
// and given to the native as the general route gives them.
__attribute__((noinline))
bool plain_operands (Env *env, Cfn *cfn, const DirectNative *d,
                     const List *forms, Tag *dest)
{
  const List *second = next_node(forms);
  List node[2];
  node_link(&node[0], &node[1]);
  node_link(&node[1], nullptr);
  if (! eval_operand(env, &forms->tag, &node[0].tag))
    return false;
  if (! eval_operand(env, &second->tag, &node[1].tag)) {
    tag_release(&node[0].tag);
    return false;
  }
  Tag tmp = {};
  bool ok = direct_fixed(d, &node[0].tag, &node[1].tag, &tmp) ||
    cfn_apply(cfn, node, &tmp);
  tag_release(&node[0].tag);
  tag_release(&node[1].tag);
  if (ok)
    *dest = tmp;
  return ok;
}

// The value of an operator call that plain_operator would compute in
// place, found without evaluating or reporting anything: a cached
// fixed-width native on two plain operands whose values are
// fixed-width. False otherwise.
bool fixed_value_of (Env *env, const Call *call, Tag *dest)
{
  const List *forms = call->arguments;
  const List *second = forms ? next_node(forms) : nullptr;
  if (! second || next_node(second) || ! is_plain(&forms->tag) ||
      ! is_plain(&second->tag) ||
      (! call->ident.module && frames_lookup(env, call->ident.sym)))
    return false;
  Call copy = {};
  copy.ident = call->ident;
  copy.arguments = call->arguments;
  const CallRoute *route = cached_route(env, call, &copy, 2);
  if (! route || route->callable->type != CALLABLE_CFN)
    return false;
  const Cfn *cfn = &route->callable->data.cfn;
  const Tag *a = plain_value(env, &forms->tag);
  const Tag *b = a ? plain_value(env, &second->tag) : nullptr;
  return b && ! cfn->macro && ! cfn->special_operator &&
    direct_fixed(static_cast<const DirectNative *>(route->note), a, b,
                 dest);
}

// Fast path of `=`: `name = a op b` whose right side fixed_value_of
// computes. Nothing that could jump, redefine or report runs, so the
// assignment needs no protect record, stack-trace entry or reference
// of its own; the value goes into the binding as bind puts it there.
// False with *handled unset: not this case.
bool assign_fixed (Env *env, const Cfn *cfn, const List *forms, Tag *dest,
                   bool *handled)
{
  *handled = false;
  const List *second = forms ? next_node(forms) : nullptr;
  // At the depth limit the general route aborts, with its own trace.
  if (! second || next_node(second) || forms->tag.type != TAG_IDENT ||
      second->tag.type != TAG_PCALL || ! env->frame ||
      env->stacktrace_depth >= DEPTH_MAX)
    return false;
  Tag value;
  if (! fixed_value_of(env, second->tag.data.pcall, &value))
    return false;
  *handled = true;
  // A result past 64 bits is an Integer: the binding takes a copy when
  // the value is wanted too.
  const Sym *name = forms->tag.data.ident.sym;
  if (dest ? ! frame_replace(env->frame, name, &value)
      : ! frame_replace_move(env->frame, name, &value)) {
    cfn_report_result(cfn, forms, nullptr, &value);
    tag_release(&value);
    return false;
  }
  if (dest)
    *dest = value;
  return true;
}

} // namespace

void env_trace_push (Env *env, TraceEntry *entry, const Tag *name,
                     List *arguments)
{
  node_link(&entry->frame, arguments);
  entry->frame.tag = *name;
  node_link(&entry->link, env->stacktrace);
  entry->link.tag.type = TAG_PLIST;
  entry->link.tag.data.plist = &entry->frame;
  env->stacktrace = &entry->link;
}

void env_trace_push_ident (Env *env, TraceEntry *entry, const Ident *name,
                           List *arguments)
{
  node_link(&entry->frame, arguments);
  memset(&entry->frame.tag, 0, sizeof(Tag));
  entry->frame.tag.type = TAG_IDENT;
  entry->frame.tag.data.ident = *name;
  node_link(&entry->link, env->stacktrace);
  entry->link.tag.type = TAG_PLIST;
  entry->link.tag.data.plist = &entry->frame;
  env->stacktrace = &entry->link;
}

bool env_eval_form (Env *env, const Tag *form, Tag *dest)
{
  return eval_form(env, form, dest);
}

namespace {

// env_eval_quiet_fixed, inline where the call path evaluates the
// arguments of a function call.
__attribute__((always_inline))
inline bool quiet_fixed (Env *env, const Tag *form, Tag *dest)
{
  using tag_arith::is_fixed;
  const Tag *value = form;
  if (form->type == TAG_IDENT) {
    if (form->data.ident.module ||
        ! (value = frames_lookup(env, form->data.ident.sym)))
      return false;
  }
  else if (form->type == TAG_PCALL) {
    // `a op b` as eval_call_site and plain_operator compute it, when
    // both operands are fixed-width: nothing runs that could jump,
    // report or change a definition. At the depth limit the general
    // route aborts with its own report.
    const Call *call = form->data.pcall;
    const Ident *ident = &call->ident;
    const List *first = call->arguments;
    const List *second = first ? next_node(first) : nullptr;
    if (! second || next_node(second) || ! env->loaded ||
        env->pass_by_copy || env->stacktrace_depth > DEPTH_MAX ||
        (! ident->module && binding_name_maybe_used(ident->sym)))
      return false;
    const CallRoute *route = env_call_site_find(env, call, ident, 2);
    if (! route || env != g_tyx_env_global)
      return false;
    const Callable *callable = route->callable;
    const DirectNative *d = static_cast<const DirectNative *>(route->note);
    if (callable->type != CALLABLE_CFN ||
        direct_kind(d) != DirectKind::FIXED ||
        callable->data.cfn.macro || callable->data.cfn.special_operator)
      return false;
    const Tag *a = plain_value(env, &first->tag);
    const Tag *b = a ? plain_value(env, &second->tag) : nullptr;
    if (! b || ! is_fixed(a->type) || ! is_fixed(b->type))
      return false;
    // dest is the caller's, left to it on failure.
    if (! direct_fixed(d, a, b, dest))
      return false;
    if (! is_fixed(dest->type)) {
      tag_release(dest);
      return false;
    }
    reapply_marks(route);
    return true;
  }
  if (! is_fixed(value->type))
    return false;
  dest->type = value->type;
  dest->data.u64 = value->data.u64;
  return true;
}

} // namespace

bool env_eval_quiet_fixed (Env *env, const Tag *form, Tag *dest)
{
  return quiet_fixed(env, form, dest);
}

void env_trace_pop (Env *env, TraceEntry *entry)
{
  env->stacktrace = list_next(&entry->link);
}

bool env_eval_args_in (Env *env, const List *forms, EvalArgs *args)
{
  args->first = nullptr;
  args->count = 0;
  args->heap = false;
  args->borrowed = false;
  if (! forms)
    return true;
  Uw n = 0;
  for (const List *f = forms; f && n <= EVAL_ARGS_SMALL; f = next_node(f))
    n++;
  if (n > EVAL_ARGS_SMALL) {
    args->heap = true;
    return env_eval_call_arguments(env, const_cast<List *>(forms),
                                   &args->first);
  }
  for (const List *f = forms; f; f = next_node(f)) {
    List *node = node_link(&args->node[args->count], nullptr);
    if (! eval_operand(env, &f->tag, &node->tag)) {
      tag_init_void(&node->tag);
      env_eval_args_clean(args);
      return false;
    }
    if (args->count)
      args->node[args->count - 1].next.data.plist = node;
    args->count++;
  }
  args->first = args->node;
  return true;
}

bool env_eval_args (Env *env, const List *forms, EvalArgs *args)
{
  args->count = 0;
  args->heap = false;
  args->borrowed = false;
  args->first = nullptr;
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    env_eval_args_clean(args);
    env_unwind_continue(env, &up);
  }
  bool ok = env_eval_args_in(env, forms, args);
  env_unwind_protect_pop(env, &up);
  return ok;
}

void env_eval_args_clean (EvalArgs *args)
{
  if (args->heap)
    list_delete_all(args->first);
  else
    for (Uw i = args->borrowed ? 1 : 0; i < args->count; i++)
      tag_release(&args->node[i].tag);
  args->first = nullptr;
  args->count = 0;
  args->heap = false;
  args->borrowed = false;
}

bool env_eval_call_resolve (Env *env, Call *call)
{
  bool found = false;
  if (! resolve_frames(env, call, &found))
    return false;
  if (found)
    return true;
  CallRoute route;
  return resolve_definitions(env, call, &route);
}

namespace {

// The list a bare identifier is bound to in the frames, not through a
// variable; NULL for any other form.
const Tag * bound_list (Env *env, const Tag *form)
{
  if (form->type != TAG_IDENT || form->data.ident.module)
    return nullptr;
  const Tag *value = frames_lookup(env, form->data.ident.sym);
  return value && value->type == TAG_PLIST ? value : nullptr;
}

// Whether evaluating the form runs no code that could rebind a name: a
// constant, a name bound in the frames, or a function literal (which
// only captures).
bool is_quiet (Env *env, const Tag *form)
{
  if (form->type == TAG_IDENT)
    return ! form->data.ident.module &&
      frames_lookup(env, form->data.ident.sym);
  return form->type == TAG_PCALLABLE || is_plain(form);
}

// The binding of `name` in the innermost frame itself, which an
// assignment replaces; NULL when the name is bound only further out.
Binding * own_binding (Env *env, const Sym *name)
{
  for (Binding *b = env->frame->bindings; b; b = b->next)
    if (b->name == name)
      return b;
  return nullptr;
}

// The value of an argument form of a functional update, made without
// running anything that could rebind a name or report: a constant, a
// name bound in the frames, a function literal, or an operator on two
// fixed-width values. False for any other form, or after a failed copy.
bool quiet_value (Env *env, const Tag *form, Tag *dest)
{
  if (form->type == TAG_PCALL)
    return fixed_value_of(env, form->data.pcall, dest);
  if (form->type == TAG_IDENT) {
    // A name bound in the frames is copied from its binding, found
    // once, as evaluating it would find it.
    const Tag *bound = form->data.ident.module ? nullptr
      : frames_lookup(env, form->data.ident.sym);
    return bound && tag_init_copy(dest, bound);
  }
  return is_quiet(env, form) && env_eval_tag(env, form, dest);
}

// The value a name is bound to, when that binding is its only holder:
// a map is never shared, a struct is when another holder counts a
// reference, or when its data block is not its own.
bool sole_value (DirectKind kind, const Tag *value)
{
  if (kind == DirectKind::PUT_MAP)
    return value->type == TAG_MAP;
  const Struct *s = value->type == TAG_PSTRUCT ? value->data.pstruct
    : nullptr;
  return s && s->ref_count == 1 && s->free_data && s->data && ! s->tag;
}

// Fast path of `=`: `name = put(name, key, value)`, where put is map_put
// or the module library's struct_put and `name` is bound in this very
// frame to a value nothing else holds. The general route would copy the
// value into the argument list, copy it again with the change, and drop
// the old one; here the binding is changed in place. The key and value
// forms are made first, as quiet_value makes them, so nothing runs
// between reading the binding and changing it. Any other case, or a
// change that would report, goes the general way with nothing done.
bool assign_put (Env *env, const Cfn *eq, const List *forms, Tag *dest,
                 bool *handled)
{
  *handled = false;
  const List *second = forms ? next_node(forms) : nullptr;
  if (! second || next_node(second) || forms->tag.type != TAG_IDENT ||
      forms->tag.data.ident.module || second->tag.type != TAG_PCALL ||
      ! env->frame || ! cacheable(env) ||
      env->stacktrace_depth >= DEPTH_MAX)
    return false;
  const Call *call = second->tag.data.pcall;
  const Sym *name = forms->tag.data.ident.sym;
  const List *target = call->arguments;
  const List *key = target ? next_node(target) : nullptr;
  const List *value = key ? next_node(key) : nullptr;
  if (! value || next_node(value) || target->tag.type != TAG_IDENT ||
      target->tag.data.ident.module ||
      target->tag.data.ident.sym != name ||
      (! call->ident.module && frames_lookup(env, call->ident.sym)))
    return false;
  Call copy = {};
  copy.ident = call->ident;
  copy.arguments = call->arguments;
  const CallRoute *route = cached_route(env, call, &copy, 3);
  if (! route || route->callable->type != CALLABLE_CFN)
    return false;
  const Cfn *cfn = &route->callable->data.cfn;
  DirectKind kind =
    direct_kind(static_cast<const DirectNative *>(route->note));
  if ((kind != DirectKind::PUT_MAP && kind != DirectKind::PUT_STRUCT) ||
      cfn->macro || cfn->special_operator)
    return false;
  Binding *b = own_binding(env, name);
  if (! b || ! sole_value(kind, &b->value))
    return false;
  Tag k, v;
  if (! quiet_value(env, &key->tag, &k))
    return false;
  if (! quiet_value(env, &value->tag, &v)) {
    tag_release(&k);
    return false;
  }
  bool done = kind == DirectKind::PUT_MAP
    ? map_put_move(&b->value.data.map, &k, &v) != nullptr
    : k.type == TAG_PSYM &&
      struct_set_exact(b->value.data.pstruct, k.data.psym, &v) != nullptr;
  tag_release(&k);
  tag_release(&v);
  if (! done)
    return false;
  *handled = true;
  if (dest && ! tag_init_copy(dest, &b->value)) {
    cfn_report_result(eq, forms, nullptr, dest);
    return false;
  }
  return true;
}

// A callback that runs in a frame of its own: a language function that
// is neither a macro (whose value is evaluated in its caller's frame)
// nor a special operator.
bool is_own_frame_callback (const Tag *value)
{
  if (value->type != TAG_PCALLABLE || ! value->data.pcallable)
    return false;
  const Callable *c = value->data.pcallable;
  return c->type == CALLABLE_FN && ! c->data.fn.macro &&
    ! c->data.fn.special_operator;
}

// The arguments of a native that only reads its list, evaluated as
// env_eval_args_in does, except that a list bound to a bare name is
// read in place instead of copied: nothing the other arguments or the
// native run can rebind that name meanwhile, since they evaluate no
// code in this frame (a callback runs in a frame of its own).
bool eval_args_reading (Env *env, const DirectNative *d, const List *forms,
                        EvalArgs *args)
{
  const Tag *list = env->pass_by_copy ? nullptr
    : bound_list(env, &forms->tag);
  Uw n = 1;
  for (const List *f = next_node(forms); list && f; f = next_node(f))
    if (++n > EVAL_ARGS_SMALL || ! is_quiet(env, &f->tag))
      list = nullptr;
  if (! list)
    return env_eval_args_in(env, forms, args);
  args->first = node_link(&args->node[0], nullptr);
  args->node[0].tag = *list;
  args->count = 1;
  args->heap = false;
  args->borrowed = true;
  for (const List *f = next_node(forms); f; f = next_node(f)) {
    List *node = node_link(&args->node[args->count], nullptr);
    if (! eval_operand(env, &f->tag, &node->tag)) {
      tag_init_void(&node->tag);
      env_eval_args_clean(args);
      return false;
    }
    args->node[args->count - 1].next.data.plist = node;
    args->count++;
  }
  if (d->types[1] != &g_sym_Callable || args->count < 2 ||
      is_own_frame_callback(&args->node[1].tag))
    return true;
  // Any other callback could reach this frame: the list is copied.
  Tag copy;
  if (! tag_init_copy(&copy, list)) {
    report_argument(&forms->tag);
    env_eval_args_clean(args);
    return false;
  }
  args->node[0].tag = copy;
  args->borrowed = false;
  return true;
}

// A form as a Tag parameter receives it: a bound variable as its
// value; NULL for a variable without a record, which the general
// route reports.
const Tag * tag_argument (const Tag *tag)
{
  if (tag->type != TAG_PVAR)
    return tag;
  if (! tag->data.pvar)
    return nullptr;
  return tag->data.pvar->bound ? &tag->data.pvar->value : tag;
}

enum class Direct { NO, DONE, FAILED };

// What the landing of a call reads besides the call itself.
struct CallRun {
  TraceEntry trace;
  EvalArgs args;
  bool args_live;
  CfnRun native;        // a native's temporaries, under this record
};

// Fast path: the module library's `=`, the native tag_equal declared
// (Tag, Tag, Result), is called directly with its two forms in place:
// no libffi and no copy of the forms, under the protect record of the
// call. Without a destination the value is dropped, which lets an
// assignment move its value into the binding. NO sends the call the
// general way.
Direct call_equal (Env *env, const Cfn *cfn, const DirectNative *d,
                   List *forms, Tag *dest, TraceEntry *trace)
{
  const List *second = forms ? next_node(forms) : nullptr;
  if (direct_kind(d) != DirectKind::EQUAL || ! second || next_node(second))
    return Direct::NO;
  const Tag *a = tag_argument(&forms->tag);
  const Tag *b = tag_argument(&second->tag);
  if (! a || ! b)
    return Direct::NO;
  Tag name;
  memset(&name, 0, sizeof(Tag));
  name.type = TAG_PSYM;
  name.data.psym = cfn->c_name;
  env_trace_push(env, trace, &name, forms);
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  bool ok = dest ? tag_equal(a, b, &tmp) == &tmp
    : env_eval_equal_drop(env, a, b);
  if (! ok)
    cfn_report_result(cfn, forms, nullptr, &tmp);
  env_trace_pop(env, trace);
  if (! ok)
    return Direct::FAILED;
  if (dest)
    *dest = tmp;
  return Direct::DONE;
}

// The forms of a call in place, as natives declared with `Tag`
// parameters receive them; false when there are not exactly n or one
// is a variable without a record (the general route reports it).
bool forms_in_place (const List *forms, Uw n, const Tag **f)
{
  Uw i = 0;
  for (const List *l = forms; l; l = next_node(l)) {
    if (i == n || ! (f[i] = tag_argument(&l->tag)))
      return false;
    i++;
  }
  return i == n;
}

// The trace entry a native's call pushes while it runs.
void push_native (Env *env, const Cfn *cfn, TraceEntry *trace,
                  List *arguments)
{
  Tag name;
  memset(&name, 0, sizeof(Tag));
  name.type = TAG_PSYM;
  name.data.psym = cfn->c_name;
  env_trace_push(env, trace, &name, arguments);
}

// The end of a native run on a fast path, as cfn_apply ends it: a
// failure reported with the arguments, the trace entry popped, the
// value handed over.
Direct settle_native (Env *env, const Cfn *cfn, const List *args,
                      TraceEntry *trace, bool ok, Tag *value, Tag *dest)
{
  if (! ok)
    cfn_report_result(cfn, args, nullptr, value);
  env_trace_pop(env, trace);
  if (! ok)
    return Direct::FAILED;
  *dest = *value;
  return Direct::DONE;
}

// Fast path: a special form of the direct table (`and`, `or`,
// `if_then_else`, `while`, `match`) run on the call's forms in place,
// as its native runs them, under the protect record of the call.
// With `drop` the caller drops the value: `while` and `if_then_else`
// then drop their body's value too, and dest receives Void.
Direct call_forms (Env *env, const Cfn *cfn, const DirectNative *d,
                   List *forms, Tag *dest, TraceEntry *trace, bool drop)
{
  const Tag *f[3];
  if (direct_kind(d) != DirectKind::FORMS ||
      ! forms_in_place(forms, static_cast<Uw>(d->arity - 1), f) ||
      (d->form == FormOp::MATCH && f[1]->type != TAG_MAP))
    return Direct::NO;
  push_native(env, cfn, trace, forms);
  Env *global = env_global();
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  Tag *r = nullptr;
  switch (d->form) {
  case FormOp::AND:  r = env_and(global, f[0], f[1], &tmp); break;
  case FormOp::OR:   r = env_or(global, f[0], f[1], &tmp); break;
  case FormOp::IF_THEN_ELSE:
    if (drop)
      r = env_if_then_else_drop(global, f[0], f[1], f[2]) ? &tmp : nullptr;
    else
      r = env_if_then_else(global, f[0], f[1], f[2], &tmp);
    break;
  case FormOp::WHILE:
    if (drop)
      r = env_while_drop(global, f[0], f[1]) ? &tmp : nullptr;
    else
      r = env_while(global, f[0], f[1], &tmp);
    break;
  case FormOp::MATCH:
    r = env_match(global, f[0], &f[1]->data.map, &tmp);
    break;
  case FormOp::NONE: break;
  }
  return settle_native(env, cfn, forms, trace, r != nullptr, &tmp, dest);
}

// A list of symbols, non-empty: a key path that is its own value.
bool is_symbol_list (const Tag *form)
{
  if (form->type != TAG_PLIST || ! form->data.plist)
    return false;
  for (const List *l = form->data.plist; l; l = next_node(l))
    if (l->tag.type != TAG_PSYM)
      return false;
  return true;
}

// Fast path: member access, `name.member`, on a value bound in the
// frames and a key path of symbols, both read in place (evaluating
// them would only copy them); any other operands go the general way.
Direct call_access (Env *env, const Cfn *cfn, const DirectNative *d,
                    const List *forms, Tag *dest, TraceEntry *trace)
{
  const List *second = forms ? next_node(forms) : nullptr;
  if (direct_kind(d) != DirectKind::ACCESS || ! second ||
      next_node(second) || forms->tag.type != TAG_IDENT ||
      ! is_symbol_list(&second->tag))
    return Direct::NO;
  const Tag *bound = frames_lookup(env, forms->tag.data.ident.sym);
  const Tag *value = bound ? tag_argument(bound) : nullptr;
  if (! value)
    return Direct::NO;
  // The arguments as the native's trace entry and report show them.
  List args[2];
  node_link(&args[0], &args[1]);
  node_link(&args[1], nullptr);
  args[0].tag = *bound;
  args[1].tag = second->tag;
  push_native(env, cfn, trace, args);
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  bool ok = key_path_access(value, second->tag.data.plist, &tmp) != nullptr;
  return settle_native(env, cfn, args, trace, ok, &tmp, dest);
}

// Fast path: the `()` operator's value is its operand's.
bool call_paren (Env *env, const List *forms, Tag *dest)
{
  Tag value;
  if (! eval_operand(env, &forms->tag, dest ? dest : &value))
    return false;
  if (! dest)
    tag_release(&value);
  return true;
}

// A function that evaluates its arguments, called from a form: the
// function call's own record releases what the form holds, should a
// jump pass it.
__attribute__((always_inline))
inline bool call_fn (Env *env, Call *copy, Tag *dest)
{
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  CallHold hold = {copy->callable, env->stacktrace, env->stacktrace_depth};
  env->stacktrace_depth++;
  Tag value;
  bool ok = env_eval_call_fn_held(env, &copy->callable->data.fn,
                                  copy->arguments, dest ? dest : &value,
                                  &hold);
  if (ok && ! dest)
    tag_release(&value);
  env->stacktrace_depth--;
  release_callable(copy->callable);
  copy->callable = nullptr;
  copy->arguments = nullptr;
  return ok;
}

// What the clean-up of a fixed-width native's call reads: its record
// first, so that the record's address is the run's.
struct FixedRun {
  CleanUp up;
  Env *env;
  List *trace;
  Callable *held;
  Uw live;              // nodes holding a value
  List node[2];
  CfnRun native;
};

// A jump passing the call: what it holds released, the depth it took
// given back.
void fixed_land (CleanUp *up)
{
  FixedRun *r = reinterpret_cast<FixedRun *>(up);
  Env *env = r->env;
  env->stacktrace = r->trace;
  cfn_run_release(&r->native);
  for (Uw i = 0; i < r->live; i++)
    tag_release(&r->node[i].tag);
  callable_delete(r->held);
  env->stacktrace_depth--;
}

// A fixed-width call's record set up, its clean-up pushed, one call
// deeper; r holds `held` and, linked, the two operands' nodes.
inline void fixed_begin (Env *env, Callable *held, FixedRun *r)
{
  r->env = env;
  r->trace = env->stacktrace;
  r->held = held;
  r->live = 0;
  r->native.live = false;
  env_clean_up_push(env, &r->up, fixed_land);
  env->stacktrace_depth++;
  node_link(&r->node[0], &r->node[1]);
  node_link(&r->node[1], nullptr);
}

// Fast path: a fixed-width native (+, -, *, a comparison) on two
// operand forms, one of which at least is not plain, as the general
// route runs it: under a clean-up record of its own (no landing is
// needed: a passing jump only releases), one call deeper, each operand
// evaluated in turn, the values computed in place when both are
// fixed-width, else through cfn_apply. `held` is the call's own
// reference to the callable, released here.
bool call_fixed (Env *env, Callable *held, const DirectNative *d,
                 const List *forms, Tag *dest)
{
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  FixedRun r;
  fixed_begin(env, held, &r);
  const List *second = next_node(forms);
  bool ok = eval_operand(env, &forms->tag, &r.node[0].tag);
  if (ok) {
    r.live = 1;
    ok = eval_operand(env, &second->tag, &r.node[1].tag);
    if (ok) {
      r.live = 2;
      // Computed in place straight into dest (which it leaves to the
      // caller when it fails); else through the native.
      if (! dest || ! direct_fixed(d, &r.node[0].tag, &r.node[1].tag,
                                   dest)) {
        Tag tmp = {};
        ok = direct_fixed(d, &r.node[0].tag, &r.node[1].tag, &tmp) ||
          cfn_apply_guarded(&held->data.cfn, r.node, &tmp, &r.native);
        if (ok) {
          if (dest)
            *dest = tmp;
          else
            tag_release(&tmp);
        }
      }
    }
  }
  for (Uw i = 0; i < r.live; i++)
    tag_release(&r.node[i].tag);
  r.live = 0;
  env->stacktrace_depth--;
  env_clean_up_pop(env, &r.up);
  release_callable(held);
  return ok;
}

// The general route of a call, past every fast path: under a protect
// record of its own, which is why it is a function of its own (the
// fast paths keep their values in registers). `copy` holds the
// callable's reference, and the argument forms when `owned`.
__attribute__((noinline))
bool call_general (Env *env, Call *copy, bool owned, Callable *callable,
                   const DirectNative *d, Tag *dest)
{
  // The landing puts back the stack trace, a direct native's entry
  // living in this frame, and releases the arguments being evaluated.
  List *trace_saved = env->stacktrace;
  CallRun run;
  run.args.first = nullptr;
  run.args.count = 0;
  run.args.heap = false;
  run.args.borrowed = false;
  run.args_live = false;
  run.native.live = false;
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    env->stacktrace = trace_saved;
    cfn_run_release(&run.native);
    if (run.args_live)
      env_eval_args_clean(&run.args);
    release_call(copy, owned);
    env->stacktrace_depth--;
    env_unwind_continue(env, &up);
  }
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  env->stacktrace_depth++;
  Direct direct = Direct::NO;
  Cfn *cfn = callable->type == CALLABLE_CFN ? &callable->data.cfn
    : nullptr;
  Tag value;
  if (direct_kind(d) == DirectKind::EQUAL)
    direct = call_equal(env, cfn, d, copy->arguments, dest, &run.trace);
  else if (direct_kind(d) == DirectKind::FORMS && cfn->special_operator &&
           ! cfn->macro)
    direct = call_forms(env, cfn, d, copy->arguments, dest ? dest : &value,
                        &run.trace, ! dest);
  else if (direct_kind(d) == DirectKind::ACCESS && ! cfn->special_operator &&
           ! cfn->macro)
    direct = call_access(env, cfn, d, copy->arguments, dest ? dest : &value,
                         &run.trace);
  if (direct == Direct::DONE && ! dest &&
      direct_kind(d) != DirectKind::EQUAL)
    tag_release(&value);
  bool ok = direct == Direct::DONE;
  if (direct == Direct::NO && cfn && ! cfn->macro &&
      ! cfn->special_operator && copy->arguments) {
    // A native's arguments evaluate under this record and stay the
    // caller's while it runs: a long jump out of an argument or out of
    // the native (a callback's return) lands here and releases them.
    run.args_live = true;
    ok = direct_kind(d) == DirectKind::READS_LIST
      ? eval_args_reading(env, d, copy->arguments, &run.args)
      : env_eval_args_in(env, copy->arguments, &run.args);
    if (ok) {
      ok = apply_native(cfn, d, run.args.first, dest ? dest : &value,
                        &run.native);
      if (ok && ! dest)
        tag_release(&value);
      env_eval_args_clean(&run.args);
    }
    run.args_live = false;
  }
  else if (direct == Direct::NO) {
    ok = env_eval_call_callable(env, copy, dest ? dest : &value);
    if (ok && ! dest)
      tag_release(&value);
  }
  env->stacktrace_depth--;
  env_unwind_protect_pop(env, &up);
  release_call(copy, owned);
  return ok;
}

// The fast path of quiet_args and quiet_clause of a function call,
// before any record is set up: 1 when a constant body answers at once
// (its value in *value, nothing left set), 0 when a clause of fixed
// shape matched (in q, the callee's search modules set), -1 for any
// other case, nothing left set: the general route evaluates the
// arguments again (evaluating them quietly had no effect).
inline int quick_choose (Env *env, const Fn *fn, const List *arguments,
                         const CallPlan *plan, Quick *q, Tag *value)
{
  q->saved_search = env->search_modules;
  env->search_modules = env_module_search_list(fn_module(env, fn),
                                               q->search);
  Uw n = 0;
  for (const List *f = arguments; f; f = next_node(f)) {
    if (n == EVAL_ARGS_SMALL || f->next.type != TAG_PLIST ||
        ! quiet_fixed(env, &f->tag, &q->node[n].tag)) {
      env->search_modules = q->saved_search;
      return -1;
    }
    q->node[n].next.type = TAG_PLIST;
    q->node[n].next.data.plist = nullptr;
    if (n)
      q->node[n - 1].next.data.plist = &q->node[n];
    n++;
  }
  // One argument and a plan: the clauses as they were read once.
  if (n == 1 && plan->count) {
    const Tag *arg = &q->node[0].tag;
    for (U8 i = 0; i < plan->count; i++) {
      const CallPlanClause &c = plan->clause[i];
      if (c.pattern && ! fixed_equal(c.pattern, arg))
        continue;
      if (c.constant) {
        env->search_modules = q->saved_search;
        memset(value, 0, sizeof(Tag));
        value->type = c.constant->type;
        value->data.u64 = c.constant->data.u64;
        return 1;
      }
      q->clause = c.clause;
      return 0;
    }
    env->search_modules = q->saved_search;
    return -1;
  }
  for (FnClause *clause = fn->clauses; clause; clause = clause->next) {
    int m = fixed_clause(clause->pattern, q->node);
    if (m < 0)
      break;
    if (! m)
      continue;
    if (const Tag *v = constant_body(&clause->body)) {
      env->search_modules = q->saved_search;
      memset(value, 0, sizeof(Tag));
      value->type = v->type;
      value->data.u64 = v->data.u64;
      return 1;
    }
    q->clause = clause;
    return 0;
  }
  env->search_modules = q->saved_search;
  return -1;
}

// Compiled functions. A function whose clause bodies are built only
// of fixed-width constants, the clause's parameter, fixed-width
// operators and calls of such functions on a quiet argument runs no
// code that could return to it, redefine a name, bind one or keep its
// frame: each call is run as the general route runs it (the same
// depth counted and checked at the same points, the same stack-trace
// entry, the same frame binding, the same clean-up on a passing jump,
// the same reports through the general route whenever a value is not
// fixed-width), only with every route resolved once for the present
// state of the definitions and without a return target.

// The state of what resolution reads, now.
FastKey fast_key_now (const Env *env)
{
  return FastKey{env->facts, env->facts ? env->facts->stamp : 0, env->ops,
                 ops_stamp(), env->current_defmodule,
                 g_binding_names_moved.load(std::memory_order_relaxed)};
}

// Brings the cache's serial up to date with the definitions: a change
// of any input leaves every compiled function stale.
inline void fast_refresh (Env *env, CallCache *cache)
{
  FastKey k = fast_key_now(env);
  FastKey &o = cache->fast_key;
  if (k.facts_stamp != o.facts_stamp || k.ops_stamp != o.ops_stamp ||
      k.names != o.names || k.facts != o.facts || k.ops != o.ops ||
      k.defmodule != o.defmodule) {
    o = k;
    cache->fast_serial++;
  }
}

FastFn * fast_get (Env *env, Callable *callable, Uw depth);

// A constant, a parameter, or an operator on two of them: what the
// argument of a compiled call may be (it is evaluated quietly).
bool fast_quiet (const FastBody *b, U8 i)
{
  const FastNode &n = b->node[i];
  return n.kind == FAST_CONST || n.kind == FAST_SLOT ||
    (n.kind == FAST_OP && n.plain);
}

// Compiles `form` into b: its node's index, or -1 when the form is
// of another kind or a route is not cached yet (*later set).
int fast_form (Env *env, FastFn *f, FastBody *b, const Sym *slot,
               const Tag *form, Uw depth, bool *later)
{
  using tag_arith::is_fixed;
  if (b->count == FAST_NODES)
    return -1;
  U8 i = b->count;
  FastNode n = {};
  n.form = form;
  if (is_fixed(form->type))
    n.kind = FAST_CONST;
  else if (form->type == TAG_IDENT && ! form->data.ident.module &&
           slot && form->data.ident.sym == slot)
    n.kind = FAST_SLOT;
  else if (form->type == TAG_PCALL) {
    const Call *call = form->data.pcall;
    const Ident *ident = &call->ident;
    const List *first = call->arguments;
    if (! first || first->next.type != TAG_PLIST)
      return -1;
    const List *second = first->next.data.plist;
    if (second && (second->next.type != TAG_PLIST ||
                   second->next.data.plist))
      return -1;
    if (! ident->module && binding_name_maybe_used(ident->sym))
      return -1;
    const CallRoute *route = env_call_cache_find(env, call, ident,
                                                 second ? 2 : 1);
    if (! route) {
      *later = true;
      return -1;
    }
    reapply_marks(route);
    Callable *callable = route->callable;
    const DirectNative *d = static_cast<const DirectNative *>(route->note);
    b->count++;
    int x, y = 0;
    if (second && callable->type == CALLABLE_CFN &&
        direct_kind(d) == DirectKind::FIXED &&
        ! callable->data.cfn.macro && ! callable->data.cfn.special_operator) {
      if ((x = fast_form(env, f, b, slot, &first->tag, depth, later)) < 0 ||
          (y = fast_form(env, f, b, slot, &second->tag, depth, later)) < 0)
        return -1;
      n.kind = FAST_OP;
      n.note = d;
      n.plain = first->tag.type != TAG_PCALL &&
        second->tag.type != TAG_PCALL;
    }
    else if (! second && callable->type == CALLABLE_FN &&
             ! callable->data.fn.macro &&
             ! callable->data.fn.special_operator) {
      if ((x = fast_form(env, f, b, slot, &first->tag, depth, later)) < 0 ||
          ! fast_quiet(b, static_cast<U8>(x)))
        return -1;
      n.kind = FAST_CALL;
      n.callee = callable == f->callable ? f
        : fast_get(env, callable, depth + 1);
      if (! n.callee)
        return -1;
    }
    else
      return -1;
    n.x = static_cast<U8>(x);
    n.y = static_cast<U8>(y);
    n.callable = callable_new_ref(callable);
    b->node[i] = n;
    return i;
  }
  else
    return -1;
  b->node[b->count++] = n;
  return i;
}

// Compiles every clause of f's function, under the search modules its
// body runs with; false when one cannot be (*later: not yet).
bool fast_compile (Env *env, FastFn *f, Uw depth, bool *later)
{
  const Fn *fn = &f->callable->data.fn;
  if (fn->macro || fn->special_operator ||
      (fn->frame && fn->frame->bindings))
    return false;
  call_plan_fill(&f->plan, f->callable);
  if (! f->plan.count)
    return false;
  // The parameters are marked as names bound first: a call in this
  // body or in a callee's of a name that a caller binds resolves to
  // that binding (fast_clause sees the marks move and compiles again).
  for (U8 i = 0; i < f->plan.count; i++)
    if (! f->plan.clause[i].pattern) {
      Binding mark;
      binding_init(&mark, f->plan.clause[i].clause->pattern->tag.data.ident.sym,
                   nullptr);
    }
  List search[2];
  List *saved = env->search_modules;
  env->search_modules = env_module_search_list(fn_module(env, fn), search);
  bool ok = true;
  for (U8 i = 0; ok && i < f->plan.count; i++) {
    const CallPlanClause &c = f->plan.clause[i];
    if (c.constant)
      continue;
    const Block *body = &c.clause->body;
    f->slot[i] = c.pattern ? nullptr : c.clause->pattern->tag.data.ident.sym;
    int root = body->count == 1
      ? fast_form(env, f, &f->body[i], f->slot[i], body->tag, depth, later)
      : -1;
    ok = root >= 0;
    f->body[i].root = static_cast<U8>(root < 0 ? 0 : root);
  }
  env->search_modules = saved;
  return ok;
}

// The compiled record of a language function for the present state
// of the definitions, compiling it when none runs; NULL when it cannot
// be compiled.
FastFn * fast_get (Env *env, Callable *callable, Uw depth)
{
  CallCache *cache = env->call_cache;
  Uw h = (reinterpret_cast<uintptr_t>(callable) >> 4) & (FAST_FNS - 1);
  FastFn *f = cache->fast[h];
  if (f && f->callable == callable && f->serial == cache->fast_serial &&
      (f->state != FAST_RETRY || f->tries >= 8))
    return f->state == FAST_READY ? f : nullptr;
  // A record being compiled, or in use beneath, stays.
  if (cache->fast_running || depth > 4 ||
      (f && f->state == FAST_COMPILING))
    return nullptr;
  U8 tries = 0;
  if (f) {
    if (f->callable == callable && f->serial == cache->fast_serial)
      tries = f->tries;
    env_call_fast_release(f);
  }
  else if (! (f = static_cast<FastFn *>(alloc(sizeof(FastFn)))))
    return nullptr;
  cache->fast[h] = f;
  f->callable = callable_new_ref(callable);
  f->serial = cache->fast_serial;
  f->state = FAST_COMPILING;
  bool later = false;
  bool ok = fast_compile(env, f, depth, &later);
  f->tries = static_cast<U8>(tries + 1);
  f->state = ok ? FAST_READY : later ? FAST_RETRY : FAST_NEVER;
  return ok ? f : nullptr;
}

// A compiled call's record: its clean-up first, so that the record's
// address is the clean-up's.
struct FastRun {
  CleanUp up;
  Env *env;
  CallCache *cache;
  Callable *held;
  List *trace_saved;
  Sw depth;             // the depth before the call
  List *saved_search;
  Frame *f0;
  Frame k;
  Binding b;
  TraceEntry trace;
  List arg;
};

// A jump passing a compiled call: what the call set up undone, as the
// general route's landing undoes it.
void fast_land (CleanUp *up)
{
  FastRun *r = reinterpret_cast<FastRun *>(up);
  Env *env = r->env;
  env->frame = r->f0;
  env->search_modules = r->saved_search;
  env->stacktrace = r->trace_saved;
  env->stacktrace_depth = r->depth;
  r->cache->fast_running--;
  callable_delete(r->held);
}

bool fast_run (Env *env, FastFn *f, U8 clause, const Tag *arg,
               List *saved_search, Tag *dest);

// A fixed-width value copied into a cell.
inline void fast_copy (const Tag *src, Tag *dest)
{
  memset(dest, 0, sizeof(Tag));
  dest->type = src->type;
  dest->data.u64 = src->data.u64;
}

__attribute__((noreturn, noinline))
void fast_too_deep ()
{
  err_puts("env_eval_call: stacktrace depth > 256");
  err_stacktrace();
  abort();
}

bool fast_node (Env *env, const FastBody *b, U8 i, const Tag *slot,
                Tag *dest);

// The arguments of an operator node as values read in place: a
// constant, or the parameter.
inline const Tag * fast_plain (const FastBody *b, U8 i, const Tag *slot)
{
  const FastNode &n = b->node[i];
  return n.kind == FAST_SLOT ? slot : n.form;
}

// An operator on two constants or parameters, as plain_operator runs
// it.
inline bool fast_plain_op (Env *env, const FastBody *b, const FastNode &n,
                           const Tag *slot, Tag *dest)
{
  if (env->stacktrace_depth > DEPTH_MAX)
    fast_too_deep();
  const DirectNative *d = static_cast<const DirectNative *>(n.note);
  if (direct_fixed(d, fast_plain(b, n.x, slot), fast_plain(b, n.y, slot),
                   dest))
    return true;
  return plain_operands(env, &n.callable->data.cfn, d,
                        n.form->data.pcall->arguments, dest);
}

// An operand of an operator with a call among its operands, as
// eval_operand evaluates it.
inline bool fast_operand (Env *env, const FastBody *b, U8 i,
                          const Tag *slot, Tag *dest)
{
  if (fast_node(env, b, i, slot, dest))
    return true;
  report_argument(b->node[i].form);
  return false;
}

// An operator with a call among its operands, as call_fixed runs it.
bool fast_fixed_op (Env *env, const FastBody *b, const FastNode &n,
                    const Tag *slot, Tag *dest)
{
  if (env->stacktrace_depth > DEPTH_MAX)
    fast_too_deep();
  const DirectNative *d = static_cast<const DirectNative *>(n.note);
  Callable *held = hold_callable(n.callable);
  FixedRun r;
  fixed_begin(env, held, &r);
  bool ok = fast_operand(env, b, n.x, slot, &r.node[0].tag);
  if (ok) {
    r.live = 1;
    ok = fast_operand(env, b, n.y, slot, &r.node[1].tag);
    if (ok) {
      r.live = 2;
      if (! direct_fixed(d, &r.node[0].tag, &r.node[1].tag, dest)) {
        Tag tmp = {};
        ok = direct_fixed(d, &r.node[0].tag, &r.node[1].tag, &tmp) ||
          cfn_apply_guarded(&held->data.cfn, r.node, &tmp, &r.native);
        if (ok)
          *dest = tmp;
      }
    }
  }
  for (Uw i = 0; i < r.live; i++)
    tag_release(&r.node[i].tag);
  r.live = 0;
  env->stacktrace_depth--;
  env_clean_up_pop(env, &r.up);
  release_callable(held);
  return ok;
}

// A call of a compiled function, as eval_call_site, call_fn_site and
// quick_choose run it: the argument made quietly, the clause chosen
// by the plan, a constant body the value at once, any other body run
// compiled. An argument that is not fixed-width, or no clause
// matching, takes the general route, which evaluates the argument
// again (quietly made, it had no effect) and reports.
bool fast_call (Env *env, const FastBody *b, const FastNode &n,
                const Tag *slot, Tag *dest)
{
  FastFn *f = n.callee;
  CallCache *cache = env->call_cache;
  if (f->callable != n.callable || f->serial != cache->fast_serial ||
      f->state != FAST_READY)
    return eval_call_checked(env, n.form->data.pcall, dest);
  Callable *callable = n.callable;
  if (env->stacktrace_depth > DEPTH_MAX)
    fast_too_deep();
  if (securelevel_read() > 2) {
    err_puts("env_eval_call_fn_args: cannot eval with securelevel > 2");
    abort();
  }
  env->stacktrace_depth++;
  const Fn *fn = &callable->data.fn;
  List search[2];
  List *saved = env->search_modules;
  env->search_modules = env_module_search_list(fn_module(env, fn), search);
  Tag arg;
  const FastNode &a = b->node[n.x];
  bool quiet;
  if (a.kind != FAST_OP) {
    fast_copy(fast_plain(b, n.x, slot), &arg);
    quiet = true;
  }
  else {
    quiet = env->stacktrace_depth <= DEPTH_MAX &&
      direct_fixed(static_cast<const DirectNative *>(a.note),
                   fast_plain(b, a.x, slot), fast_plain(b, a.y, slot), &arg);
    if (quiet && ! tag_arith::is_fixed(arg.type)) {
      tag_release(&arg);
      quiet = false;
    }
  }
  bool ok = true;
  U8 i = 0;
  if (quiet)
    for (; i < f->plan.count; i++) {
      const CallPlanClause &c = f->plan.clause[i];
      if (c.pattern && ! fixed_equal(c.pattern, &arg))
        continue;
      if (c.constant) {
        env->search_modules = saved;
        fast_copy(c.constant, dest);
      }
      else
        ok = fast_run(env, f, i, &arg, saved, dest);
      break;
    }
  if (! quiet || i == f->plan.count) {
    env->search_modules = saved;
    ok = env_eval_call_fn_quick(env, callable,
                                n.form->data.pcall->arguments, dest,
                                nullptr);
  }
  env->stacktrace_depth--;
  return ok;
}

bool fast_node (Env *env, const FastBody *b, U8 i, const Tag *slot,
                Tag *dest)
{
  const FastNode &n = b->node[i];
  switch (n.kind) {
  case FAST_CONST:
    fast_copy(n.form, dest);
    return true;
  case FAST_SLOT:
    fast_copy(slot, dest);
    return true;
  case FAST_OP:
    return n.plain ? fast_plain_op(env, b, n, slot, dest)
      : fast_fixed_op(env, b, n, slot, dest);
  case FAST_CALL:
    return fast_call(env, b, n, slot, dest);
  }
  return false;
}

// A call of a compiled clause on its fixed-width argument, once
// call_fn_site has counted it and set the callee's search modules
// (the caller's in saved_search), as env_eval_call_fn_quick and
// call_held run it, without the return target.
bool fast_run (Env *env, FastFn *f, U8 clause, const Tag *arg,
               List *saved_search, Tag *dest)
{
  Callable *callable = f->callable;
  callable->ref_count++;
  if (securelevel_read() > 2) {
    err_puts("env_eval_call_fn_args: cannot eval with securelevel > 2");
    abort();
  }
  FastRun r;
  r.env = env;
  r.cache = env->call_cache;
  r.held = callable;
  r.trace_saved = env->stacktrace;
  r.depth = env->stacktrace_depth - 1;
  r.saved_search = saved_search;
  r.f0 = env->frame;
  r.k.next = r.f0;
  r.k.bindings = nullptr;
  const Sym *name = f->slot[clause];
  if (name) {
    binding_init(&r.b, name, nullptr);
    r.b.value = *arg;
    r.k.bindings = &r.b;
  }
  env->frame = &r.k;
  env_clean_up_push(env, &r.up, fast_land);
  r.cache->fast_running++;
  node_link(&r.arg, nullptr);
  r.arg.tag = *arg;
  env_trace_push_ident(env, &r.trace, &callable->data.fn.name, &r.arg);
  const FastBody *b = &f->body[clause];
  Tag value;
  bool ok = fast_node(env, b, b->root, arg, &value);
  env_clean_up_pop(env, &r.up);
  r.cache->fast_running--;
  env_trace_pop(env, &r.trace);
  env->search_modules = saved_search;
  env->frame = r.f0;
  if (ok) {
    if (dest)
      *dest = value;
    else
      tag_release(&value);
  }
  release_callable(callable);
  return ok;
}

// The compiled clause quick_choose chose, when its function is
// compiled for the present definitions: its index, or -1.
int fast_clause (Env *env, Callable *callable, const FnClause *clause,
                 FastFn **found)
{
  CallCache *cache = env->call_cache;
  fast_refresh(env, cache);
  FastFn *f = fast_get(env, callable, 0);
  if (g_binding_names_moved.load(std::memory_order_relaxed) !=
      cache->fast_key.names) {
    fast_refresh(env, cache);
    return -1;
  }
  if (! f)
    return -1;
  for (U8 i = 0; i < f->plan.count; i++)
    if (f->plan.clause[i].clause == clause) {
      *found = f;
      return f->body[i].count ? i : -1;
    }
  return -1;
}

// A call form's call of a language function that evaluates its
// arguments, `callable` borrowed from the form's route: one call
// deeper, the security level checked as the function call checks it,
// then fixed-width arguments and a clause of constants and names
// found quietly; a constant body is the value at once.
__attribute__((noinline))
bool call_fn_site (Env *env, const CallRoute *route, List *arguments,
                   Tag *dest)
{
  Callable *callable = route->callable;
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  if (securelevel_read() > 2) {
    err_puts("env_eval_call_fn_args: cannot eval with securelevel > 2");
    abort();
  }
  env->stacktrace_depth++;
  const Fn *fn = &callable->data.fn;
  Quick q;
  Tag value;
  int quick = arguments && fn->clauses
    ? quick_choose(env, fn, arguments, call_route_plan(route), &q, &value)
    : -1;
  bool ok = true;
  FastFn *f = nullptr;
  int fast = quick == 0 ? fast_clause(env, callable, q.clause, &f) : -1;
  if (quick == 1) {
    if (dest)
      *dest = value;
  }
  else if (fast >= 0)
    ok = fast_run(env, f, static_cast<U8>(fast), &q.node[0].tag,
                  q.saved_search, dest);
  else
    ok = env_eval_call_fn_quick(env, callable, arguments, dest,
                                quick == 0 ? &q : nullptr);
  env->stacktrace_depth--;
  return ok;
}

// Fast path: a call form whose last resolution still answers, to a
// language function or a fixed-width native, run as the general route
// below runs it once resolved, without resolving again. A name that
// may be bound in a frame, any other callee, or a form without a last
// hit goes the general way: false with *handled unset.
inline bool eval_call_site (Env *env, const Call *call, Tag *dest,
                            bool *handled)
{
  *handled = false;
  const Ident *ident = &call->ident;
  if (! env->loaded || env->pass_by_copy ||
      (! ident->module && binding_name_maybe_used(ident->sym)))
    return false;
  const List *first = call->arguments;
  const List *second = first ? next_node(first) : nullptr;
  U8 a = second ? (next_node(second) ? 0 : 2) : first ? 1 : 0;
  const CallRoute *route = env_call_site_find(env, call, ident, a);
  if (! route || env != g_tyx_env_global)
    return false;
  Callable *callable = route->callable;
  if (callable->type == CALLABLE_FN) {
    if (callable->data.fn.macro || callable->data.fn.special_operator)
      return false;
    reapply_marks(route);
    *handled = true;
    return call_fn_site(env, route, call->arguments, dest);
  }
  const DirectNative *d = static_cast<const DirectNative *>(route->note);
  if (a != 2 || callable->type != CALLABLE_CFN ||
      direct_kind(d) != DirectKind::FIXED ||
      callable->data.cfn.macro || callable->data.cfn.special_operator)
    return false;
  reapply_marks(route);
  *handled = true;
  // An operand that is a call is not plain: such a form, `f(x) + g(y)`,
  // goes straight to call_fixed.
  if (dest && first->tag.type != TAG_PCALL &&
      second->tag.type != TAG_PCALL) {
    bool done = false;
    bool ok = plain_operator(env, callable, d, first, dest, &done);
    if (done)
      return ok;
  }
  return call_fixed(env, hold_callable(callable), d, first, dest);
}

bool eval_call_general (Env *env, const Call *call, Tag *dest);

// The call, its value written to dest, or dropped when dest is NULL.
// Small, so that the fast path pays for no more saved registers than
// it uses: the general route is a function of its own.
inline bool eval_call (Env *env, const Call *call, Tag *dest)
{
  env_eval_check_securelevel("env_eval_call");
  return eval_call_checked(env, call, dest);
}

// eval_call once the security level is checked.
inline bool eval_call_checked (Env *env, const Call *call, Tag *dest)
{
  bool handled = false;
  bool ok = eval_call_site(env, call, dest, &handled);
  if (handled)
    return ok;
  return eval_call_general(env, call, dest);
}

// Every call form the fast path does not take: resolved, then run by
// the callee's kind.
__attribute__((noinline))
bool eval_call_general (Env *env, const Call *call, Tag *dest)
{
  // The argument forms are the caller's, alive for the whole call: a
  // callable that only evaluates or reads them reads them in place,
  // one that receives them to keep gets a copy of its own.
  Call copy = {};
  copy.ref_count = 1;
  copy.ident = call->ident;
  copy.arguments = call->arguments;
  bool owned = false;
  Callable *borrowed = nullptr;
  const DirectNative *d = nullptr;
  if (! resolve_cached(env, call, &copy, &borrowed, &d)) {
    err_write_1("env_eval_call: env_eval_call_resolve: ");
    err_inspect_ident(&copy.ident);
    err_puts("");
    release_call(&copy, owned);
    return false;
  }
  Callable *callable = borrowed ? borrowed : copy.callable;
  if (! callable || callable->type == CALLABLE_VOID) {
    err_write_1("env_eval_call: could not resolve call ");
    err_inspect_ident(&copy.ident);
    err_puts("");
    release_call(&copy, owned);
    return false;
  }
  if (! d)
    d = direct_native(callable);
  if (direct_kind(d) == DirectKind::EQUAL && borrowed) {
    bool handled = false;
    bool ok = assign_fixed(env, &callable->data.cfn, call->arguments, dest,
                           &handled);
    if (! handled)
      ok = assign_put(env, &callable->data.cfn, call->arguments, dest,
                      &handled);
    if (handled) {
      release_call(&copy, owned);
      return ok;
    }
  }
  if (dest) {
    bool handled = false;
    bool ok = plain_operator(env, callable, d, call->arguments, dest,
                             &handled);
    if (handled) {
      release_call(&copy, owned);
      return ok;
    }
  }
  if (direct_kind(d) == DirectKind::PAREN && call->arguments &&
      ! next_node(call->arguments) && ! callable->data.cfn.macro &&
      ! callable->data.cfn.special_operator) {
    release_call(&copy, owned);
    return call_paren(env, call->arguments, dest);
  }
  // Anything else may run code that redefines the callee: the call
  // holds a reference of its own.
  if (borrowed && direct_kind(d) == DirectKind::FIXED &&
      callable->type == CALLABLE_CFN &&
      ! callable->data.cfn.macro && ! callable->data.cfn.special_operator &&
      call->arguments && next_node(call->arguments) &&
      ! next_node(next_node(call->arguments)))
    return call_fixed(env, callable_new_ref(borrowed), d, call->arguments,
                      dest);
  if (borrowed)
    copy.callable = callable_new_ref(borrowed);
  if (call->arguments && receives_forms(callable, d)) {
    List *forms = list_new_copy_all(call->arguments);
    if (! forms) {
      release_call(&copy, owned);
      return false;
    }
    copy.arguments = forms;
    owned = true;
  }
  if (callable->type == CALLABLE_FN && ! callable->data.fn.macro &&
      ! callable->data.fn.special_operator)
    return call_fn(env, &copy, dest);
  return call_general(env, &copy, owned, callable, d, dest);
}

} // namespace

bool env_eval_call (Env *env, const Call *call, Tag *dest)
{
  return eval_call(env, call, dest);
}

bool env_eval_call_drop (Env *env, const Call *call)
{
  return eval_call(env, call, nullptr);
}

bool env_eval_test (Env *env, const Call *cast, TestRun *run, Tag *dest)
{
  const List *type = cast->arguments;
  const List *form = type ? next_node(type) : nullptr;
  if (! form || next_node(form) || type->tag.type != TAG_PSYM ||
      ! cast->ident.module || ! cacheable(env))
    return eval_call(env, cast, dest);
  env_eval_check_securelevel("env_eval_call");
  Call copy = {};
  copy.ident = cast->ident;
  copy.arguments = cast->arguments;
  const CallRoute *route = cached_route(env, cast, &copy, 2);
  const DirectNative *d = route ?
    static_cast<const DirectNative *>(route->note) : nullptr;
  if (! d || direct_kind(d) != DirectKind::CAST_BOOL ||
      route->callable->data.cfn.macro ||
      route->callable->data.cfn.special_operator)
    return eval_call(env, cast, dest);
  if (env->stacktrace_depth > DEPTH_MAX) {
    err_puts("env_eval_call: stacktrace depth > 256");
    err_stacktrace();
    abort();
  }
  // From here the landing of the caller's loop undoes what the
  // general route's own protect record would.
  run->held = callable_new_ref(route->callable);
  run->depth = env->stacktrace_depth++;
  List node[2];
  node_link(&node[0], &node[1]);
  node_link(&node[1], nullptr);
  bool ok = eval_operand(env, &type->tag, &node[0].tag);
  if (ok && ! eval_operand(env, &form->tag, &node[1].tag)) {
    tag_init_void(&node[1].tag);
    ok = false;
  }
  if (ok)
    ok = apply_native(&run->held->data.cfn, d, node, dest);
  tag_release(&node[0].tag);
  tag_release(&node[1].tag);
  env_eval_test_unwind(env, run);
  return ok;
}

void env_eval_test_unwind (Env *env, TestRun *run)
{
  if (! run->held)
    return;
  env->stacktrace_depth = run->depth;
  callable_delete(run->held);
  run->held = nullptr;
}

namespace {

// `a op b` with two plain operands: the shape of a quiet operation.
const Call * quiet_op (const Tag *form)
{
  if (form->type != TAG_PCALL || ! form->data.pcall)
    return nullptr;
  const Call *op = form->data.pcall;
  const List *a = op->arguments;
  const List *b = a ? next_node(a) : nullptr;
  if (! b || next_node(b) || ! is_plain(&a->tag) || ! is_plain(&b->tag))
    return nullptr;
  return op;
}

// `name = a op b`: the shape of a quiet assignment, as assign_fixed
// takes it.
void quiet_assignment (const Tag *form, QuietForm *f)
{
  *f = QuietForm{};
  if (form->type != TAG_PCALL || ! form->data.pcall)
    return;
  const Call *call = form->data.pcall;
  const List *a = call->arguments;
  const List *b = a ? next_node(a) : nullptr;
  if (! b || next_node(b) || a->tag.type != TAG_IDENT)
    return;
  if (const Call *op = quiet_op(&b->tag)) {
    f->call = call;
    f->op = op;
  }
  else if ((f->cons = env_eval_cons_shape(&b->tag, a->tag.data.ident.sym)))
    f->call = call;
}

// Whether a name a quiet assignment binds could shadow one of the
// loop's callees: the assignment would then change a resolution.
bool quiet_shadows (const QuietLoop *q, const Sym *name)
{
  auto called = [name] (const Call *call) {
    return call && ! call->ident.module && call->ident.sym == name;
  };
  if (called(q->test.op))
    return true;
  for (Uw i = 0; i < q->count; i++)
    if (called(q->form[i].call) || called(q->form[i].op))
      return true;
  return false;
}

// The cached route of `call` as eval_call finds it, its marks
// re-applied; NULL for a name bound in the frames or a miss.
const CallRoute * quiet_route (Env *env, const Call *call)
{
  if (! call->ident.module && frames_lookup(env, call->ident.sym))
    return nullptr;
  Call copy = {};
  copy.ident = call->ident;
  copy.arguments = call->arguments;
  return cached_route(env, call, &copy,
                      arity_upto_3(call->arguments));
}

// op's fixed-width native, as fixed_value_of and plain_operator
// accept it; NULL otherwise.
const DirectNative * quiet_native (Env *env, const Call *op)
{
  const CallRoute *route = quiet_route(env, op);
  if (! route || route->callable->type != CALLABLE_CFN)
    return nullptr;
  const Cfn *cfn = &route->callable->data.cfn;
  const DirectNative *d = static_cast<const DirectNative *>(route->note);
  if (cfn->macro || cfn->special_operator || ! d ||
      direct_kind(d) != DirectKind::FIXED)
    return nullptr;
  return d;
}

// The comparisons, whose value on any operands is a Bool.
bool is_comparison (const DirectNative *d)
{
  switch (d->op) {
  case FixedOp::EQ: case FixedOp::NE: case FixedOp::LT: case FixedOp::LE:
  case FixedOp::GT: case FixedOp::GE:
    return true;
  default:
    return false;
  }
}

// Resolves every callee of the plan as the general route would find
// it now; false leaves the plan unchecked.
bool quiet_check (Env *env, QuietLoop *q)
{
  if (! cacheable(env))
    return false;
  if (q->test.op) {
    Call copy = {};
    copy.ident = q->cast->ident;
    copy.arguments = q->cast->arguments;
    const CallRoute *route = cached_route(env, q->cast, &copy, 2);
    const DirectNative *d = route ?
      static_cast<const DirectNative *>(route->note) : nullptr;
    if (! d || direct_kind(d) != DirectKind::CAST_BOOL ||
        route->callable->type != CALLABLE_CFN ||
        route->callable->data.cfn.macro ||
        route->callable->data.cfn.special_operator ||
        ! (q->test.d = quiet_native(env, q->test.op)) ||
        ! is_comparison(q->test.d))
      return false;
  }
  for (Uw i = 0; i < q->count; i++) {
    QuietForm *f = &q->form[i];
    if (! f->call)
      continue;
    const CallRoute *route = quiet_route(env, f->call);
    const DirectNative *d = route ?
      static_cast<const DirectNative *>(route->note) : nullptr;
    if (! d || direct_kind(d) != DirectKind::EQUAL ||
        route->callable->type != CALLABLE_CFN ||
        (f->op && ! (f->d = quiet_native(env, f->op))))
      return false;
    f->equal = &route->callable->data.cfn;
  }
  return true;
}

// The plan usable for the next quiet form: checked now if it was not.
bool quiet_ready (Env *env, QuietLoop *q)
{
  if (q->state == QUIET_CHECKED)
    return true;
  if (q->state == QUIET_OFF)
    return false;
  if (quiet_check(env, q)) {
    q->state = QUIET_CHECKED;
    return true;
  }
  // A callee not yet in the cache is found by the general route of
  // this turn; one that stays out of it turns the plan off.
  if (++q->misses > 3)
    q->state = QUIET_OFF;
  return false;
}

// A quiet assignment, as assign_fixed runs it; *done false when the
// general route must run it (nothing was done then).
bool quiet_assign (Env *env, const QuietForm *f, bool *done)
{
  *done = false;
  if (! env->frame || env->stacktrace_depth >= DEPTH_MAX)
    return true;
  if (f->cons) {
    env_eval_check_securelevel("env_eval_call");
    const Sym *name = f->call->arguments->tag.data.ident.sym;
    *done = env_eval_cons_in_place(env, name, f->cons);
    return true;
  }
  const List *a = f->op->arguments;
  const Tag *x = plain_value(env, &a->tag);
  const Tag *y = x ? plain_value(env, &next_node(a)->tag) : nullptr;
  Tag value;
  if (! y || ! direct_fixed(f->d, x, y, &value))
    return true;
  *done = true;
  env_eval_check_securelevel("env_eval_call");
  const List *forms = f->call->arguments;
  if (! frame_replace_move(env->frame, forms->tag.data.ident.sym, &value)) {
    cfn_report_result(f->equal, forms, nullptr, &value);
    tag_release(&value);
    return false;
  }
  return true;
}

} // namespace

void env_quiet_plan (QuietLoop *q, const Call *cast, const Tag *body,
                     bool drop)
{
  *q = QuietLoop{};
  const List *type = cast->arguments;
  const List *cond = type ? next_node(type) : nullptr;
  if (cond && ! next_node(cond) && type->tag.type == TAG_PSYM &&
      cast->ident.module && (q->test.op = quiet_op(&cond->tag)))
    q->cast = cast;
  if (drop) {
    const Tag *forms = body;
    Uw count = 1;
    if (body->type == TAG_DO_BLOCK) {
      forms = body->data.do_block.tag;
      count = body->data.do_block.count;
      q->block = true;
    }
    if (count <= QUIET_FORMS_MAX) {
      bool any = false;
      for (Uw i = 0; i < count; i++) {
        quiet_assignment(&forms[i], &q->form[i]);
        any = any || q->form[i].call;
      }
      q->count = any ? static_cast<U8>(count) : 0;
    }
  }
  for (Uw i = 0; i < q->count; i++)
    if (q->form[i].call &&
        quiet_shadows(q, q->form[i].call->arguments->tag.data.ident.sym)) {
      q->state = QUIET_OFF;
      return;
    }
  if (! q->test.op && ! q->count)
    q->state = QUIET_OFF;
}

int env_quiet_test (Env *env, QuietLoop *q)
{
  // At the depth limit the general route aborts, with its own report.
  if (! q->test.op || env->stacktrace_depth >= DEPTH_MAX ||
      ! quiet_ready(env, q))
    return -1;
  const List *a = q->test.op->arguments;
  const Tag *x = plain_value(env, &a->tag);
  const Tag *y = x ? plain_value(env, &next_node(a)->tag) : nullptr;
  Tag value;
  if (! y || ! direct_fixed(q->test.d, x, y, &value))
    return -1;
  env_eval_check_securelevel("env_eval_call");
  if (value.type != TAG_BOOL) {
    tag_release(&value);
    return -1;
  }
  return value.data.bool_ ? 1 : 0;
}

bool env_quiet_body (Env *env, QuietLoop *q, const Tag *body)
{
  if (! q->count)
    return env_eval_tag_drop(env, body);
  const Tag *forms = body;
  if (q->block) {
    env_eval_check_securelevel("env_eval_tag");
    forms = body->data.do_block.tag;
  }
  for (Uw i = 0; i < q->count; i++) {
    if (q->form[i].call && quiet_ready(env, q)) {
      bool done = false;
      if (! quiet_assign(env, &q->form[i], &done))
        return false;
      if (done)
        continue;
    }
    env_quiet_forget(q);
    if (! env_eval_tag_drop(env, &forms[i]))
      return false;
  }
  return true;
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
  env_eval_check_securelevel("env_eval_call_callable_args");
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
    env_unwind_continue(env, &up);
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
      report_argument(&a->tag);
      list_delete_all(first);
      return false;
    }
  }
  *dest = first;
  return true;
}

bool env_eval_call_cfn_args (Env *env, Cfn *cfn, List *arguments, Tag *dest)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  if (cfn->macro || cfn->special_operator || ! arguments) {
    if (! cfn_apply(cfn, arguments, &tmp))
      return false;
    *dest = tmp;
    return true;
  }
  EvalArgs args;
  if (! env_eval_args(env, arguments, &args))
    return false;
  // A long jump out of the native leaves the values to it, as the
  // list of the general route was.
  bool ok = apply_native(cfn, direct_native_cfn(cfn), args.first, dest);
  env_eval_args_clean(&args);
  return ok;
}
