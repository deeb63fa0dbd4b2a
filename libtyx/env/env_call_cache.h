/* tyx: the environment's cache of call resolutions: what a call name
 * resolves to among the operators and the module definitions. An
 * entry holds while every operator table keeps the stamp it had when
 * it was stored, and a module definition's while the part of the
 * facts database that holds the definitions of its name keeps its
 * stamp too (env_definition_part). Internal C++ header, not
 * exported. */
#ifndef TYX_ENV_CALL_CACHE_H
#define TYX_ENV_CALL_CACHE_H

#include <cstddef>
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
 * resolution at all. The table is set-associative: a name called from
 * functions of several modules (a bare `str` under other search
 * modules) keeps one entry per search order instead of evicting the
 * other. */
constexpr Uw CALL_CACHE_WAYS = 4;
constexpr Uw CALL_CACHE_SETS = 256;
constexpr Uw CALL_CACHE_SEARCH_MAX = 4;

/* A function's clauses as the call path matches them on one
 * fixed-width argument, read once when its route is stored (the
 * entry's reference keeps the function and its clauses alive): each
 * pattern one fixed-width constant or one bare name, with the body's
 * value when it is a constant held in its cell. `count` is 0 for any
 * other function, which is then matched clause by clause. */
constexpr Uw CALL_PLAN_CLAUSES = 4;

struct CallPlanClause {
  const Tag *pattern;   /* the constant, or NULL for a name */
  const Tag *constant;  /* the body's value, or NULL */
  FnClause *clause;
};

struct CallPlan {
  U8 count;
  CallPlanClause clause[CALL_PLAN_CLAUSES];
};

/* A function whose every clause body is built of fixed-width
 * constants, the clause's own parameter, fixed-width operators and
 * calls of such functions on one quiet argument, compiled once per
 * state of the definitions into nodes with the routes resolved: a
 * call runs it without looking a name up, with its parameter in a
 * binding on the stack and no return target (nothing in such a body
 * can return). It holds while the definitions keep the state they
 * had when it was compiled (CallCache's fast_serial). */
enum FastKind : U8 { FAST_CONST, FAST_SLOT, FAST_OP, FAST_CALL };

struct FastFn;

struct FastNode {
  FastKind kind;
  U8 x, y;              /* operand nodes */
  bool plain;           /* an operator on two constants or parameters */
  const Tag *form;      /* the form as written, for the general route */
  Callable *callable;   /* OP and CALL: counted */
  const void *note;     /* OP: the direct native */
  FastFn *callee;       /* CALL: the callee's record, checked at use */
};

constexpr Uw FAST_NODES = 15;

struct FastBody {
  U8 count;             /* 0: the clause's body is a constant */
  U8 root;
  FastNode node[FAST_NODES];
};

enum FastState : U8 { FAST_COMPILING, FAST_READY, FAST_RETRY, FAST_NEVER };

struct FastFn {
  Callable *callable;   /* counted */
  U64 serial;
  FastState state;
  U8 tries;
  CallPlan plan;
  const Sym *slot[CALL_PLAN_CLAUSES];   /* a clause's parameter name */
  FastBody body[CALL_PLAN_CLAUSES];
};

/* What a compiled body's resolutions read: when any of it moves,
 * every compiled body is compiled again before use. */
struct FastKey {
  const Facts *facts;
  U64 facts_stamp;
  const Ops *ops;
  U64 ops_stamp;
  const Sym *defmodule;
  U64 names;            /* g_binding_names_moved */
};

constexpr Uw FAST_FNS = 16;

struct CallCacheEntry {
  U64 generation;       /* the store that wrote it: sites check it */
  const Sym *sym;
  const Sym *module;
  U8 arity;             /* 1, 2, or 0 for any other count */
  U8 search_count;
  U8 part;              /* env_definition_part of sym */
  const Sym *search[CALL_CACHE_SEARCH_MAX];
  const Sym *defmodule;
  const Facts *facts;
  U64 facts_stamp;      /* the stamp of that part of facts */
  const Ops *ops;
  U64 ops_stamp;
  CallRoute route;      /* the callable counted */
  CallPlan plan;        /* a function's clauses, read once */
};

/* The plan of the entry a route found by the cache belongs to. */
inline const CallPlan * call_route_plan (const CallRoute *route)
{
  return &reinterpret_cast<const CallCacheEntry *>
    (reinterpret_cast<const char *>(route) -
     offsetof(CallCacheEntry, route))->plan;
}

/* A call form's last hit: the entry that answered it, while no store
 * has rewritten that entry. A hit through it still checks the entry
 * against the call's key and the environment, as a search does; it
 * only spares finding the entry. */
constexpr Uw CALL_SITES = 1024;

struct CallSite {
  const void *form;
  CallCacheEntry *entry;
  U64 generation;
};

/* The ways of one set. */
struct CallCacheSet {
  CallCacheEntry way[CALL_CACHE_WAYS];
};

