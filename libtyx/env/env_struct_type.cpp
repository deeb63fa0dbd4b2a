// Struct types found through an environment's facts: the fact
// (module, :struct_type, type) holds a module's type, and the fact
// (module, :defstruct, members) a member list to build one from.
// Look-ups of :struct_type are remembered per environment
// (env_struct_type.h): member access asks them on every use.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/arith/compare.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/env/env_struct_type.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

namespace {

enum class Query { FOUND, NONE, NOT_RUN, CURSOR_FAILED };

// The first fact (module, predicate, anything). An environment without
// a facts database has no facts.
Query first_fact (Env *env, const Sym *module, const Sym *predicate,
                  Fact **dest)
{
  *dest = nullptr;
  if (! env->facts)
    return Query::NONE;
  Tag subject = {};
  subject.type = TAG_PSYM;
  subject.data.psym = module;
  Tag pred = {};
  pred.type = TAG_PSYM;
  pred.data.psym = predicate;
  // Right after a restore the facts answer without their index.
  if (facts_bulk_first(env->facts, &subject, &pred, dest))
    return *dest ? Query::FOUND : Query::NONE;
  Fact start = {&subject, &pred, &g_tag_first, 0};
  Fact end = {&subject, &pred, &g_tag_last, UINT64_MAX};
  FactsCursor cursor;
  if (! facts_cursor_init(env->facts, &cursor, env->facts->index_spo,
                          &start, &end))
    return Query::NOT_RUN;
  bool ok = facts_cursor_next(&cursor, dest);
  facts_cursor_clean(&cursor);
  if (! ok)
    return Query::CURSOR_FAILED;
  return *dest ? Query::FOUND : Query::NONE;
}

void report_sym (const char *before, const Sym *sym, const char *after)
{
  err_write_1(before);
  err_write_sym(sym);
  err_puts(after);
}

Uw cache_slot (const Sym *module)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(module) >> 4;
  return (h ^ (h >> 6) ^ (h >> 12)) & (STRUCT_TYPE_CACHE_ENTRIES - 1);
}

// The stamp of the part of the database holding the module's struct
// type facts.
U64 struct_type_stamp (const Env *env, const Sym *module)
{
  return env->facts->part_stamp[env_definition_part(module)];
}

// The remembered answer for the module while the facts that gave it
// are as they were, or NULL.
const StructTypeCacheEntry * cached (const Env *env, const Sym *module)
{
  const StructTypeCache *cache = env->struct_type_cache;
  if (! cache || ! env->facts)
    return nullptr;
  const StructTypeCacheEntry *e = &cache->entry[cache_slot(module)];
  if (e->module != module || e->stamp != struct_type_stamp(env, module))
    return nullptr;
  return e;
}

// Remembers what a query of the present state found: `fact` is the
// first (module, :struct_type, _) fact, or NULL. Nothing is remembered
// when the cache cannot be made.
void remember (Env *env, const Sym *module, const Fact *fact)
{
  if (! env->facts || ! env->facts->stamp)
    return;
  if (! env->struct_type_cache) {
    env->struct_type_cache =
      static_cast<StructTypeCache *>(alloc(sizeof(StructTypeCache)));
    if (! env->struct_type_cache)
      return;
  }
  StructTypeCacheEntry *e =
    &env->struct_type_cache->entry[cache_slot(module)];
  e->module = module;
  e->stamp = struct_type_stamp(env, module);
  e->found = fact != nullptr;
  e->st = fact && fact->object->type == TAG_PSTRUCT_TYPE ?
    fact->object->data.pstruct_type : nullptr;
}

} // namespace

void env_struct_type_cache_clean (Env *env)
{
  free(env->struct_type_cache);
  env->struct_type_cache = nullptr;
}

StructType ** env_pstruct_type_find (Env *env, const Sym *module,
                                     StructType **dest)
{
  // Fast path: a remembered answer, unless it is the error of an
  // object that is no struct type, which the query reports again.
  const StructTypeCacheEntry *e = cached(env, module);
  if (e && (e->st || ! e->found)) {
    *dest = e->st;
    return dest;
  }
  Fact *fact;
  Query query = first_fact(env, module, &g_sym_struct_type, &fact);
  if (query == Query::FOUND || query == Query::NONE)
    remember(env, module, fact);
  switch (query) {
  case Query::NOT_RUN:
    report_sym("env_pstruct_type_find: facts_with_tags(", module,
               ", :struct_type, ?)");
    return nullptr;
  case Query::CURSOR_FAILED:
    err_puts("env_pstruct_type_find: facts_with_cursor_next");
    return nullptr;
  case Query::NONE:
    *dest = nullptr;
    return dest;
  case Query::FOUND:
    break;
  }
  if (fact->object->type != TAG_PSTRUCT_TYPE) {
    err_write_1("env_pstruct_type_find: module ");
    err_write_sym(module);
    err_write_1(" :struct_type is actually a ");
    err_write_tag_type_name(fact->object->type);
    err_puts("");
    return nullptr;
  }
  *dest = fact->object->data.pstruct_type;
  return dest;
}

bool * env_struct_type_exists (Env *env, const Sym *module, bool *dest)
{
  if (const StructTypeCacheEntry *e = cached(env, module)) {
    *dest = e->found;
    return dest;
  }
  Fact *fact;
  switch (first_fact(env, module, &g_sym_struct_type, &fact)) {
  case Query::FOUND: *dest = true;  break;
  case Query::NONE:  *dest = false; break;
  default:           return nullptr;
  }
  remember(env, module, fact);
  return dest;
}


StructType * struct_type_init_from_env (StructType *st, const Sym *module,
                                        Env *env)
{
  List *spec = nullptr;
  if (! env_struct_type_get_spec(env, module, &spec))
    return nullptr;
  StructType *r = struct_type_init(st, module, spec);
  list_delete_all(spec);
  return r;
}
