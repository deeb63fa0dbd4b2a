// The environment's cache of call resolutions: a set-associative table
// of routes, each checked against every input resolution reads.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/fn.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/facts/facts.h"
#include "libtyx/read/op_table_internal.h"

namespace {

// The value of a body that is one constant held in a word of its cell,
// which evaluating copies and nothing else; NULL for any other body.
const Tag * constant_body (const Block *body)
{
  if (body->count != 1)
    return nullptr;
  switch (body->tag->type) {
  case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER: case TAG_F32:
  case TAG_F64: case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16:
  case TAG_S8: case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64:
  case TAG_UW: case TAG_PSYM:
    return body->tag;
  default:
    return nullptr;
  }
}

} // namespace

// The plan of a language function whose every clause takes one
// pattern, a fixed-width constant or a bare name; left empty for any
// other callable.
void call_plan_fill (CallPlan *plan, const Callable *callable)
{
  plan->count = 0;
  if (callable->type != CALLABLE_FN)
    return;
  U8 n = 0;
  for (FnClause *c = callable->data.fn.clauses; c; c = c->next) {
    const List *p = c->pattern;
    if (n == CALL_PLAN_CLAUSES || ! p || p->next.type != TAG_PLIST ||
        p->next.data.plist)
      return;
    if (p->tag.type == TAG_IDENT) {
      if (p->tag.data.ident.module)
        return;
      plan->clause[n].pattern = nullptr;
    }
    else if (tag_arith::is_fixed(p->tag.type))
      plan->clause[n].pattern = &p->tag;
    else
      return;
    plan->clause[n].constant = constant_body(&c->body);
    plan->clause[n].clause = c;
    n++;
  }
  plan->count = n;
}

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
  tmp.part = static_cast<U8>(env_definition_part(ident->sym));
  tmp.facts_stamp = env->facts->part_stamp[tmp.part];
  tmp.ops = env->ops;
  tmp.ops_stamp = ops_stamp();
  tmp.route = *route;
  tmp.route.callable = callable_new_ref(route->callable);
  call_plan_fill(&tmp.plan, tmp.route.callable);
  CallCache *cache = env->call_cache;
  Uw set = call_cache_set(ident, tmp.arity,
                          call_cache_first_search(env, ident));
  CallCacheSet *ways = cache->set[set];
  if (! ways) {
    if (! (ways = static_cast<CallCacheSet *>(alloc(sizeof(CallCacheSet))))) {
      callable_delete(tmp.route.callable);
      return;
    }
    cache->set[set] = ways;
  }
  // The way holding the same key is replaced (its inputs changed);
  // else a free way; else the ways are evicted in turn.
  CallCacheEntry *e = nullptr;
  for (CallCacheEntry &way : ways->way)
    if (! way.route.callable ||
        (way.sym == tmp.sym && way.module == tmp.module &&
         way.arity == tmp.arity && way.search_count == tmp.search_count &&
         std::equal(way.search, way.search + way.search_count, tmp.search))) {
      e = &way;
      break;
    }
  if (! e) {
    e = &ways->way[cache->next_victim[set]];
    cache->next_victim[set] = static_cast<U8>
      ((cache->next_victim[set] + 1) % CALL_CACHE_WAYS);
  }
  Callable *old = e->route.callable;
  tmp.generation = ++cache->stores;
  *e = tmp;
  callable_delete(old);
}

void env_call_fast_release (FastFn *f)
{
  for (FastBody &b : f->body)
    for (U8 i = 0; i < b.count; i++)
      callable_delete(b.node[i].callable);
  callable_delete(f->callable);
  memset(f, 0, sizeof(FastFn));
}

void env_call_cache_clean (Env *env)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return;
  env->call_cache = nullptr;
  for (CallCacheSet *ways : cache->set)
    if (ways) {
      for (CallCacheEntry &e : ways->way)
        callable_delete(e.route.callable);
      free(ways);
    }
  for (FastFn *f : cache->fast)
    if (f) {
      env_call_fast_release(f);
      free(f);
    }
  free(cache);
}
