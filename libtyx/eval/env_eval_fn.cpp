/* tyx: calls of language functions. Long jumps cross this file: no
 * object here has a destructor, and what a landing reads lives in the
 * call's record, reached through a pointer. */
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/fn.h"
#include "libtyx/env/env.h"
#include "libtyx/env/named_block.h"
#include "libtyx/env/named_block_internal.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_eval_fn.h"
#include "libtyx/eval/env_eval_fn_internal.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/env/env_module_internal.h"
#include "libtyx/env/frame.h"
#include "libtyx/env/frame_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/value/value_internal.h"

namespace {

// How far a call has come: what a passing jump must undo.
enum class Stage : U8 { ARGUMENTS, MATCHING, BODY };

struct FnCall {
  Env *env;
  Fn *fn;
  bool macro;            // macro or special operator: forms unevaluated
  bool silence;
  Stage stage;
  bool k_live;           // k holds a clause's frame
  List *saved_search;
  Frame *f0;
  List *args;            // the evaluated arguments, or the forms
  Frame k;
  FnClause *clause;
  // The large records last: the set-up clears what comes before them,
  // and each of these is written before it is read. The body's return
  // target lies below the record that guards the call, so that a
  // return to it does not pass that record.
  NamedBlock block;
  UnwindProtect up;      // guards the whole call
  List search[2];
  Tag value;
  EvalArgs evaluated;
  TraceEntry trace;
};

void restore_search (FnCall *c)
{
  c->env->search_modules = c->saved_search;
}

void delete_args (FnCall *c)
{
  if (! c->macro)
    env_eval_args_clean(&c->evaluated);
  c->args = nullptr;
}

void drop_k (FnCall *c)
{
  c->env->frame = c->f0;
  frame_clean(&c->k);
}

// Everything the call set up, as a failure or a passing jump leaves.
void unwind (FnCall *c)
{
  delete_args(c);
  restore_search(c);
  drop_k(c);
}

bool make_k (FnCall *c)
{
  if (c->fn->frame && c->fn->frame->bindings) {
    if (! frame_init_copy(&c->k, c->fn->frame))
      return false;
  }
  else
    frame_init(&c->k, nullptr);
  c->k.next = c->f0;
  return true;
}

void report_no_clause (FnCall *c)
{
  Env *env = c->env;
  err_write_1("env_eval_call_fn_args: ");
  err_inspect_ident(&c->fn->name);
  err_puts(": no clause matching, tried clauses :");
  for (FnClause *clause = c->fn->clauses; clause; clause = clause->next) {
    buf_inspect_fn_pattern(env->err, clause->pattern);
    err_puts("");
  }
  err_puts("\nArguments :\n");
  buf_inspect_fn_pattern(env->err, c->args);
  err_puts("");
  err_puts("stacktrace:");
  err_inspect_stacktrace(env->stacktrace);
  err_puts("");
}

// The entry borrows the arguments, which outlive it; a macro's entry
// shows its name alone.
void stacktrace_push (FnCall *c)
{
  env_trace_push_ident(c->env, &c->trace, &c->fn->name,
                       c->macro ? nullptr : c->args);
}

// Fast path: a clause whose first pattern and first argument are two
// different fixed-width values cannot match, and matching would stop
// there before binding anything: no frame is made to find that out.
bool first_differs (const List *pattern, const List *args)
{
  using namespace tag_arith;
  return pattern && args && is_fixed(pattern->tag.type) &&
    is_fixed(args->tag.type) &&
    fixed_value(&pattern->tag) != fixed_value(&args->tag);
}

// Fast path: a clause whose patterns are all fixed-width constants or
// bare names, called with fixed-width arguments, matched as
// env_eval_match_list matches them: a constant by its value, a name
// bound in the clause's frame to a copy of its argument. 1 matched, 0
// not, -1 for any other shape (checked before anything is bound).
int match_fixed (Env *env, const List *pattern, const List *args)
{
  using namespace tag_arith;
  bool differs = false;
  const List *p = pattern;
  const List *a = args;
  for (; p && a; p = list_next(p), a = list_next(a)) {
    if (p->next.type != TAG_PLIST || a->next.type != TAG_PLIST ||
        ! is_fixed(a->tag.type))
      return -1;
    if (p->tag.type == TAG_IDENT) {
      if (p->tag.data.ident.module)
        return -1;
    }
    else if (! is_fixed(p->tag.type))
      return -1;
    else if (fixed_value(&p->tag) != fixed_value(&a->tag))
      differs = true;
  }
  if (differs || p || a)
    return 0;
  for (p = pattern, a = args; p; p = list_next(p), a = list_next(a))
    if (p->tag.type == TAG_IDENT) {
      Tag value = a->tag;
      if (! frame_replace_move(env->frame, p->tag.data.ident.sym, &value))
        return 0;
    }
  return 1;
}

// Fast path: arguments that env_eval_quiet_fixed makes, into the
// call's list of evaluated arguments. Nothing runs that could jump or
// report, so no protect record is needed yet. False leaves nothing
// evaluated: the general route evaluates the arguments again (making
// them had no effect).
bool quiet_args (FnCall *c, const List *forms)
{
  EvalArgs *args = &c->evaluated;
  Uw n = 0;
  for (const List *f = forms; f; f = list_next(f)) {
    if (n == EVAL_ARGS_SMALL || f->next.type != TAG_PLIST ||
        ! env_eval_quiet_fixed(c->env, &f->tag, &args->node[n].tag))
      return false;
    args->node[n].next.type = TAG_PLIST;
    args->node[n].next.data.plist = nullptr;
    if (n)
      args->node[n - 1].next.data.plist = &args->node[n];
    n++;
  }
  args->count = n;
  args->first = n ? args->node : nullptr;
  c->args = args->first;
  return true;
}

// frame_replace_move of a fixed-width value, which owns nothing and
// takes no name: a name bound again (a pattern naming it twice) takes
// the later value.
bool bind_fixed (Frame *frame, const Sym *name, const Tag *value)
{
  Binding *b = frame->bindings;
  while (b && b->name != name)
    b = b->next;
  if (b)
    tag_release(&b->value);
  else if ((b = binding_new(name, frame->bindings)))
    frame->bindings = b;
  else
    return false;
  b->value.type = value->type;
  b->value.data.u64 = value->data.u64;
  return true;
}

// Fast path of select_clause on quiet arguments: the first clause, in
// order, whose fixed shape matches. 1 chosen (its names bound in the
// clause's frame, or no frame made when its body is a constant, whose
// value is then in c->value), 0 for any other shape or no match, with
// nothing left to undo: the general route then chooses and reports.
int quiet_clause (FnCall *c)
{
  Env *env = c->env;
  for (FnClause *clause = c->fn->clauses; clause; clause = clause->next) {
    int m = fixed_clause(clause->pattern, c->args);
    if (m < 0)
      return 0;
    if (! m)
      continue;
    // A constant body reads no binding: nothing is bound for it.
    if (const Tag *value = constant_body(&clause->body)) {
      memset(&c->value, 0, sizeof(Tag));
      c->value.type = value->type;
      c->value.data.u64 = value->data.u64;
      c->clause = clause;
      return 1;
    }
    if (! make_k(c))
      return 0;
    c->k_live = true;
    env->frame = &c->k;
    bool bound = true;
    for (const List *p = clause->pattern, *a = c->args; p && bound;
         p = list_next(p), a = list_next(a))
      if (p->tag.type == TAG_IDENT)
        bound = bind_fixed(&c->k, p->tag.data.ident.sym, &a->tag);
    if (bound) {
      c->clause = clause;
      return 1;
    }
    drop_k(c);
    c->k_live = false;
  }
  return 0;
}

// Evaluates the arguments and chooses the first clause that matches
// them, under the call's protect record. False once the failure is
// reported and the set-up released.
bool select_clause (FnCall *c, List *arguments)
{
  Env *env = c->env;
  if (c->macro)
    c->args = arguments;
  else {
    bool ok = env_eval_args_in(env, arguments, &c->evaluated);
    c->args = c->evaluated.first;
    if (! ok) {
      restore_search(c);
      return false;
    }
  }
  c->stage = Stage::MATCHING;
  FnClause *clause = c->fn->clauses;
  for (; clause; clause = clause->next) {
    if (first_differs(clause->pattern, c->args))
      continue;
    if (! make_k(c)) {
      delete_args(c);
      env->silence_errors = c->silence;
      restore_search(c);
      return false;
    }
    c->k_live = true;
    env->frame = &c->k;
    env->silence_errors = true;
    int fast = c->macro ? -1 : match_fixed(env, clause->pattern, c->args);
    bool matched = fast >= 0 ? fast == 1
      : env_eval_match_list(env, c->macro, clause->pattern, c->args);
    env->silence_errors = c->silence;
    if (matched)
      break;
    drop_k(c);
    c->k_live = false;
  }
  if (! clause) {
    report_no_clause(c);
    delete_args(c);
    restore_search(c);
    return false;
  }
  c->clause = clause;
  return true;
}

// What a jump passing the call undoes, by how far it had come.
void land (FnCall *c)
{
  switch (c->stage) {
  case Stage::ARGUMENTS:
    delete_args(c);
    restore_search(c);
    return;
  case Stage::MATCHING:
    c->env->silence_errors = c->silence;
    if (c->k_live)
      drop_k(c);
    delete_args(c);
    restore_search(c);
    return;
  case Stage::BODY:
    block_pop(c->env, &c->block);
    env_trace_pop(c->env, &c->trace);
    unwind(c);
    return;
  }
}

// A jump buffer as longjmp reads it: the saved registers and whether a
// signal mask was saved (setjmp saves none here), not the mask itself.
void copy_jump (jmp_buf *dest, const jmp_buf *src)
{
#ifdef __GLIBC__
  memcpy((*dest)[0].__jmpbuf, (*src)[0].__jmpbuf, sizeof((*src)[0].__jmpbuf));
  (*dest)[0].__mask_was_saved = (*src)[0].__mask_was_saved;
#else
  memcpy(dest, src, sizeof(jmp_buf));
#endif
}

// Runs the chosen clause's body into c->value. The call's own record
// is the return target too: the block's jump buffer is a copy of the
// record's, so a return lands where a passing jump would, and the
// landing tells them apart (see env_eval_call_fn_held). One setjmp per
// call instead of two.
bool run_body (FnCall *c)
{
  Env *env = c->env;
  block_push(env, &c->block, c->fn->name.sym);
  copy_jump(&c->block.jump_buf, &c->up.jump_buf);
  c->stage = Stage::BODY;
  // A body of one form, the common case, is that form's value.
  const Block *body = &c->clause->body;
  bool ok = body->count == 1 ? env_eval_form(env, body->tag, &c->value)
    : env_eval_do_block(env, body, &c->value);
  block_pop(env, &c->block);
  return ok;
}

bool eval_macro_result (FnCall *c, Tag *dest)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    tag_clean(&c->value);
    env_unwind_continue(c->env, &up);
  }
  bool ok = env_eval_tag(c->env, &c->value, dest);
  env_unwind_protect_pop(c->env, &up);
  tag_clean(&c->value);
  return ok;
}

