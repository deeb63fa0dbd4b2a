/* tyx: evaluation of values in an environment. Every evaluator takes
 * the environment, the value and a destination; on true the
 * destination holds a new value the caller owns, on false it is left
 * unset and the reason has been reported. The value is not consumed. */
#ifndef TYX_ENV_EVAL_H
#define TYX_ENV_EVAL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool env_eval_tag (Env *env, const Tag *tag, Tag *dest);
TYX_API bool env_eval_array (Env *env, const Array *array, Array *dest);
TYX_API bool env_eval_array_tag (Env *env, const Array *array, Tag *dest);
TYX_API bool env_eval_do_block (Env *env, const Block *block, Tag *dest);
TYX_API bool env_eval_list (Env *env, const List *list, Tag *dest);
TYX_API bool env_eval_map (Env *env, const Map *map, Tag *dest);
TYX_API bool env_eval_tuple (Env *env, const Tuple *tuple, Tag *dest);
TYX_API bool env_eval_struct (Env *env, const Struct *s, Struct **dest);
TYX_API bool env_eval_struct_tag (Env *env, const Struct *s, Tag *dest);
TYX_API bool env_eval_complex (Env *env, const Complex *c, Tag *dest);
TYX_API bool env_eval_time (Env *env, const Time *time, Tag *dest);
TYX_API bool env_eval_var (Env *env, const Var *var, Tag *dest);
TYX_API bool env_eval_pcow (Env *env, Cow *cow, Cow **dest);
TYX_API bool env_eval_pcow_tag (Env *env, Cow *cow, Tag *dest);
TYX_API bool env_eval_callable (Env *env, Callable *callable, Tag *dest);
TYX_API bool env_eval_ident (Env *env, const Ident *ident, Tag *dest);
TYX_API bool env_eval_ident_is_bound (Env *env, const Ident *ident);

/* The same on the thread's current environment. */
TYX_API bool eval_tag (const Tag *tag, Tag *dest);
TYX_API bool eval_array (const Array *array, Array *dest);
TYX_API bool eval_struct (const Struct *s, Struct **dest);
TYX_API bool eval_call (Call *call, Tag *dest);
TYX_API bool eval_fn_call (Fn *fn, List *arguments, Tag *dest);
TYX_API bool eval_callable_call (Callable *callable, List *arguments,
                                 Tag *dest);

TYX_EXTERN_C_END

#endif
