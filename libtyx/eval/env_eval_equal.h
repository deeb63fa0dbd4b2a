/* tyx: pattern matching: a pattern and a value side by side, the
 * identifiers and unbound variables on either side bound, everything
 * else compared by value, and a result value built. Bindings go into
 * the environment's current frame or into the variables. */
#ifndef TYX_ENV_EVAL_EQUAL_H
#define TYX_ENV_EVAL_EQUAL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API bool env_eval_equal_tag (Env *env, bool macro, const Tag *a,
                                 const Tag *b, Tag *dest);
TYX_API bool env_eval_equal_list (Env *env, bool macro, const List *a,
                                  const List *b, List **dest);
TYX_API bool env_eval_equal_map (Env *env, bool macro, const Map *a,
                                 const Map *b, Map *dest);
TYX_API bool env_eval_equal_tuple (Env *env, bool macro, const Tuple *a,
                                   const Tuple *b, Tuple *dest);
TYX_API bool env_eval_equal_time (Env *env, bool macro, const Time *a,
                                  const Time *b, Time *dest);
TYX_API bool env_eval_equal_cow (Env *env, bool macro, Cow *a, Cow *b,
                                 Cow **dest);

/* The `=` operator: the pattern on the left, the value on the right,
 * matched on the current environment. */
TYX_API Tag * tag_equal (const Tag *a, const Tag *b, Tag *dest);

TYX_EXTERN_C_END

#endif