struct call_cache {
  /* Each set made at its first store: a program's few dozen sets then
   * lie together instead of one to a page of a table of them all. */
  CallCacheSet *set[CALL_CACHE_SETS];
  U8 next_victim[CALL_CACHE_SETS];
  U64 stores;
  CallSite site[CALL_SITES];
  /* Compiled functions, by callable; never freed while one runs
   * (`fast_running`), and only replaced when none does. */
  FastFn *fast[FAST_FNS];
  FastKey fast_key;
  U64 fast_serial;
  Uw fast_running;
};

/* Resolution reads the operator table only for one or two arguments. */
inline U8 call_cache_arity (Sw arity)
{
  return arity == 1 || arity == 2 ? static_cast<U8>(arity) : 0;
}

/* The first search module: a bare name's resolution depends on it, so
 * the set is chosen by it too. */
inline const Sym * call_cache_first_search (const Env *env,
                                            const Ident *ident)
{
  const List *l = env->search_modules;
  if (ident->module || ! l || l->tag.type != TAG_PSYM)
    return nullptr;
  return l->tag.data.psym;
}

inline Uw call_cache_set (const Ident *ident, U8 arity,
                          const Sym *first_search)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(ident->sym) >> 4;
  h ^= (reinterpret_cast<uintptr_t>(ident->module) >> 4) * 31;
  h ^= (reinterpret_cast<uintptr_t>(first_search) >> 4) * 0x2545u;
  h ^= arity * 0x9e37u;
  return (h ^ (h >> 9) ^ (h >> 17)) & (CALL_CACHE_SETS - 1);
}

/* Whether entry e answers `ident` with `a` arguments in env now. */
inline bool call_cache_hit (const Env *env, const CallCacheEntry *e,
                            const Ident *ident, U8 a)
{
  if (e->sym != ident->sym || e->module != ident->module ||
      e->arity != a || ! e->route.callable || e->ops != env->ops ||
      e->ops_stamp != ops_stamp())
    return false;
  // The operator table is read first: an operator's route depends on
  // nothing else.
  if (e->route.kind == CALL_ROUTE_OPERATOR)
    return true;
  if (e->facts != env->facts ||
      e->facts_stamp != env->facts->part_stamp[e->part] ||
      e->defmodule != env->current_defmodule)
    return false;
  if (! ident->module) {
    // A bare name resolves through the search modules: they are part
    // of the key, in order.
    U8 n = 0;
    for (const List *l = env->search_modules; l; n++) {
      if (n == e->search_count || l->tag.type != TAG_PSYM ||
          l->tag.data.psym != e->search[n])
        return false;
      l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
    }
    if (n != e->search_count)
      return false;
  }
  return true;
}

/* The route of `ident` called with `arity` arguments under the
 * environment's present search modules, or NULL on a miss; `form` is
 * the call form's address, the same for every run of that form, which
 * keys its last hit. The route is the entry's, valid until the next
 * store. Always inline: every call past the frames asks it. */
__attribute__((always_inline))
inline const CallRoute * env_call_cache_find (Env *env, const void *form,
                                              const Ident *ident, Sw arity)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return nullptr;
  U8 a = call_cache_arity(arity);
  CallSite &site =
    cache->site[(reinterpret_cast<uintptr_t>(form) >> 4) & (CALL_SITES - 1)];
  if (site.form == form && site.entry->generation == site.generation &&
      call_cache_hit(env, site.entry, ident, a))
    return &site.entry->route;
  CallCacheSet *stored =
    cache->set[call_cache_set(ident, a, call_cache_first_search(env, ident))];
  if (! stored)
    return nullptr;
  CallCacheEntry *set = stored->way;
  for (Uw i = 0; i < CALL_CACHE_WAYS; i++)
    if (call_cache_hit(env, &set[i], ident, a)) {
      site = CallSite{form, &set[i], set[i].generation};
      return &set[i].route;
    }
  return nullptr;
}

/* The route of a call form from its last hit alone, checked as
 * env_call_cache_find checks it; NULL when the form has no last hit
 * or it no longer answers. `a` is call_cache_arity of the form's
 * argument count. For the evaluator's hottest path: no set is
 * searched. */
inline const CallRoute * env_call_site_find (Env *env, const void *form,
                                             const Ident *ident, U8 a)
{
  CallCache *cache = env->call_cache;
  if (! cache)
    return nullptr;
  const CallSite &site =
    cache->site[(reinterpret_cast<uintptr_t>(form) >> 4) & (CALL_SITES - 1)];
  if (site.form != form || site.entry->generation != site.generation ||
      ! call_cache_hit(env, site.entry, ident, a))
    return nullptr;
  return &site.entry->route;
}

/* Stores a route that resolution just found; the entry takes its own
 * reference to the callable. Silently stores nothing when the inputs
 * do not fit an entry. */
void env_call_cache_store (Env *env, const Ident *ident, Sw arity,
                           const CallRoute *route);

/* A function's plan as a cache entry holds it. */
void call_plan_fill (CallPlan *plan, const Callable *callable);

/* Releases what a compiled function holds, leaving it zeroed. */
void env_call_fast_release (FastFn *f);

/* Releases every entry and the cache itself. */
void env_call_cache_clean (Env *env);

/* env_call_get, telling whether the definition is a special
 * operator: the mark a cached route must re-apply. */
bool env_call_get_special (Env *env, Call *call, bool *marked);

#endif
