/* tyx: running a call form: resolution of its name (frames, then
 * operators, then module definitions), the call-depth guard and the
 * hand-over to native or language functions. */
#ifndef TYX_ENV_EVAL_CALL_H
#define TYX_ENV_EVAL_CALL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool env_eval_call (Env *env, const Call *call, Tag *dest);
TYX_API bool env_eval_call_resolve (Env *env, Call *call);
TYX_API bool env_eval_call_callable (Env *env, Call *call, Tag *dest);
TYX_API bool env_eval_call_callable_args (Env *env, Callable *callable,
                                          List *arguments, Tag *dest);
TYX_API bool env_eval_call_cfn_args (Env *env, Cfn *cfn, List *arguments,
                                     Tag *dest);
TYX_API bool env_eval_call_arguments (Env *env, List *arguments,
                                      List **dest);
TYX_API bool env_eval_call_fn (Env *env, Call *call, Tag *dest);

TYX_EXTERN_C_END

#endif
