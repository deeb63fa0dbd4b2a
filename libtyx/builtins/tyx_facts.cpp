// The language's facts builtins: the environment's database, the parts
// of a fact, changes to a database and the queries.
#include "libtyx/buf/io.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/builtins/tyx_facts.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_facts_with.h"
#include "libtyx/facts/facts.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

// Puts the language's calls on a fact database in front of the facts and env functions that do the
// work. Changes go straight to the Facts they are given and turn the outcome into true or NULL.
// Queries also take the environment from env_global(), so one must be current before they run. The
// readers of a fact's parts share one helper, which copies the tag out and turns a null pointer
// into Void.
Tag * part (const Tag *value, Tag *dest)
{
  if (! value)
    return tag_init_void(dest);
  return tag_init_copy(dest, value);
}

} // namespace

Facts ** tyx_env_db (Facts **dest)
{
  return pfacts_init_copy(dest, &env_global()->facts);
}

// Only reads the counter: nothing is reserved, so two calls with no new fact between them give the
// same id.
U64 * tyx_facts_next_id (U64 *dest)
{
  *dest = env_global()->facts->next_id;
  return dest;
}

Tag * tyx_fact_subject (const Fact *fact, Tag *dest)
{
  return part(fact->subject, dest);
}

Tag * tyx_fact_predicate (const Fact *fact, Tag *dest)
{
  return part(fact->predicate, dest);
}

Tag * tyx_fact_object (const Fact *fact, Tag *dest)
{
  return part(fact->object, dest);
}

Tag * tyx_fact_from_ptr (Tag *dest, void * const *fact)
{
  if (! *fact) {
    err_puts("tyx_fact_from_ptr: NULL fact");
    return nullptr;
  }
  if (securelevel(0)) {
    err_puts("tyx_fact_from_ptr: cannot read an address with"
             " securelevel > 0");
    return nullptr;
  }
  // The struct is laid over the record itself, not a copy, so it may be used only while the
  // database keeps that fact.
  return tag_init_pstruct_with_data(dest, &g_sym_Fact, *fact, false);
}

// dest is written only on success; when the answer is NULL it keeps what it held before.
Bool * tyx_facts_add_tags (Facts *facts, const Tag *subject,
                           const Tag *predicate, const Tag *object,
                           Bool *dest)
{
  if (! facts_add_tags(facts, subject, predicate, object))
    return nullptr;
  *dest = true;
  return dest;
}

Bool * tyx_facts_remove_tags (Facts *facts, const Tag *subject,
                              const Tag *predicate, const Tag *object,
                              Bool *dest)
{
  bool removed;
  // The return value tells success, while removed is not passed on, so the caller cannot learn
  // from dest whether a fact was there.
  if (! facts_remove_fact_tags(facts, subject, predicate, object, &removed))
    return nullptr;
  *dest = true;
  return dest;
}

Bool * tyx_facts_replace_tags (Facts *facts, const Tag *subject,
                               const Tag *predicate, const Tag *object,
                               Bool *dest)
{
  if (! facts_replace_tags(facts, subject, predicate, object))
    return nullptr;
  *dest = true;
  return dest;
}

// The spec goes on as a pointer to its List pointer, but the callback is dereferenced here, so
// callback itself must not be null.
Tag * tyx_facts_with (Facts *facts, List * const *spec,
                      Callable * const *callback, Tag *dest)
{
  return env_facts_with(env_global(), facts, spec, *callback, dest);
}

Tag * tyx_facts_with_tags (Facts *facts, Tag *subject, Tag *predicate,
                           Tag *object, Callable * const *callback,
                           Tag *dest)
{
  return env_facts_with_tags(env_global(), facts, subject, predicate,
                             object, *callback, dest);
}

Tag * tyx_facts_with_tuple (Facts *facts, Tuple *pattern,
                            Callable * const *callback, Tag *dest)
{
  // The test comes before the addresses are taken: a tuple of 2 has no tag[2]. A tuple of 5
  // passes, and its elements 0, 1 and 2 are used in place, so the tuple must last as long as the
  // query.
  if (pattern->count < 3) {
    err_puts("tyx_facts_with_tuple: tuple count < 3");
    return nullptr;
  }
  return env_facts_with_tags(env_global(), facts, &pattern->tag[0],
                             &pattern->tag[1], &pattern->tag[2],
                             *callback, dest);
}

Tag * tyx_facts_first_with (Facts *facts, List * const *spec,
                            Callable * const *callback, Tag *dest)
{
  return env_facts_first_with(env_global(), facts, spec, *callback, dest);
}

Tag * tyx_facts_first_with_tags (Facts *facts, Tag *subject,
                                 Tag *predicate, Tag *object,
                                 Callable * const *callback, Tag *dest)
{
  return env_facts_first_with_tags(env_global(), facts, subject, predicate,
                                   object, *callback, dest);
}

Tag * tyx_facts_collect_with (Facts *facts, List * const *spec,
                              Callable * const *callback, Tag *dest)
{
  return env_facts_collect_with(env_global(), facts, spec, *callback,
                                dest);
}

Tag * tyx_facts_collect_with_tags (Facts *facts, Tag *subject,
                                   Tag *predicate, Tag *object,
                                   Callable * const *callback, Tag *dest)
{
  return env_facts_collect_with_tags(env_global(), facts, subject,
                                     predicate, object, *callback, dest);
}

// No form is evaluated at this level; the environment's function gets them as written and its
// answer goes back unchanged.
Tag * tyx_facts_with_macro (Tag *facts_form, Tag *spec_form, Tag *body,
                            Tag *dest)
{
  return env_facts_with_macro(env_global(), facts_form, spec_form, body,
                              dest);
}

Tag * tyx_facts_with_transaction (Tag *facts_form, Tag *body, Tag *dest)
{
  return env_facts_with_transaction(env_global(), facts_form, body, dest);
}