// The end of a call whose body ran: the set-up undone, then its value
// given, evaluated again for a macro.
bool finish (FnCall *c, Tag *dest, bool ok)
{
  env_unwind_protect_pop(c->env, &c->up);
  env_trace_pop(c->env, &c->trace);
  unwind(c);
  if (! ok)
    return false;
  if (c->fn->macro)
    return eval_macro_result(c, dest);
  *dest = c->value;
  return true;
}

// Binds the names of the clause quick_choose chose in the call's
// frame; false, with nothing left bound, when a binding cannot be
// made.
bool quick_bind (FnCall *c, const Quick *q)
{
  if (! make_k(c))
    return false;
  c->k_live = true;
  c->env->frame = &c->k;
  for (const List *p = q->clause->pattern, *a = q->node; p;
       p = list_next(p), a = list_next(a))
    if (p->tag.type == TAG_IDENT &&
        ! bind_fixed(&c->k, p->tag.data.ident.sym, &a->tag)) {
      drop_k(c);
      c->k_live = false;
      return false;
    }
  c->clause = q->clause;
  c->args = const_cast<List *>(q->node);
  return true;
}

bool call_held (Env *env, Fn *fn, List *arguments, Tag *dest,
                const CallHold *hold, Quick *q);

} // namespace

bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments, Tag *dest)
{
  return env_eval_call_fn_held(env, fn, arguments, dest, nullptr);
}

