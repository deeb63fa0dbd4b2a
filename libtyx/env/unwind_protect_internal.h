/* tyx: the long jump bounded by a given unwind-protect record rather
 * than by address; not exported. */
#ifndef TYX_UNWIND_PROTECT_INTERNAL_H
#define TYX_UNWIND_PROTECT_INTERNAL_H

#include <csetjmp>
#include "libtyx/base/types.h"

/* Jumps to `jump_buf` through every protect record above `stop` (the
 * top of the stack when the target was established). */
void env_longjmp_above (Env *env, jmp_buf *jump_buf, UnwindProtect *stop)
  __attribute__((noreturn));

#endif
