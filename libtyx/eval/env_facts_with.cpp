// Facts queries run for programs: callbacks or a body for each match of
// a pattern, and a body inside a facts transaction.
//
// Long jumps cross this file: no object here has a destructor, and
// what a landing reads lives in a record whose address has escaped
// through its protect record.
#include <csetjmp>
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/struct.h"
#include "libtyx/env/env.h"
#include "libtyx/env/unwind_protect.h"
#include "libtyx/env/unwind_protect_internal.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_facts_with.h"
#include "libtyx/facts/fact.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_with.h"
#include "libtyx/init/list_init.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

enum class Shape { LAST, FIRST, COLLECT };

// One callback query. A join cursor serves a spec, a range cursor one
// triple. The argument list holds the one FactW struct that every call
// receives.
struct Query {
  UnwindProtect protect;
  Env *env;
  Callable *callback;
  bool join;
  FactsCursor one;
  FactsWithCursor many;
  List *args;
  Tag result;     // the last value, or the collected list
  List **tail;    // where the next collected value goes
};

FactW * fact_w (Query &q)
{
  return static_cast<FactW *>(q.args->tag.data.pstruct->data);
}

// A callback that kept its argument finds it empty.
void fact_w_reset (Query &q)
{
  fact_w_clean(fact_w(q));
  fact_w_init(fact_w(q));
}

void query_init (Query &q, Env *env, Callable *callback, bool join)
{
  memset(&q, 0, sizeof(q));
  q.env = env;
  q.callback = callback;
  q.join = join;
  q.result.type = TAG_VOID;
}

// The environment's spare argument list when it has one: a query that
// runs at a time needs no allocation.
bool query_args (Query &q)
{
  if ((q.args = q.env->facts_query_args)) {
    q.env->facts_query_args = nullptr;
    return true;
  }
  if (! (q.args = list_new_pstruct(&g_sym_FactW, nullptr)))
    return false;
  if (! struct_allocate(q.args->tag.data.pstruct)) {
    list_delete_all(q.args);
    q.args = nullptr;
    return false;
  }
  return true;
}

bool query_next (Query &q, Fact **fact)
{
  if (q.join)
    return facts_with_cursor_next(&q.many, fact) != nullptr;
  return facts_cursor_next(&q.one, fact) != nullptr;
}

// Gives back arguments emptied by fact_w_reset: they become the
// environment's spare unless it has one or the callback kept the
// struct, which must not see another query's facts.
void give_back_args (Query &q)
{
  const Tag *arg = &q.args->tag;
  if (! q.env->facts_query_args && arg->type == TAG_PSTRUCT &&
      arg->data.pstruct->ref_count == 1 && q.args->next.type == TAG_PLIST &&
      ! q.args->next.data.plist)
    q.env->facts_query_args = q.args;
  else
    list_delete_all(q.args);
  q.args = nullptr;
}

// Releases the cursor (unbinding the variables) and the arguments.
void query_clean (Query &q)
{
  if (q.join)
    facts_with_cursor_clean(&q.many);
  else
    facts_cursor_clean(&q.one);
  fact_w_reset(q);
  give_back_args(q);
}

// Runs the callback on the matches the shape asks for. `error` is
// reported when the query fails, if given.
Tag * query_run (Query &q, Shape shape, const char *error, Tag *dest)
{
  if (shape == Shape::COLLECT) {
    q.result.type = TAG_PLIST;
    q.tail = &q.result.data.plist;
  }
  env_unwind_protect_push(q.env, &q.protect);
  if (setjmp(q.protect.jump_buf)) {
    env_unwind_protect_pop(q.env, &q.protect);
    query_clean(q);
    tag_clean(&q.result);
    env_unwind_continue(q.env, &q.protect);
  }
  for (;;) {
    Fact *fact = nullptr;
    if (! query_next(q, &fact))
      goto fail;
    if (! fact)
      break;
    Tag *into = &q.result;
    if (shape == Shape::COLLECT) {
      List *node = list_new(nullptr);
      if (! node)
        goto fail;
      *q.tail = node;
      q.tail = &node->next.data.plist;
      into = &node->tag;
    }
    else {
      tag_clean(&q.result);
      tag_init_void(&q.result);
    }
    if (! fact_w_init_fact(fact_w(q), fact))
      goto fail;
    fact_w(q)->id = fact->id;
    bool ok = env_eval_call_callable_args(q.env, q.callback, q.args, into);
    fact_w_reset(q);
    if (! ok)
      goto fail;
    if (shape == Shape::FIRST)
      break;
  }
  env_unwind_protect_pop(q.env, &q.protect);
  query_clean(q);
  *dest = q.result;
  return dest;
 fail:
  if (error)
    err_puts(error);
  env_unwind_protect_pop(q.env, &q.protect);
  query_clean(q);
  tag_clean(&q.result);
  return nullptr;
}

Tag * with_spec (Env *env, Facts *facts, List * const *spec,
                 Callable *callback, Shape shape, const char *error,
                 Tag *dest)
{
  Query q;
  query_init(q, env, callback, true);
  if (! query_args(q))
    return nullptr;
  if (! facts_with_list(facts, &q.many, *spec)) {
    give_back_args(q);
    return nullptr;
  }
  return query_run(q, shape, error, dest);
}

Tag * with_tags (Env *env, Facts *facts, Tag *subject, Tag *predicate,
                 Tag *object, Callable *callback, Shape shape, Tag *dest)
{
  Query q;
  query_init(q, env, callback, false);
  if (! query_args(q))
    return nullptr;
  if (! facts_with_tags(facts, &q.one, subject, predicate, object)) {
    give_back_args(q);
    return nullptr;
  }
  return query_run(q, shape, nullptr, dest);
}

