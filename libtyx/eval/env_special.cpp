/* tyx: and, or, if, let, while and unwind_protect. Long jumps cross
 * this file: no object here has a destructor, and what a landing reads
 * lives in a record whose address has escaped, or was not changed since
 * the setjmp. */
#include <csetjmp>
#include <cstring>
#include "libtyx/value/bool.h"
#include "libtyx/code/call.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/eval/env_special.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/value/value_internal.h"

namespace {

bool truth (const Tag *value, Bool *dest)
{
  const Sym *type = &g_sym_Bool;
  return bool_init_cast(dest, &type, value) != nullptr;
}

// Evaluates a form with the silence flag set. The flag is put back
// however the evaluation ends: a return or break out of a condition
// must not leave later mismatches unreported.
bool eval_silenced (Env *env, const Tag *form, Tag *dest)
{
  const bool saved = env->silence_errors;
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    env->silence_errors = saved;
    env_unwind_continue(env, &up);
  }
  env->silence_errors = true;
  bool ok = env_eval_tag(env, form, dest);
  env_unwind_protect_pop(env, &up);
  env->silence_errors = saved;
  return ok;
}

// Evaluates a cleanup form and drops its value and its failure. A long
// jump out of the cleanup releases `held`, the value the caller was
// about to hand over.
void run_cleanup (Env *env, const Tag *form, Tag *held)
{
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    tag_release(held);
    env_unwind_continue(env, &up);
  }
  Tag value;
  if (env_eval_tag(env, form, &value))
    tag_release(&value);
  env_unwind_protect_pop(env, &up);
}

struct Let {
  Env *env;
  Frame frame;
  Frame *previous;
  Tag bindings;
};

void let_leave (Let *l)
{
  tag_release(&l->bindings);
  l->bindings = Tag{};
  frame_clean(&l->frame);
  l->env->frame = l->previous;
}

bool let_bind (Let *l, const Tag *form)
{
  if (! env_eval_tag(l->env, form, &l->bindings)) {
    l->bindings = Tag{};
    return false;
  }
  if (l->bindings.type != TAG_MAP) {
    err_write_1("env_let: unsupported associative tag type: ");
    err_inspect_tag_type(l->bindings.type);
    err_write_1(": ");
    err_inspect_tag(&l->bindings);
    err_puts("");
    return false;
  }
  const Map *map = &l->bindings.data.map;
  for (Uw i = 0; i < map->count; i++) {
    if (map->key[i].type != TAG_PSYM) {
      err_write_1("env_let: binding key is not a symbol: ");
      err_inspect_tag(&map->key[i]);
      err_puts("");
      return false;
    }
    if (! frame_binding_new(&l->frame, map->key[i].data.psym,
                            &map->value[i]))
      return false;
  }
  return true;
}

// The loop's test is Bool.cast(Bool, cond), a call over two nodes of
// this record: the type, and the condition form read in place (the
// caller's, alive for the whole loop). Nothing here owns them.
struct While {
  Env *env;
  Call cond;
  List cond_args[2];
  TestRun test;
  Tag value;
  QuietLoop quiet;
  LoopContext lc;
};

void while_leave (While *w)
{
  env_eval_test_unwind(w->env, &w->test);
  env_unwind_protect_pop(w->env, &w->lc.protect);
  env_loop_context_pop(w->env, &w->lc);
}

// The second operand of and and or: its own value when true, else
// false.
Tag * second_operand (Env *env, const Tag *b, Tag *dest)
{
  Tag value;
  Bool t;
  if (! env_eval_tag(env, b, &value))
    return nullptr;
  if (! truth(&value, &t)) {
    tag_release(&value);
    return nullptr;
  }
  if (! t) {
    tag_release(&value);
    return tag_init_bool(dest, false);
  }
  *dest = value;
  return dest;
}

struct Match {
  Env *env;
  bool silence;
  Tag value;
};

} // namespace

