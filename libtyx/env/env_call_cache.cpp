// The environment's cache of call resolutions: one direct-mapped table
// of routes, each checked against every input resolution reads.
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/facts/facts.h"
#include "libtyx/read/op_table_internal.h"

void env_call_cache_store (Env *env, const Ident *ident, Sw arity,
                           const CallRoute *route)
{
  if (route->kind == CALL_ROUTE_NONE || ! route->callable ||
      ! env->facts)
    return;
  CallCacheEntry tmp = {};
  if (! ident->module)
    for (const List *l = env->search_modules; l; l = list_next(l)) {
      if (tmp.search_count == CALL_CACHE_SEARCH_MAX ||
          l->tag.type != TAG_PSYM)
        return;
      tmp.search[tmp.search_count++] = l->tag.data.psym;
    }
  if (! env->call_cache) {
    env->call_cache = static_cast<CallCache *>(alloc(sizeof(CallCache)));
    if (! env->call_cache)
      return;
  }
  tmp.sym = ident->sym;
  tmp.module = ident->module;
  tmp.arity = call_cache_arity(arity);
  tmp.defmodule = env->current_defmodule;
  tmp.facts = env->facts;
  tmp.facts_stamp = env->facts->stamp;
  tmp.ops = env->ops;
  tmp.ops_stamp = ops_stamp();
  tmp.route = *route;
  tmp.route.callable = callable_new_ref(route->callable);
  CallCacheEntry *e =
    &env->call_cache->entry[call_cache_slot(ident, tmp.arity)];
  Callable *old = e->route.callable;
  *e = tmp;
  callable_delete(old);
}

void env_call_cache_clean (Env *env)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return;
  env->call_cache = nullptr;
  for (CallCacheEntry &e : cache->entry)
    callable_delete(e.route.callable);
  free(cache);
}
