/* tyx: non-local exits. A long jump first visits every unwind-protect
 * record established after its target, innermost first; each owner
 * cleans and passes the jump on. Loop contexts are the targets of
 * break and continue. */
#ifndef TYX_UNWIND_PROTECT_H
#define TYX_UNWIND_PROTECT_H

#include <setjmp.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A clean-up point that a passing long jump visits: the jump lands in
 * `jump_buf` and continues to `jump` once the owner has cleaned. */
struct unwind_protect {
  jmp_buf jump_buf;
  jmp_buf *jump;
  UnwindProtect *next;
};

/* One running loop: continue and break targets, and its own protect
 * record (after the buffers, so at a higher address). */
struct loop_context {
  jmp_buf continue_buf;
  jmp_buf break_buf;
  UnwindProtect protect;
  LoopContext *next;
};

TYX_API void env_unwind_protect_push (Env *env, UnwindProtect *up);
TYX_API void env_unwind_protect_pop (Env *env, UnwindProtect *up);
TYX_API void env_loop_context_push (Env *env, LoopContext *lc);
TYX_API void env_loop_context_pop (Env *env, LoopContext *lc);
TYX_API void env_longjmp (Env *env, jmp_buf *jump_buf)
  __attribute__((noreturn));

TYX_EXTERN_C_END

#endif