Tag * env_and (Env *env, const Tag *a, const Tag *b, Tag *dest)
{
  Tag value;
  Bool t;
  if (! env_eval_tag(env, a, &value))
    return nullptr;
  if (! truth(&value, &t)) {
    tag_release(&value);
    return nullptr;
  }
  tag_release(&value);
  if (! t)
    return tag_init_bool(dest, false);
  return second_operand(env, b, dest);
}

Tag * env_or (Env *env, const Tag *a, const Tag *b, Tag *dest)
{
  Tag value;
  Bool t = false;
  // A first operand that fails to evaluate or to cast counts as false.
  if (eval_silenced(env, a, &value)) {
    if (truth(&value, &t) && t) {
      *dest = value;
      return dest;
    }
    tag_release(&value);
  }
  return second_operand(env, b, dest);
}

// if_then_else, its value written to dest or dropped when dest is
// NULL.
static bool if_then_else (Env *env, const Tag *cond, const Tag *then,
                          const Tag *else_, Tag *dest)
{
  Tag value;
  Bool t;
  if (! eval_silenced(env, cond, &value))
    return false;
  if (value.type == TAG_BOOL)
    t = value.data.bool_;
  else if (! truth(&value, &t)) {
    tag_release(&value);
    return false;
  }
  tag_release(&value);
  return dest ? env_eval_tag(env, t ? then : else_, dest)
    : env_eval_tag_drop(env, t ? then : else_);
}

Tag * env_match (Env *env, const Tag *value, const Map *clauses,
                 Tag *dest)
{
  Match m;
  memset(&m, 0, sizeof(m));
  m.env = env;
  m.silence = m.env->silence_errors;
  if (! env_eval_tag(m.env, value, &m.value))
    return nullptr;
  // Patterns may evaluate calls (the pin operator): a jump out of one
  // puts the flag back and releases the value.
  UnwindProtect up;
  env_unwind_protect_push(m.env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(m.env, &up);
    m.env->silence_errors = m.silence;
    tag_release(&m.value);
    env_unwind_continue(m.env, &up);
  }
  const Tag *body = nullptr;
  for (Uw i = 0; i < clauses->count; i++) {
    Tag result;
    m.env->silence_errors = true;
    bool matched =
      tag_equal(&m.value, &clauses->key[i], &result) != nullptr;
    m.env->silence_errors = m.silence;
    if (matched) {
      tag_release(&result);
      body = &clauses->value[i];
      break;
    }
  }
  env_unwind_protect_pop(m.env, &up);
  tag_release(&m.value);
  if (! body) {
    tag_init_void(dest);
    return dest;
  }
  if (body->type != TAG_DO_BLOCK) {
    err_puts("tyx_match: invalid match: not a Block");
    return nullptr;
  }
  return env_eval_do_block(m.env, &body->data.do_block, dest) ? dest
    : nullptr;
}

Tag * env_let (Env *env, const Tag *bindings, const Tag *body, Tag *dest)
{
  Let l;
  memset(&l, 0, sizeof(l));
  l.env = env;
  l.previous = env->frame;
  frame_init(&l.frame, env->frame);
  env->frame = &l.frame;
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    let_leave(&l);
    env_unwind_continue(env, &up);
  }
  bool ok = let_bind(&l, bindings) && env_eval_tag(env, body, dest);
  env_unwind_protect_pop(env, &up);
  let_leave(&l);
  return ok ? dest : nullptr;
}

