// The environment's cache of call resolutions: one direct-mapped table
// of routes, each checked against every input resolution reads.
#include <cstdint>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/facts/facts.h"
#include "libtyx/read/op_table_internal.h"

namespace {

constexpr Uw ENTRIES = 512;
constexpr Uw SEARCH_MAX = 4;

// Resolution reads the operator table only for one or two arguments.
U8 arity_class (Sw arity)
{
  return arity == 1 || arity == 2 ? static_cast<U8>(arity) : 0;
}

struct Entry {
  const Sym *sym;
  const Sym *module;
  U8 arity;
  U8 search_count;
  const Sym *search[SEARCH_MAX];
  const Sym *defmodule;
  const Facts *facts;
  U64 facts_stamp;
  const Ops *ops;
  U64 ops_stamp;
  CallRoute route;      // the callable counted
};

Uw slot (const Ident *ident, U8 arity)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(ident->sym) >> 4;
  h ^= (reinterpret_cast<uintptr_t>(ident->module) >> 4) * 31;
  h ^= arity * 0x9e37u;
  return (h ^ (h >> 9)) & (ENTRIES - 1);
}

// A bare name resolves through the search modules: they are part of
// the key, in order.
bool search_matches (const Env *env, const Entry *e)
{
  U8 n = 0;
  for (const List *l = env->search_modules; l;
       l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr, n++)
    if (n == e->search_count || l->tag.type != TAG_PSYM ||
        l->tag.data.psym != e->search[n])
      return false;
  return n == e->search_count;
}

} // namespace

struct call_cache {
  Entry entry[ENTRIES];
};

const CallRoute * env_call_cache_find (Env *env, const Ident *ident,
                                       Sw arity)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return nullptr;
  U8 a = arity_class(arity);
  const Entry *e = &cache->entry[slot(ident, a)];
  if (e->sym != ident->sym || e->module != ident->module ||
      e->arity != a || ! e->route.callable || e->facts != env->facts ||
      e->facts_stamp != env->facts->stamp || e->ops != env->ops ||
      e->ops_stamp != ops_stamp() ||
      e->defmodule != env->current_defmodule ||
      (! ident->module && ! search_matches(env, e)))
    return nullptr;
  return &e->route;
}

void env_call_cache_store (Env *env, const Ident *ident, Sw arity,
                           const CallRoute *route)
{
  if (route->kind == CALL_ROUTE_NONE || ! route->callable ||
      ! env->facts)
    return;
  Entry tmp = {};
  if (! ident->module)
    for (const List *l = env->search_modules; l; l = list_next(l)) {
      if (tmp.search_count == SEARCH_MAX || l->tag.type != TAG_PSYM)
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
  tmp.arity = arity_class(arity);
  tmp.defmodule = env->current_defmodule;
  tmp.facts = env->facts;
  tmp.facts_stamp = env->facts->stamp;
  tmp.ops = env->ops;
  tmp.ops_stamp = ops_stamp();
  tmp.route = *route;
  tmp.route.callable = callable_new_ref(route->callable);
  Entry *e = &env->call_cache->entry[slot(ident, tmp.arity)];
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
  for (Entry &e : cache->entry)
    callable_delete(e.route.callable);
  free(cache);
}
