/* tyx: lookups of identifiers among the frames and the definitions of
 * modules, and completion of a call with the callable its module
 * defines for it. */
#ifndef TYX_ENV_IDENT_H
#define TYX_ENV_IDENT_H

#include "libtyx/base/types.h"
#include "libtyx/env/env.h"
#include "libtyx/facts/facts.h"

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

/* A module definition's stored value, remembered against the stamp
 * of the facts database it was found in: any addition or removal
 * moves the stamp, so a hit is exactly what a fresh look-up would
 * give. Failures are not remembered. */
typedef struct ident_address_cache {
  U64        stamp;
  Tag       *value;
} IdentAddressCache;

/* env_ident_get_address, answered from `cache` while the database
 * keeps its stamp. A cache serves one identifier on one thread. */
static inline Tag * env_ident_get_address_cached (Env *env,
                                                  const Ident *ident,
                                                  IdentAddressCache *cache)
{
  U64 stamp = env->facts->stamp;
  if (stamp && cache->stamp == stamp)
    return cache->value;
  cache->value = env_ident_get_address(env, ident);
  cache->stamp = cache->value ? stamp : 0;
  return cache->value;
}

/* The same on the thread's current environment. */
TYX_API Tag *     ident_get (const Ident *ident, Tag *dest);
TYX_API bool *    ident_is_special_operator (const Ident *ident, bool *dest);
TYX_API U8        special_operator_arity (const Ident *ident);
TYX_API bool      tag_ident_is_bound (const Tag *tag);
TYX_API bool      call_get (Call *call);

TYX_EXTERN_C_END

#endif
