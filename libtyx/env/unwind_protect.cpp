// Non-local exits: a long jump visits every unwind-protect record above
// its target, innermost first.
#include <cstdint>
#include <cstdlib>
#include "libtyx/buf/io.h"
#include "libtyx/env/env.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"

namespace {

// The machine stack grows downwards: records of deeper calls, and a
// construct's own protect record after its jump buffers, lie lower
// than the buffers established before them.
bool below (const void *record, const void *target)
{
  return reinterpret_cast<uintptr_t>(record) <
    reinterpret_cast<uintptr_t>(target);
}

// Goes on to `next`: a clean-up record on the way runs in place and
// leaves the stack, the first record set by setjmp (or the target)
// receives the jump.
[[noreturn]] void go_on (Env *env, jmp_buf *next)
{
  while (clean_up_mark(next) == CLEAN_UP_MARK) {
    CleanUp *c = reinterpret_cast<CleanUp *>(next);
    env->unwind_protect = c->protect.next;
    next = c->protect.jump;
    c->run(c);
  }
  longjmp(*next, 1);
}

// Chains the jump through the records from the top down to `last`,
// which passes it to the target; lands in the top record.
[[noreturn]] void chain (Env *env, UnwindProtect *last, jmp_buf *target)
{
  for (UnwindProtect *up = env->unwind_protect; up != last; up = up->next)
    up->jump = &up->next->jump_buf;
  last->jump = target;
  go_on(env, &env->unwind_protect->jump_buf);
}

} // namespace

void env_unwind_protect_push (Env *env, UnwindProtect *up)
{
  if (env->unwind_protect == up) {
    err_puts("env_unwind_protect_push: deadlock");
    abort();
  }
  up->jump = nullptr;
  up->next = env->unwind_protect;
  env->unwind_protect = up;
}

void env_unwind_protect_pop (Env *env, UnwindProtect *up)
{
  if (env->unwind_protect != up) {
    err_puts("env_unwind_protect_pop: mismatch");
    abort();
  }
  env->unwind_protect = up->next;
}

void env_loop_context_push (Env *env, LoopContext *lc)
{
  if (env->loop_context == lc) {
    err_puts("env_loop_context_push: double push");
    abort();
  }
  lc->next = env->loop_context;
  env->loop_context = lc;
}

void env_loop_context_pop (Env *env, LoopContext *lc)
{
  if (env->loop_context != lc) {
    err_puts("env_loop_context_pop: mismatch");
    abort();
  }
  env->loop_context = lc->next;
}

void env_longjmp (Env *env, jmp_buf *jump_buf)
{
  UnwindProtect *up = env->unwind_protect;
  if (! up || ! below(up, jump_buf))
    longjmp(*jump_buf, 1);
  while (up->next && below(up->next, jump_buf))
    up = up->next;
  chain(env, up, jump_buf);
}

void env_unwind_continue (Env *env, UnwindProtect *up)
{
  go_on(env, up->jump);
}

void env_unwind_go_on (Env *env, jmp_buf *next)
{
  go_on(env, next);
}

void env_longjmp_above (Env *env, jmp_buf *jump_buf, UnwindProtect *stop)
{
  UnwindProtect *up = env->unwind_protect;
  if (! up || up == stop)
    longjmp(*jump_buf, 1);
  while (up->next && up->next != stop)
    up = up->next;
  chain(env, up, jump_buf);
}