// while, its value written to dest, or dropped when dest is NULL: then
// the body's value is dropped too, so that a body ending with an
// assignment moves its value into the binding instead of keeping a
// copy as the loop's value.
static bool while_run (Env *env, const Tag *cond, const Tag *body, Tag *dest)
{
  While w;
  memset(&w, 0, sizeof(w));
  w.env = env;
  node_link(&w.cond_args[0], &w.cond_args[1]);
  w.cond_args[0].tag.type = TAG_PSYM;
  w.cond_args[0].tag.data.psym = &g_sym_Bool;
  node_link(&w.cond_args[1], nullptr);
  w.cond_args[1].tag = *cond;
  w.cond.ident.module = &g_sym_Bool;
  w.cond.ident.sym = &g_sym_cast;
  w.cond.arguments = w.cond_args;
  env_quiet_plan(&w.quiet, &w.cond, body, ! dest);
  env_loop_context_push(env, &w.lc);
  env_unwind_protect_push(env, &w.lc.protect);
  if (setjmp(w.lc.protect.jump_buf)) {
    tag_release(&w.value);
    while_leave(&w);
    env_unwind_continue(env, &w.lc.protect);
  }
  if (setjmp(w.lc.break_buf)) {
    while_leave(&w);
    if (dest)
      *dest = w.value;
    else
      tag_release(&w.value);
    return true;
  }
  // A continue lands here and tests the condition again: the loop's
  // frame stays live, so one setjmp serves every iteration. The body
  // ran code of the language to get here.
  if (setjmp(w.lc.continue_buf))
    env_quiet_forget(&w.quiet);
  for (;;) {
    env_eval_test_unwind(env, &w.test);
    Tag test = {};
    int quiet = env_quiet_test(env, &w.quiet);
    if (quiet >= 0) {
      test.type = TAG_BOOL;
      test.data.bool_ = quiet == 1;
    }
    else {
      env_quiet_forget(&w.quiet);
      if (! env_eval_test(env, &w.cond, &w.test, &test))
        break;
    }
    if (test.type != TAG_BOOL) {
      tag_release(&test);
      break;
    }
    if (! test.data.bool_) {
      while_leave(&w);
      if (dest)
        *dest = w.value;
      return true;
    }
    tag_release(&w.value);
    w.value = Tag{};
    if (! dest) {
      if (! env_quiet_body(env, &w.quiet, body))
        break;
      continue;
    }
    if (! env_eval_tag(env, body, &w.value)) {
      w.value = Tag{};
      break;
    }
  }
  env_unwind_protect_pop(env, &w.lc.protect);
  tag_release(&w.value);
  env_loop_context_pop(env, &w.lc);
  return false;
}

Tag * env_unwind_protect (Env *env, const Tag *protected_,
                          const Tag *cleanup, Tag *dest)
{
  Tag value = {};
  UnwindProtect up;
  env_unwind_protect_push(env, &up);
  if (setjmp(up.jump_buf)) {
    env_unwind_protect_pop(env, &up);
    Tag nothing = {};
    run_cleanup(env, cleanup, &nothing);
    env_unwind_continue(env, &up);
  }
  bool ok = env_eval_tag(env, protected_, &value);
  // Popped first: a jump out of the cleanup goes on outward.
  env_unwind_protect_pop(env, &up);
  if (! ok)
    value = Tag{};
  run_cleanup(env, cleanup, &value);
  if (! ok)
    return nullptr;
  *dest = value;
  return dest;
}

List ** env_stacktrace (Env *env, List **dest)
{
  List *copy = list_new_copy_all(env->stacktrace);
  if (env->stacktrace && ! copy)
    return nullptr;
  *dest = copy;
  return dest;
}

Tag * env_if_then_else (Env *env, const Tag *cond, const Tag *then,
                        const Tag *else_, Tag *dest)
{
  return if_then_else(env, cond, then, else_, dest) ? dest : nullptr;
}

bool env_if_then_else_drop (Env *env, const Tag *cond, const Tag *then,
                            const Tag *else_)
{
  return if_then_else(env, cond, then, else_, nullptr);
}

Tag * env_while (Env *env, const Tag *cond, const Tag *body, Tag *dest)
{
  return while_run(env, cond, body, dest) ? dest : nullptr;
}

bool env_while_drop (Env *env, const Tag *cond, const Tag *body)
{
  return while_run(env, cond, body, nullptr);
}
