/* tyx: pieces of the evaluator shared between its files, and the
 * language-function call, which comes with function calls; weak, so
 * that it is NULL until it is built. Not exported. */
#ifndef TYX_ENV_EVAL_INTERNAL_H
#define TYX_ENV_EVAL_INTERNAL_H

#include "libtyx/base/types.h"

extern "C" {
bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments, Tag *dest)
  __attribute__((weak));
}

/* Ends the process when the security level forbids evaluation. */
void env_eval_check_securelevel (const char *function);

#endif
