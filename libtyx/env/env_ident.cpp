// Lookups of identifiers among the frames and the definitions of
// modules, and completion of a call with the callable its module
// defines for it.
#include <cstdlib>
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/env_module.h"
#include "libtyx/facts/facts.h"
#include "libtyx/env/frame.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// The reader asks of every name it reads whether it names a special
// operator, and of each one that does its arity: a search of the
// modules and two queries of the database. The answers are remembered
// against everything such a search reads: the database, the search
// modules and the module being defined, whose change empties the
// cache, and the part of the database that holds the definitions of
// the name (env_definition_part), whose stamp each entry keeps: a
// definition of another name leaves the entry valid, and a hit is what
// a fresh search would find. One cache a thread, plain data.
constexpr Uw SPECIAL_CACHE_SIZE = 32;
constexpr Uw SPECIAL_SEARCH_MAX = 8;

struct SpecialEntry {
  const Sym *module;
  const Sym *sym;
  U64 part_stamp;
  bool special;
  S8 arity;  // -1 until asked for
};

struct SpecialCache {
  const Env *env;
  const Facts *facts;
  const Sym *defmodule;
  Uw search_count;
  const Sym *search[SPECIAL_SEARCH_MAX];
  SpecialEntry entry[SPECIAL_CACHE_SIZE];
};

thread_local SpecialCache g_special_cache;

// The stamp of the part of the database holding the definitions of
// the identifier's symbol.
U64 definition_stamp (const Env *env, const Ident *ident)
{
  return env->facts->part_stamp[env_definition_part(ident->sym)];
}

// The entry that holds or would hold the answers for an identifier,
// after emptying the cache if what it was filled against changed; null
// when the search modules are more than the cache records.
SpecialEntry * special_entry (Env *env, const Ident *ident)
{
  SpecialCache &c = g_special_cache;
  if (! env->facts->stamp)
    return nullptr;
  bool same = c.env == env && c.facts == env->facts &&
    c.defmodule == env->current_defmodule;
  const Sym *search[SPECIAL_SEARCH_MAX];
  Uw n = 0;
  const List *l = env->search_modules;
  for (; l && n < SPECIAL_SEARCH_MAX; l = list_next(l), n++) {
    if (l->tag.type != TAG_PSYM)
      return nullptr;
    search[n] = l->tag.data.psym;
    if (n >= c.search_count || c.search[n] != search[n])
      same = false;
  }
  if (l)
    return nullptr;
  if (! same || n != c.search_count) {
    c.env = env;
    c.facts = env->facts;
    c.defmodule = env->current_defmodule;
    c.search_count = n;
    for (Uw i = 0; i < n; i++)
      c.search[i] = search[i];
    for (SpecialEntry &e : c.entry)
      e = SpecialEntry{};
  }
  Uw h = (reinterpret_cast<uintptr_t>(ident->sym) >> 4) ^
    (reinterpret_cast<uintptr_t>(ident->module) >> 3);
  return &c.entry[h % SPECIAL_CACHE_SIZE];
}

bool special_hit (const Env *env, const SpecialEntry *e, const Ident *ident)
{
  return e && e->sym && e->sym == ident->sym && e->module == ident->module &&
    e->part_stamp == definition_stamp(env, ident);
}

// An identifier written without a module takes the first search
// module that defines its symbol.
bool complete_search (Env *env, const Ident *ident, Ident *dest,
                      const char *function)
{
  if (ident->module) {
    *dest = *ident;
    return true;
  }
  const Sym *module = nullptr;
  if (! env_sym_search_modules(env, ident->sym, &module))
    return false;
  if (! module) {
    err_write_1(function);
    err_write_1(": symbol not found: ");
    err_write_str(ident->sym);
    err_puts("");
    return false;
  }
  dest->module = module;
  dest->sym = ident->sym;
  return true;
}

// Marks a callable found under a special-operator definition.
bool mark_special (Callable *callable, const char *void_report)
{
  if (callable->type == CALLABLE_VOID) {
    err_puts(void_report);
    return false;
  }
  return callable_set_special(callable, true) != nullptr;
}

// A module-qualified definition read as a value, remembered against
// the database and the stamp of the part holding the definitions of
// its name: any addition or removal of such a definition moves it, so
// a hit is exactly what the three queries of a fresh look-up would
// give. Failures are not remembered.
struct IdentValueMemo {
  const Facts *facts;
  U64 stamp;
  const Sym *module;
  const Sym *sym;
  const Tag *value;
  bool special;
};

constexpr Uw IDENT_VALUE_MEMOS = 64;
thread_local IdentValueMemo g_ident_values[IDENT_VALUE_MEMOS];

IdentValueMemo & ident_value_memo (const Ident *ident)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(ident->sym) >> 4;
  h ^= (reinterpret_cast<uintptr_t>(ident->module) >> 4) * 31;
  return g_ident_values[(h ^ (h >> 7)) & (IDENT_VALUE_MEMOS - 1)];
}

