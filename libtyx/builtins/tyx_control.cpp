/* tyx: the language's control builtins: named blocks and returns,
 * break and continue, match, and the forwarders to the special forms.
 * Long jumps cross this file: no object here has a destructor, and what
 * a landing reads lives in a record whose address has escaped, or was
 * not changed since the setjmp. */
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "libtyx/env/named_block.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/eval/env_special.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/builtins/tyx_control.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"

namespace {

// A named block followed by the record that guards it, so that a
// return to the block does not run that record.
struct Guarded {
  NamedBlock block;
  UnwindProtect protect;
};

struct BlockRun {
  Guarded g;
  Tag value;
};


// The value of a return's form; a failed evaluation is reported and
// returns void.
void return_value (Env *env, const Tag *form, Tag *dest)
{
  if (! env_eval_tag(env, form, dest)) {
    *dest = Tag{};
    err_write_1("tyx_return: env_eval_tag(");
    err_inspect_tag(form);
    err_puts(")");
  }
}

} // namespace

Tag * tyx_block (Tag *name, Tag *body, Tag *dest)
{
  Env *env = env_global();
  if (name->type != TAG_VOID && name->type != TAG_PSYM) {
    err_puts("tyx_block: first argument must be a Sym or void");
    err_stacktrace();
    return nullptr;
  }
  BlockRun r;
  memset(&r, 0, sizeof(r));
  block_init(&r.g.block, name->type == TAG_PSYM ? name->data.psym
                                                : nullptr);
  env_unwind_protect_push(env, &r.g.protect);
  if (setjmp(r.g.protect.jump_buf)) {
    env_unwind_protect_pop(env, &r.g.protect);
    tag_clean(&r.value);
    block_clean(&r.g.block);
    env_unwind_continue(env, &r.g.protect);
  }
  if (setjmp(r.g.block.jump_buf)) {
    env_unwind_protect_pop(env, &r.g.protect);
    block_clean(&r.g.block);
    *dest = r.g.block.value;
    return dest;
  }
  bool ok = env_eval_tag(env, body, &r.value);
  env_unwind_protect_pop(env, &r.g.protect);
  block_clean(&r.g.block);
  if (! ok)
    return nullptr;
  *dest = r.value;
  return dest;
}

void tyx_return (Tag *value)
{
  Env *env = env_global();
  NamedBlock *block = env->block;
  Tag v;
  return_value(env, value, &v);
  if (block)
    block_return(block, &v);
  // At top level the value is the exit status.
  S32 status;
  const Sym *type = &g_sym_S32;
  if (! s32_init_cast(&status, &type, &v))
    status = -1;
  tag_clean(&v);
  err_flush();
  io_flush();
  exit(status);
}

void tyx_return_from (const Sym **name, Tag *value)
{
  Tag v;
  return_value(env_global(), value, &v);
  block_return_from(name ? *name : nullptr, &v);
}

namespace {

// Jumps to one point of the innermost loop; outside every loop the
// report is all that happens.
void loop_jump (jmp_buf LoopContext::*point, const char *no_loop)
{
  Env *env = env_global();
  if (! env->loop_context) {
    err_puts(no_loop);
    return;
  }
  env_longjmp(env, &(env->loop_context->*point));
}

} // namespace

void tyx_break (void)
{
  loop_jump(&LoopContext::break_buf, "tyx_break: no loop context");
}

void tyx_continue (void)
{
  loop_jump(&LoopContext::continue_buf, "tyx_continue: no loop context");
}

Tag * tyx_match (Tag *value, Map *clauses, Tag *dest)
{
  return env_match(env_global(), value, clauses, dest);
}

Tag * tyx_while (Tag *cond, Tag *body, Tag *dest)
{
  return env_while(env_global(), cond, body, dest);
}

Tag * tyx_and (Tag *a, Tag *b, Tag *dest)
{
  return env_and(env_global(), a, b, dest);
}

Tag * tyx_or (Tag *a, Tag *b, Tag *dest)
{
  return env_or(env_global(), a, b, dest);
}

Tag * tyx_if_then_else (Tag *cond, Tag *then, Tag *else_, Tag *dest)
{
  return env_if_then_else(env_global(), cond, then, else_, dest);
}

Tag * tyx_let (Tag *bindings, Tag *body, Tag *dest)
{
  return env_let(env_global(), bindings, body, dest);
}

Tag * tyx_unwind_protect (Tag *protected_, Tag *cleanup, Tag *dest)
{
  return env_unwind_protect(env_global(), protected_, cleanup, dest);
}

Tag * tyx_identity (Tag *value, Tag *dest)
{
  return tag_init_copy(dest, value);
}

Tag * tyx_quote_cfn (const Sym **sym, Tag *dest)
{
  return tag_init_psym(dest, *sym);
}
