/* tyx: the environment's cache of call resolutions: what a call name
 * resolves to among the operators and the module definitions. An
 * entry holds while the facts database and every operator table keep
 * the stamps they had when it was stored. Internal C++ header, not
 * exported. */
#ifndef TYX_ENV_CALL_CACHE_H
#define TYX_ENV_CALL_CACHE_H

#include "libtyx/base/types.h"

/* Where a call name resolved, past the frames. */
enum CallRouteKind : U8 {
  CALL_ROUTE_NONE,      /* a frame binding, or not cacheable */
  CALL_ROUTE_OPERATOR,  /* the operator table */
  CALL_ROUTE_MODULE     /* a module definition */
};

/* A resolution and the marks it put on its callable: an operator's
 * special flag, or a definition's name and special-operator mark. A
 * hit re-applies them, as a fresh resolution would. */
struct CallRoute {
  CallRouteKind kind;
  bool special;
  Ident name;
  Callable *callable;   /* borrowed: alive while the entry is */
  const void *note;     /* the evaluator's word on how to call it */
};

/* The route of `ident` called with `arity` arguments under the
 * environment's present search modules, or NULL on a miss. The route
 * is the entry's, valid until the next store. */
const CallRoute * env_call_cache_find (Env *env, const Ident *ident,
                                       Sw arity);

/* Stores a route that resolution just found; the entry takes its own
 * reference to the callable. Silently stores nothing when the inputs
 * do not fit an entry. */
void env_call_cache_store (Env *env, const Ident *ident, Sw arity,
                           const CallRoute *route);

/* Releases every entry and the cache itself. */
void env_call_cache_clean (Env *env);

/* env_call_get, telling whether the definition is a special
 * operator: the mark a cached route must re-apply. */
bool env_call_get_special (Env *env, Call *call, bool *marked);

#endif