// The value and its special mark into dest; false after a report.
Tag * ident_value_copy (const Tag *value, bool special, Tag *dest)
{
  Tag tmp;
  if (! tag_init_copy(&tmp, value))
    return nullptr;
  if (special && tmp.type == TAG_PCALLABLE &&
      ! mark_special(tmp.data.pcallable, "env_ident_get: CALLABLE_VOID")) {
    tag_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

} // namespace

Tag * env_ident_get (Env *env, const Ident *ident, Tag *dest)
{
  IdentValueMemo *memo = nullptr;
  if (ident->module && env->facts) {
    memo = &ident_value_memo(ident);
    if (memo->facts == env->facts &&
        memo->stamp == definition_stamp(env, ident) &&
        memo->stamp && memo->module == ident->module &&
        memo->sym == ident->sym)
      return ident_value_copy(memo->value, memo->special, dest);
  }
  Ident id;
  if (! complete_search(env, ident, &id, "env_ident_get"))
    return nullptr;
  Tag module = tag_sym(id.module);
  Tag name = tag_ident(id.module, id.sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  bool has = false;
  if (! env_facts_has(env->facts, &module, &p_symbol, &name, &has) || ! has)
    return nullptr;
  Tag p_value = tag_sym(&g_sym_symbol_value);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &name, &p_value, &fact) || ! fact)
    return nullptr;
  Tag p_is_a = tag_sym(&g_sym_is_a);
  Tag special = tag_sym(&g_sym_special_operator);
  bool is_special = false;
  if (! env_facts_has(env->facts, &name, &p_is_a, &special, &is_special))
    return nullptr;
  if (! ident_value_copy(fact->object, is_special, dest))
    return nullptr;
  if (memo)
    *memo = IdentValueMemo{env->facts, definition_stamp(env, ident),
                           ident->module, ident->sym, fact->object,
                           is_special};
  return dest;
}

Tag * env_ident_get_address (Env *env, const Ident *ident)
{
  Ident id;
  if (! complete_search(env, ident, &id, "env_ident_get_address"))
    return nullptr;
  Tag module = tag_sym(id.module);
  Tag name = tag_ident(id.module, id.sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  bool has = false;
  if (! env_facts_has(env->facts, &module, &p_symbol, &name, &has) || ! has)
    return nullptr;
  Tag p_value = tag_sym(&g_sym_symbol_value);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &name, &p_value, &fact) || ! fact)
    return nullptr;
  return fact->object;
}

Pointer * env_address_of (Env *env, const Ident *ident, Pointer *dest)
{
  Tag *value = nullptr;
  if (! ident->module)
    value = const_cast<Tag *>(env_frames_get(env, ident->sym));
  if (! value)
    value = env_ident_get_address(env, ident);
  if (! value) {
    err_write_1("env_address_of: undeclared ident ");
    err_inspect_ident(ident);
    err_puts("");
    return nullptr;
  }
  const Sym *type = nullptr;
  if (! tag_type(value, &type)) {
    err_puts("env_address_of: invalid tag type");
    return nullptr;
  }
  const Sym *pointer_type = sym_target_to_pointer_type(type);
  if (! pointer_type) {
    err_puts("env_address_of: sym_target_to_pointer_type");
    return nullptr;
  }
  void *address = nullptr;
  if (! tag_to_pointer(value, type, &address)) {
    err_puts("env_address_of: tag_to_pointer");
    return nullptr;
  }
  dest->ptr = address;
  dest->pointer_type = pointer_type;
  dest->target_type = type;
  return dest;
}

bool env_tag_ident_is_bound (Env *env, const Tag *tag)
{
  if (tag->type != TAG_IDENT)
    return false;
  if (env_frames_get(env, tag->data.ident.sym))
    return true;
  const Ident *ident = &tag->data.ident;
  // A symbol no search module defines is simply unbound: no report.
  if (! ident->module) {
    const Sym *module = nullptr;
    if (! env_sym_search_modules(env, ident->sym, &module) || ! module)
      return false;
  }
  Tag value;
  if (! env_ident_get(env, ident, &value))
    return false;
  tag_clean(&value);
  return true;
}

bool * env_ident_is_special_operator (Env *env, const Ident *ident,
                                      bool *dest)
{
  // An environment without a database, or a bare name without a
  // module search list, defines nothing.
  if (! env || ! env->facts ||
      (! ident->module && ! env->search_modules)) {
    *dest = false;
    return dest;
  }
  SpecialEntry *e = special_entry(env, ident);
  if (special_hit(env, e, ident)) {
    *dest = e->special;
    return dest;
  }
  Ident id;
  if (! env_ident_resolve_module(env, ident, &id)) {
    err_puts("env_ident_is_special_operator: env_ident_resolve_module");
    return nullptr;
  }
  Tag name = tag_ident(id.module, id.sym);
  Tag p_is_a = tag_sym(&g_sym_is_a);
  Tag special = tag_sym(&g_sym_special_operator);
  if (! env_facts_has(env->facts, &name, &p_is_a, &special, dest)) {
    err_puts("env_ident_is_special_operator: facts_find_fact_by_tag");
    return nullptr;
  }
  if (e)
    *e = SpecialEntry{ident->module, ident->sym,
                      definition_stamp(env, ident), *dest, -1};
  return dest;
}

