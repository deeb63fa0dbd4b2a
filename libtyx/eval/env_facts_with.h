/* tyx: facts queries run for programs: for each match of a pattern, a
 * callable called with the triple (a FactW struct) or a body evaluated
 * with the pattern's variables bound; and a body run inside a facts
 * transaction. Each answers its destination, or NULL on failure; no
 * variable of a pattern stays bound by the query once it returns. */
#ifndef TYX_ENV_FACTS_WITH_H
#define TYX_ENV_FACTS_WITH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A spec is a list of lists, each a subject followed by predicate and
 * object pairs; its unbound variables are the query's. The callback
 * gets one argument, a FactW struct whose members are released once
 * the call returns.
 *
 * The value of the callback on the last match (Void when none). */
TYX_API Tag * env_facts_with (Env *env, Facts *facts, List * const *spec,
                              Callable *callback, Tag *dest);
TYX_API Tag * env_facts_with_tags (Env *env, Facts *facts, Tag *subject,
                                   Tag *predicate, Tag *object,
                                   Callable *callback, Tag *dest);
/* The value of the callback on the first match only (Void when none). */
TYX_API Tag * env_facts_first_with (Env *env, Facts *facts,
                                    List * const *spec, Callable *callback,
                                    Tag *dest);
TYX_API Tag * env_facts_first_with_tags (Env *env, Facts *facts,
                                         Tag *subject, Tag *predicate,
                                         Tag *object, Callable *callback,
                                         Tag *dest);
/* The list of the callback's values in match order. */
TYX_API Tag * env_facts_collect_with (Env *env, Facts *facts,
                                      List * const *spec,
                                      Callable *callback, Tag *dest);
TYX_API Tag * env_facts_collect_with_tags (Env *env, Facts *facts,
                                           Tag *subject, Tag *predicate,
                                           Tag *object, Callable *callback,
                                           Tag *dest);
/* The forms unevaluated: a database, a spec, and a body evaluated for
 * each match; the body's value on the last match (Void when none). */
TYX_API Tag * env_facts_with_macro (Env *env, const Tag *facts_form,
                                    const Tag *spec_form, const Tag *body,
                                    Tag *dest);
/* The body's value, evaluated inside a transaction of the database
 * form's value. The transaction is ended, never rolled back: what a
 * failing body changed stays. */
TYX_API Tag * env_facts_with_transaction (Env *env, const Tag *facts_form,
                                          const Tag *body, Tag *dest);

TYX_EXTERN_C_END

#endif