// A database form evaluated and cast, taking one reference; `failed`
// and `not_facts` are the reports of the two steps (NULL: none).
Facts * eval_facts (Env *env, const Tag *form, const char *failed,
                    const char *not_facts)
{
  Tag value;
  if (! env_eval_tag(env, form, &value)) {
    if (failed)
      err_puts(failed);
    return nullptr;
  }
  const Sym *type = &g_sym_Facts_star;
  Facts *facts = nullptr;
  if (! pfacts_init_cast(&facts, &type, &value)) {
    err_puts(not_facts);
    tag_clean(&value);
    return nullptr;
  }
  tag_clean(&value);
  return facts;
}

struct Macro {
  UnwindProtect protect;
  Env *env;
  Facts *facts;
  Tag spec;
  FactsWithCursor cursor;
  Tag value;
};

void macro_clean (Macro &m)
{
  facts_with_cursor_clean(&m.cursor);
  tag_clean(&m.spec);
  facts_delete(m.facts);
}

struct Transaction {
  UnwindProtect protect;
  Env *env;
  Facts *facts;
  FactsTransaction transaction;
};

} // namespace

Tag * env_facts_with (Env *env, Facts *facts, List * const *spec,
                      Callable *callback, Tag *dest)
{
  return with_spec(env, facts, spec, callback, Shape::LAST,
                   "env_facts_with: error", dest);
}

Tag * env_facts_with_tags (Env *env, Facts *facts, Tag *subject,
                           Tag *predicate, Tag *object, Callable *callback,
                           Tag *dest)
{
  return with_tags(env, facts, subject, predicate, object, callback,
                   Shape::LAST, dest);
}

Tag * env_facts_first_with (Env *env, Facts *facts, List * const *spec,
                            Callable *callback, Tag *dest)
{
  return with_spec(env, facts, spec, callback, Shape::FIRST, nullptr, dest);
}

Tag * env_facts_first_with_tags (Env *env, Facts *facts, Tag *subject,
                                 Tag *predicate, Tag *object,
                                 Callable *callback, Tag *dest)
{
  return with_tags(env, facts, subject, predicate, object, callback,
                   Shape::FIRST, dest);
}

Tag * env_facts_collect_with (Env *env, Facts *facts, List * const *spec,
                              Callable *callback, Tag *dest)
{
  return with_spec(env, facts, spec, callback, Shape::COLLECT, nullptr,
                   dest);
}

Tag * env_facts_collect_with_tags (Env *env, Facts *facts, Tag *subject,
                                   Tag *predicate, Tag *object,
                                   Callable *callback, Tag *dest)
{
  return with_tags(env, facts, subject, predicate, object, callback,
                   Shape::COLLECT, dest);
}

Tag * env_facts_with_macro (Env *env, const Tag *facts_form,
                            const Tag *spec_form, const Tag *body,
                            Tag *dest)
{
  Macro m;
  memset(&m, 0, sizeof(m));
  m.env = env;
  if (! (m.facts = eval_facts(env, facts_form,
                              "env_facts_with_macro: env_eval_tag Facts*",
                              "env_facts_with_macro: pfacts_init_cast"
                              " Facts*")))
    return nullptr;
  if (! env_eval_tag(env, spec_form, &m.spec)) {
    err_puts("env_facts_with_macro: env_eval_tag spec");
    facts_delete(m.facts);
    return nullptr;
  }
  if (m.spec.type != TAG_PLIST) {
    err_puts("env_facts_with_macro: spec is not a List");
    macro_clean(m);
    return nullptr;
  }
  if (! facts_with_list(m.facts, &m.cursor, m.spec.data.plist)) {
    macro_clean(m);
    return nullptr;
  }
  env_unwind_protect_push(env, &m.protect);
  if (setjmp(m.protect.jump_buf)) {
    env_unwind_protect_pop(m.env, &m.protect);
    tag_clean(&m.value);
    macro_clean(m);
    env_unwind_continue(m.env, &m.protect);
  }
  for (;;) {
    Fact *fact = nullptr;
    if (! facts_with_cursor_next(&m.cursor, &fact))
      goto fail;
    if (! fact)
      break;
    // The body sees the match through the pattern's variables.
    tag_clean(&m.value);
    tag_init_void(&m.value);
    if (! env_eval_tag(env, body, &m.value))
      goto fail;
  }
  env_unwind_protect_pop(env, &m.protect);
  macro_clean(m);
  *dest = m.value;
  return dest;
 fail:
  err_puts("env_facts_with_macro: error");
  env_unwind_protect_pop(env, &m.protect);
  tag_clean(&m.value);
  macro_clean(m);
  return nullptr;
}

Tag * env_facts_with_transaction (Env *env, const Tag *facts_form,
                                  const Tag *body, Tag *dest)
{
  Transaction t;
  memset(&t, 0, sizeof(t));
  t.env = env;
  facts_transaction_init(&t.transaction);
  if (! (t.facts = eval_facts(env, facts_form, nullptr,
                              "env_facts_with_transaction:"
                              " expected Facts*"))) {
    facts_transaction_clean(&t.transaction);
    return nullptr;
  }
  facts_transaction_start(t.facts, &t.transaction);
  env_unwind_protect_push(env, &t.protect);
  if (setjmp(t.protect.jump_buf)) {
    env_unwind_protect_pop(t.env, &t.protect);
    facts_transaction_end(t.facts, &t.transaction);
    facts_delete(t.facts);
    env_unwind_continue(t.env, &t.protect);
  }
  Tag value;
  bool ok = env_eval_tag(env, body, &value);
  env_unwind_protect_pop(env, &t.protect);
  facts_transaction_end(t.facts, &t.transaction);
  facts_delete(t.facts);
  if (! ok)
    return nullptr;
  *dest = value;
  return dest;
}