bool env_eval_call_fn_quick (Env *env, Callable *callable, List *arguments,
                             Tag *dest, Quick *q)
{
  // Code runs from here: the call holds the callee.
  callable->ref_count++;
  CallHold hold = {callable, env->stacktrace, env->stacktrace_depth - 1};
  Tag value;
  bool ok = call_held(env, &callable->data.fn, arguments,
                      dest ? dest : &value, &hold, q);
  if (ok && ! dest)
    tag_release(&value);
  if (callable->ref_count > 1)
    callable->ref_count--;
  else
    callable_delete(callable);
  return ok;
}

bool env_eval_call_fn_held (Env *env, Fn *fn, List *arguments, Tag *dest,
                            const CallHold *hold)
{
  return call_held(env, fn, arguments, dest, hold, nullptr);
}

namespace {

bool call_held (Env *env, Fn *fn, List *arguments, Tag *dest,
                const CallHold *hold, Quick *q)
{
  if (securelevel_read() > 2) {
    err_puts("env_eval_call_fn_args: cannot eval with securelevel > 2");
    abort();
  }
  FnCall c;
  memset(&c, 0, offsetof(FnCall, block));
  c.evaluated.first = nullptr;
  c.evaluated.count = 0;
  c.evaluated.heap = false;
  c.evaluated.borrowed = false;
  c.env = env;
  c.fn = fn;
  c.macro = fn->macro || fn->special_operator;
  if (q)
    c.saved_search = q->saved_search;
  else {
    c.saved_search = env->search_modules;
    env->search_modules = env_module_search_list(fn_module(env, fn),
                                                 c.search);
  }
  c.f0 = env->frame;
  c.silence = env->silence_errors;
  c.clause = fn->clauses;
  if (! c.clause) {
    err_puts("env_eval_call_fn_args: no clause");
    restore_search(&c);
    return false;
  }
  // Fast path: fixed-width arguments made quietly, and a clause of
  // constants and names chosen for them, before any record is needed;
  // a constant body is the call's value at once.
  bool chosen = false;
  if (q) {
    // The arguments and the clause quick_choose found: the names bound.
    chosen = quick_bind(&c, q);
    if (chosen)
      c.stage = Stage::MATCHING;
  }
  else if (! c.macro && arguments && quiet_args(&c, arguments)) {
    if (quiet_clause(&c)) {
      if (! c.k_live) {
        restore_search(&c);
        *dest = c.value;
        return true;
      }
      chosen = true;
      c.stage = Stage::MATCHING;
    }
    else {
      c.evaluated.count = 0;
      c.evaluated.first = nullptr;
      c.args = nullptr;
    }
  }
  // One record guards the arguments, the matching and the body; its
  // landing undoes what the stage reached had set up.
  env_unwind_protect_push(env, &c.up);
  if (setjmp(c.up.jump_buf)) {
    // A jump chained through the record was given its next stop; a
    // return to the function's block came straight here, leaving the
    // record on the stack.
    if (! c.up.jump) {
      block_pop(env, &c.block);
      c.value = c.block.value;
      return finish(&c, dest, true);
    }
    env_unwind_protect_pop(env, &c.up);
    land(&c);
    if (hold) {
      env->stacktrace = hold->stacktrace;
      callable_delete(hold->callable);
      env->stacktrace_depth = hold->depth;
    }
    env_unwind_continue(env, &c.up);
  }
  if (chosen)
    ;
  else if (arguments) {
    if (! select_clause(&c, arguments)) {
      env_unwind_protect_pop(env, &c.up);
      return false;
    }
  }
  else {
    if (! make_k(&c)) {
      env_unwind_protect_pop(env, &c.up);
      restore_search(&c);
      return false;
    }
    env->frame = &c.k;
  }
  stacktrace_push(&c);
  return finish(&c, dest, run_body(&c));
}

} // namespace
