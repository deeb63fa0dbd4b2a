/* tyx: the environment's cache of call resolutions: what a call name
 * resolves to among the operators and the module definitions. An
 * entry holds while every operator table keeps the stamp it had when
 * it was stored, and a module definition's while the facts database
 * keeps its stamp too. Internal C++ header, not
 * exported. */
#ifndef TYX_ENV_CALL_CACHE_H
#define TYX_ENV_CALL_CACHE_H

#include <cstdint>
#include "libtyx/base/types.h"
#include "libtyx/env/env.h"
#include "libtyx/facts/facts.h"
#include "libtyx/read/op_table_internal.h"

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

/* One resolution and every input it read, so that a hit needs no
 * resolution at all. */
constexpr Uw CALL_CACHE_ENTRIES = 512;
constexpr Uw CALL_CACHE_SEARCH_MAX = 4;

struct CallCacheEntry {
  const Sym *sym;
  const Sym *module;
  U8 arity;             /* 1, 2, or 0 for any other count */
  U8 search_count;
  const Sym *search[CALL_CACHE_SEARCH_MAX];
  const Sym *defmodule;
  const Facts *facts;
  U64 facts_stamp;
  const Ops *ops;
  U64 ops_stamp;
  CallRoute route;      /* the callable counted */
};

struct call_cache {
  CallCacheEntry entry[CALL_CACHE_ENTRIES];
};

/* Resolution reads the operator table only for one or two arguments. */
inline U8 call_cache_arity (Sw arity)
{
  return arity == 1 || arity == 2 ? static_cast<U8>(arity) : 0;
}

inline Uw call_cache_slot (const Ident *ident, U8 arity)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(ident->sym) >> 4;
  h ^= (reinterpret_cast<uintptr_t>(ident->module) >> 4) * 31;
  h ^= arity * 0x9e37u;
  return (h ^ (h >> 9)) & (CALL_CACHE_ENTRIES - 1);
}

/* The route of `ident` called with `arity` arguments under the
 * environment's present search modules, or NULL on a miss. The route
 * is the entry's, valid until the next store. Inline: every call
 * past the frames asks it. */
inline const CallRoute * env_call_cache_find (Env *env, const Ident *ident,
                                              Sw arity)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return nullptr;
  U8 a = call_cache_arity(arity);
  const CallCacheEntry *e = &cache->entry[call_cache_slot(ident, a)];
  if (e->sym != ident->sym || e->module != ident->module ||
      e->arity != a || ! e->route.callable || e->ops != env->ops ||
      e->ops_stamp != ops_stamp())
    return nullptr;
  // The operator table is read first: an operator's route depends on
  // nothing else.
  if (e->route.kind == CALL_ROUTE_OPERATOR)
    return &e->route;
  if (e->facts != env->facts || e->facts_stamp != env->facts->stamp ||
      e->defmodule != env->current_defmodule)
    return nullptr;
  if (! ident->module) {
    // A bare name resolves through the search modules: they are part
    // of the key, in order.
    U8 n = 0;
    for (const List *l = env->search_modules; l; n++) {
      if (n == e->search_count || l->tag.type != TAG_PSYM ||
          l->tag.data.psym != e->search[n])
        return nullptr;
      l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
    }
    if (n != e->search_count)
      return nullptr;
  }
  return &e->route;
}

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
