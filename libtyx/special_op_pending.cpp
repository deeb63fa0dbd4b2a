/*
 * Answers whether an identifier is a special operator, and with what arity, by querying the facts
 * of the global environment. Both entry points hand over to a weak function first if one is linked
 * in. Otherwise resolve chooses the module, and the facts are looked up under the identifier made
 * of that module and the symbol. A failed query comes back through a flag that must be false
 * beforehand, which keeps failure apart from a plain no.
 */
#include "compare.h"
#include "env.h"
#include "facts.h"
#include "facts_with.h"
#include "io.h"
#include "io_inspect.h"
#include "list.h"
#include "special_op_pending.h"
#include "sym.h"

extern "C" {
// A weak function without a definition has a null address, which is what the entry points test
// before calling it.
bool * ident_is_special_operator (const Ident *ident, bool *dest)
  __attribute__((weak));
S8 special_operator_arity (const Ident *ident) __attribute__((weak));
}

namespace {

Tag ident_tag (const Sym *module, const Sym *sym)
{
  Tag t = {};
  t.type = TAG_IDENT;
  t.data.ident.module = module;
  t.data.ident.sym = sym;
  return t;
}

Tag sym_tag (const Sym *sym)
{
  Tag t = {};
  t.type = TAG_PSYM;
  t.data.psym = sym;
  return t;
}

// Whether (module.sym, is_a, special_operator) is a fact; false with
// *failed set when the query fails.
bool has_fact (Facts *facts, const Sym *module, const Sym *sym, bool *failed)
{
  Tag subject = ident_tag(module, sym);
  Tag predicate = sym_tag(&g_sym_is_a);
  Tag object = sym_tag(&g_sym_special_operator);
  Fact *fact = nullptr;
  if (! facts_find_fact_by_tags(facts, &subject, &predicate, &object,
                                &fact)) {
    *failed = true;
    return false;
  }
  // The query itself succeeded, so a null fact means that none is recorded.
  return fact != nullptr;
}

// The module an identifier is taken from: the written one, else the
// first search module where it is a special operator, else the
// current module.
const Sym * resolve (Env *env, const Ident *ident, bool *failed)
{
  // A written module is taken as it is, without checking that it has the operator.
  if (ident->module)
    return ident->module;
  for (const List *l = env->search_modules; l; l = list_next(l)) {
    if (l->tag.type != TAG_PSYM)
      continue;
    if (has_fact(env->facts, l->tag.data.psym, ident->sym, failed))
      return l->tag.data.psym;
    // has_fact also returns false on failure; without this test a broken query would pass for a
    // missing fact and the search would go on.
    if (*failed)
      return nullptr;
  }
  return env->current_defmodule;
}

} // namespace

bool * special_op_is (const Ident *ident, bool *dest)
{
  if (ident_is_special_operator)
    return ident_is_special_operator(ident, dest);
  Env *env = env_global();
  // With nothing to ask, the answer is a successful false, not the null that reports a failed
  // query.
  if (! env || ! env->facts || ! ident->sym) {
    *dest = false;
    return dest;
  }
  bool failed = false;
  const Sym *module = resolve(env, ident, &failed);
  if (failed) {
    err_puts("env_ident_is_special_operator: facts_find_fact_by_tag");
    return nullptr;
  }
  *dest = has_fact(env->facts, module, ident->sym, &failed);
  if (failed) {
    err_puts("env_ident_is_special_operator: facts_find_fact_by_tag");
    return nullptr;
  }
  return dest;
}

S8 special_op_arity (const Ident *ident)
{
  if (special_operator_arity)
    return special_operator_arity(ident);
  Env *env = env_global();
  bool failed = false;
  const Sym *module = env && env->facts ? resolve(env, ident, &failed)
    : nullptr;
  Tag subject = ident_tag(module, ident->sym);
  Tag predicate = sym_tag(&g_sym_arity);
  Fact *fact = nullptr;
  if (env && env->facts && ! failed) {
    // The bounds share subject and predicate and span the objects from first to last, so the arity
    // is found without knowing its value. Only the first match is used.
    Fact start = {&subject, &predicate, &g_tag_first, 0};
    Fact end = {&subject, &predicate, &g_tag_last, UINT64_MAX};
    FactsCursor cursor;
    if (facts_cursor_init(env->facts, &cursor, env->facts->index_spo,
                          &start, &end)) {
      if (! facts_cursor_next(&cursor, &fact))
        fact = nullptr;
      facts_cursor_clean(&cursor);
    }
  }
  if (! fact) {
    err_write_1("env_special_operator_arity: arity not found for special"
                " operator ");
    err_inspect_ident(&subject.data.ident);
    err_write_1("\n");
    return -1;
  }
  // The result is an S8 with -1 kept for failure: 127 passes, while 128 would turn negative in the
  // cast.
  if (fact->object->type != TAG_U8 || fact->object->data.u8 >= 128) {
    err_write_1("env_special_operator_arity: invalid arity for special"
                " operator ");
    err_inspect_ident(&subject.data.ident);
    err_write_1("\n");
    return -1;
  }
  return static_cast<S8>(fact->object->data.u8);
}
