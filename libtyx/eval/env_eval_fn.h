/* tyx: calls of language functions: clause selection by matching, the
 * clause body in a fresh frame under the function's module, with a
 * stack trace entry and a named block a return can reach. */
#ifndef TYX_ENV_EVAL_FN_H
#define TYX_ENV_EVAL_FN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments,
                                    Tag *dest);

TYX_EXTERN_C_END

#endif
