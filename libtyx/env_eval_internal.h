/* tyx: pieces of the evaluator shared between its files, and the
 * language-function call, which comes with function calls; weak, so
 * that it is NULL until it is built. Not exported. */
#ifndef TYX_ENV_EVAL_INTERNAL_H
#define TYX_ENV_EVAL_INTERNAL_H

#include "types.h"

extern "C" {
Call * call_init_copy (Call *call, const Call *src) __attribute__((weak));
void   call_clean (Call *call) __attribute__((weak));
Tag *  ops_get_tag (Ops *ops, const Sym *sym, U8 arity, Tag *dest)
  __attribute__((weak));
Tag *  cfn_apply (Cfn *cfn, List *arguments, Tag *dest)
  __attribute__((weak));
bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments, Tag *dest)
  __attribute__((weak));
}

/* Ends the process when the security level forbids evaluation. */
void env_eval_check_securelevel (const char *function);

#endif
