/* tyx: calls of language functions. Long jumps cross this file: no
 * object here has a destructor, and what a landing reads lives in the
 * call's record, reached through a pointer. */
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "libtyx/code/fn.h"
#include "libtyx/env/env.h"
#include "libtyx/env/named_block.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_eval_fn.h"
#include "libtyx/env/env_module.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/init/list_init.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/env/unwind_protect.h"

namespace {

struct FnCall {
  Env *env;
  Fn *fn;
  bool macro;            // macro or special operator: forms unevaluated
  List *saved_search;
  List *search;
  Frame *f0;
  bool silence;
  List *args;            // the evaluated arguments, or the forms
  List *matched;
  Frame k;
  FnClause *clause;
  Tag value;
};

// A named block followed by the record that guards it: a return to
// the block runs the records pushed after it, not this one.
struct Guarded {
  NamedBlock nb;
  UnwindProtect r;
};

void restore_search (FnCall *c)
{
  c->env->search_modules = c->saved_search;
  list_delete_all(c->search);
  c->search = nullptr;
}

void delete_args (FnCall *c)
{
  if (! c->macro)
    list_delete_all(c->args);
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
  list_delete_all(c->matched);
  c->matched = nullptr;
  delete_args(c);
  restore_search(c);
  drop_k(c);
}

bool make_k (FnCall *c)
{
  if (c->fn->frame) {
    if (! frame_init_copy(&c->k, c->fn->frame))
      return false;
  }
  else
    frame_init(&c->k, nullptr);
  c->k.next = c->f0;
  return true;
}

bool eval_arguments (FnCall *c, List *forms)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    restore_search(c);
    longjmp(*up.jump, 1);
  }
  bool ok = env_eval_call_arguments(c->env, forms, &c->args);
  env_unwind_protect_pop(c->env, &up);
  return ok;
}

bool match_clause (FnCall *c, FnClause *clause)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    c->env->silence_errors = c->silence;
    drop_k(c);
    delete_args(c);
    restore_search(c);
    longjmp(*up.jump, 1);
  }
  bool ok = env_eval_equal_list(c->env, c->macro, clause->pattern, c->args,
                                &c->matched);
  env_unwind_protect_pop(c->env, &up);
  return ok;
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

bool stacktrace_push (FnCall *c)
{
  List *copy = nullptr;
  if (! c->macro && c->args && ! (copy = list_new_copy_all(c->args)))
    return false;
  List *entry = list_new_ident(&c->fn->name, copy);
  if (! entry) {
    list_delete_all(copy);
    return false;
  }
  List *node = list_new_plist(entry, c->env->stacktrace);
  if (! node) {
    list_delete_all(entry);
    return false;
  }
  c->env->stacktrace = node;
  return true;
}

void stacktrace_pop (Env *env)
{
  env->stacktrace = list_delete(env->stacktrace);
}

// Runs the chosen clause's body into c->value.
bool run_body (FnCall *c)
{
  Env *env = c->env;
  Guarded g;
  block_init(&g.nb, c->fn->name.sym);
  env_unwind_protect_push(env, &g.r);
  if (setjmp(g.r.jump_buf)) {
    env_unwind_protect_pop(env, &g.r);
    block_clean(&g.nb);
    stacktrace_pop(env);
    unwind(c);
    longjmp(*g.r.jump, 1);
  }
  bool ok;
  if (setjmp(g.nb.jump_buf)) {
    c->value = g.nb.value;
    ok = true;
  }
  else
    ok = env_eval_do_block(env, &c->clause->body, &c->value);
  env_unwind_protect_pop(env, &g.r);
  block_clean(&g.nb);
  return ok;
}

bool eval_macro_result (FnCall *c, Tag *dest)
{
  UnwindProtect up;
  env_unwind_protect_push(c->env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(c->env, &up);
    tag_clean(&c->value);
    longjmp(*up.jump, 1);
  }
  bool ok = env_eval_tag(c->env, &c->value, dest);
  env_unwind_protect_pop(c->env, &up);
  tag_clean(&c->value);
  return ok;
}

} // namespace

bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments, Tag *dest)
{
  if (securelevel(0) > 2) {
    err_puts("env_eval_call_fn_args: cannot eval with securelevel > 2");
    abort();
  }
  FnCall c;
  memset(&c, 0, sizeof(c));
  c.env = env;
  c.fn = fn;
  c.macro = fn->macro || fn->special_operator;
  const Sym *module = fn->module ? fn->module
    : env->current_defmodule ? env->current_defmodule : &g_sym_TYX;
  if (! env_module_search_modules(env, module, &c.search))
    return false;
  c.saved_search = env->search_modules;
  env->search_modules = c.search;
  c.f0 = env->frame;
  c.silence = env->silence_errors;
  c.clause = fn->clauses;
  if (! c.clause) {
    err_puts("env_eval_call_fn_args: no clause");
    restore_search(&c);
    return false;
  }
  if (arguments) {
    if (c.macro)
      c.args = arguments;
    else if (! eval_arguments(&c, arguments)) {
      restore_search(&c);
      return false;
    }
    FnClause *clause = fn->clauses;
    for (; clause; clause = clause->next) {
      if (! make_k(&c)) {
        delete_args(&c);
        env->silence_errors = c.silence;
        restore_search(&c);
        return false;
      }
      env->frame = &c.k;
      env->silence_errors = true;
      bool matched = match_clause(&c, clause);
      env->silence_errors = c.silence;
      if (matched)
        break;
      drop_k(&c);
    }
    if (! clause) {
      report_no_clause(&c);
      delete_args(&c);
      restore_search(&c);
      return false;
    }
    c.clause = clause;
  }
  else {
    if (! make_k(&c)) {
      restore_search(&c);
      return false;
    }
    env->frame = &c.k;
  }
  if (! stacktrace_push(&c)) {
    unwind(&c);
    return false;
  }
  bool ok = run_body(&c);
  stacktrace_pop(env);
  unwind(&c);
  if (! ok)
    return false;
  if (fn->macro)
    return eval_macro_result(&c, dest);
  *dest = c.value;
  return true;
}
