/* tyx: lookups of identifiers among the frames and the definitions of
 * modules, and completion of a call with the callable its module
 * defines for it. */
#ifndef TYX_ENV_IDENT_H
#define TYX_ENV_IDENT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag *     env_ident_get (Env *env, const Ident *ident, Tag *dest);
TYX_API Tag *     env_ident_get_address (Env *env, const Ident *ident);
TYX_API Pointer * env_address_of (Env *env, const Ident *ident,
                                  Pointer *dest);
TYX_API bool      env_tag_ident_is_bound (Env *env, const Tag *tag);
TYX_API bool *    env_ident_is_special_operator (Env *env,
                                                 const Ident *ident,
                                                 bool *dest);
TYX_API S8        env_special_operator_arity (Env *env, const Ident *ident);
TYX_API bool      env_call_get (Env *env, Call *call);

/* The same on the thread's current environment. */
TYX_API Tag *     ident_get (const Ident *ident, Tag *dest);
TYX_API bool *    ident_is_special_operator (const Ident *ident, bool *dest);
TYX_API U8        special_operator_arity (const Ident *ident);
TYX_API bool      tag_ident_is_bound (const Tag *tag);
TYX_API bool      call_get (Call *call);

TYX_EXTERN_C_END

#endif
