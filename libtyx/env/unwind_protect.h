/* tyx: non-local exits. A long jump first visits every unwind-protect
 * record established after its target, innermost first; each owner
 * cleans and passes the jump on. Loop contexts are the targets of
 * break and continue. */
#ifndef TYX_UNWIND_PROTECT_H
#define TYX_UNWIND_PROTECT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API void env_unwind_protect_push (Env *env, UnwindProtect *up);
TYX_API void env_unwind_protect_pop (Env *env, UnwindProtect *up);
TYX_API void env_loop_context_push (Env *env, LoopContext *lc);
TYX_API void env_loop_context_pop (Env *env, LoopContext *lc);
TYX_API void env_longjmp (Env *env, jmp_buf *jump_buf)
  __attribute__((noreturn));

TYX_EXTERN_C_END

#endif