S8 env_special_operator_arity (Env *env, const Ident *ident)
{
  if (! env || ! env->facts)
    return -1;
  SpecialEntry *e = special_entry(env, ident);
  bool hit = special_hit(env, e, ident);
  if (hit && e->arity >= 0)
    return e->arity;
  Ident id;
  if (! env_ident_resolve_module(env, ident, &id))
    return -1;
  Tag name = tag_ident(id.module, id.sym);
  Tag p_arity = tag_sym(&g_sym_arity);
  Fact *fact = nullptr;
  if (! env_facts_first(env->facts, &name, &p_arity, &fact))
    return -1;
  if (! fact) {
    err_write_1("env_special_operator_arity: arity not found for special"
                " operator ");
    err_inspect_ident(ident);
    err_puts("");
    return -1;
  }
  if (fact->object->type != TAG_U8 || fact->object->data.u8 > 127) {
    err_write_1("env_special_operator_arity: invalid arity for special"
                " operator ");
    err_inspect_ident(ident);
    err_puts("");
    return -1;
  }
  if (hit)
    e->arity = static_cast<S8>(fact->object->data.u8);
  return static_cast<S8>(fact->object->data.u8);
}

bool env_call_get (Env *env, Call *call)
{
  bool special = false;
  return env_call_get_special(env, call, &special);
}

bool env_call_get_special (Env *env, Call *call, bool *marked)
{
  const Ident *id = &call->ident;
  Tag module = tag_sym(id->module);
  Tag name = tag_ident(id->module, id->sym);
  Tag p_symbol = tag_sym(&g_sym_symbol);
  Tag p_op = tag_sym(&g_sym_op);
  bool has = false;
  if (! env_facts_has(env->facts, &module, &p_symbol, &name, &has)) {
    err_puts("env_call_get: facts_find_fact_by_tags 1");
    return false;
  }
  // The value memo of env_ident_get holds names defined by a :symbol
  // fact: it answers for them, and learns them, here too.
  IdentValueMemo *memo = has && id->module ? &ident_value_memo(id) : nullptr;
  if (! has && ! env_facts_has(env->facts, &module, &p_op, &name, &has)) {
    err_puts("env_call_get: facts_find_fact_by_tags 2");
    return false;
  }
  if (! has) {
    err_write_1("env_call_get: symbol ");
    err_write_str(id->sym);
    err_write_1(" not found in module ");
    err_write_str(id->module);
    err_puts("");
    return false;
  }
  U64 stamp = definition_stamp(env, id);
  bool remembered = memo && memo->facts == env->facts && stamp &&
    memo->stamp == stamp && memo->module == id->module &&
    memo->sym == id->sym;
  const Tag *value = remembered ? memo->value : nullptr;
  if (! remembered) {
    Tag p_value = tag_sym(&g_sym_symbol_value);
    Fact *fact = nullptr;
    if (! env_facts_first(env->facts, &name, &p_value, &fact)) {
      err_puts("env_call_get: facts_with_tags");
      return false;
    }
    value = fact ? fact->object : nullptr;
  }
  if (! value || value->type != TAG_PCALLABLE) {
    err_write_1("env_call_get: ");
    err_inspect_ident(id);
    err_puts(" :symbol_value not found");
    return false;
  }
  Callable *callable = callable_new_ref(value->data.pcallable);
  if (call->callable)
    callable_delete(call->callable);
  call->callable = callable;
  if (callable->type != CALLABLE_VOID)
    callable_set_name_if_null(callable, id);
  bool is_special = remembered && memo->special;
  if (! remembered) {
    Tag p_is_a = tag_sym(&g_sym_is_a);
    Tag special = tag_sym(&g_sym_special_operator);
    if (! env_facts_has(env->facts, &name, &p_is_a, &special, &is_special)) {
      err_puts("env_call_get: facts_find_fact_by_tags 4");
      return false;
    }
    if (memo && stamp)
      *memo = IdentValueMemo{env->facts, stamp, id->module, id->sym, value,
                             is_special};
  }
  if (is_special) {
    if (callable->type == CALLABLE_VOID) {
      err_puts("env_call_get: void callable");
      abort();
    }
    callable_set_special(callable, true);
  }
  *marked = is_special;
  return true;
}

Tag * ident_get (const Ident *ident, Tag *dest)
{
  return env_ident_get(env_global(), ident, dest);
}

bool * ident_is_special_operator (const Ident *ident, bool *dest)
{
  return env_ident_is_special_operator(env_global(), ident, dest);
}

U8 special_operator_arity (const Ident *ident)
{
  return static_cast<U8>(env_special_operator_arity(env_global(), ident));
}

bool tag_ident_is_bound (const Tag *tag)
{
  return env_tag_ident_is_bound(env_global(), tag);
}

bool call_get (Call *call)
{
  return env_call_get(env_global(), call);
}
