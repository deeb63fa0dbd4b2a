/* tyx: the control forms whose operands are not all evaluated before
 * the call: they receive the forms and evaluate them here. Each writes
 * its result into `dest` and returns it, or NULL after the reason has
 * been reported. */
#ifndef TYX_ENV_SPECIAL_H
#define TYX_ENV_SPECIAL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag *   env_and (Env *env, const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag *   env_or (Env *env, const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag *   env_if_then_else (Env *env, const Tag *cond,
                                  const Tag *then, const Tag *else_,
                                  Tag *dest);
TYX_API Tag *   env_match (Env *env, const Tag *value, const Map *clauses,
                           Tag *dest);
TYX_API Tag *   env_let (Env *env, const Tag *bindings, const Tag *body,
                         Tag *dest);
TYX_API Tag *   env_while (Env *env, const Tag *cond, const Tag *body,
                           Tag *dest);
TYX_API Tag *   env_unwind_protect (Env *env, const Tag *protected_,
                                    const Tag *cleanup, Tag *dest);
/* A deep copy of the stack trace, owned by the caller. */
TYX_API List ** env_stacktrace (Env *env, List **dest);

TYX_EXTERN_C_END

#endif
