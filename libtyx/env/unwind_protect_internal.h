/* tyx: the long jump bounded by a given unwind-protect record rather
 * than by address, and clean-up records; not exported. */
#ifndef TYX_UNWIND_PROTECT_INTERNAL_H
#define TYX_UNWIND_PROTECT_INTERNAL_H

#include <csetjmp>
#include "libtyx/base/types.h"
#include "libtyx/env/env.h"
#include "libtyx/env/unwind_protect.h"

/* Jumps to `jump_buf` through every protect record above `stop` (the
 * top of the stack when the target was established). */
void env_longjmp_above (Env *env, jmp_buf *jump_buf, UnwindProtect *stop)
  __attribute__((noreturn));

/* A clean-up point without a landing of its own: a passing long jump
 * calls `run` in place, innermost first among the protect records,
 * then goes on to the next record. It costs no setjmp, so the hot
 * call paths use it where they only release what they set up. The
 * protect record comes first and its jump buffer is never set: only
 * the mark below tells the two kinds apart. `run` must not return
 * into the evaluation that the jump leaves. */
struct CleanUp {
  UnwindProtect protect;
  void (*run) (CleanUp *clean_up);
};

/* The mark of a clean-up record, where a jump buffer set by setjmp
 * records whether a signal mask was saved (never this value). */
const int CLEAN_UP_MARK = 0x5c1ea9;

inline int & clean_up_mark (jmp_buf *buf)
{
#ifdef __GLIBC__
  return (*buf)[0].__mask_was_saved;
#else
  return *reinterpret_cast<int *>(buf);
#endif
}

inline void env_clean_up_push (Env *env, CleanUp *c,
                               void (*run) (CleanUp *clean_up))
{
  clean_up_mark(&c->protect.jump_buf) = CLEAN_UP_MARK;
  c->run = run;
  c->protect.jump = nullptr;
  c->protect.next = env->unwind_protect;
  env->unwind_protect = &c->protect;
}

inline void env_clean_up_pop (Env *env, CleanUp *c)
{
  env->unwind_protect = c->protect.next;
}

/* The end of a protect record's landing: the jump goes on to the
 * record's next stop, running the clean-up records on the way. */
void env_unwind_continue (Env *env, UnwindProtect *up)
  __attribute__((noreturn));

/* The same from a next stop kept aside by a landing that first
 * returned through its own frames. */
void env_unwind_go_on (Env *env, jmp_buf *next) __attribute__((noreturn));

#endif
