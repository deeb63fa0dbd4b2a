/* tyx: the language's facts builtins: the environment's database, the
 * parts of a fact, changes to a database and the queries, run on the
 * thread's current environment. Changes to the environment's own
 * database obey the security level as the database does. */
#ifndef TYX_TYX_FACTS_H
#define TYX_TYX_FACTS_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* A new reference to the current environment's database. */
TYX_API Facts ** tyx_env_db (Facts **dest);
/* The id the database's next new fact receives. */
TYX_API U64 *    tyx_facts_next_id (U64 *dest);

/* Copies of a fact's parts; Void for a missing one. */
TYX_API Tag *    tyx_fact_subject (const Fact *fact, Tag *dest);
TYX_API Tag *    tyx_fact_predicate (const Fact *fact, Tag *dest);
TYX_API Tag *    tyx_fact_object (const Fact *fact, Tag *dest);
/* A Fact struct over the record at the address, which stays the
 * database's; refused with a report for a null address and, as every
 * raw address, above security level 0. */
TYX_API Tag *    tyx_fact_from_ptr (Tag *dest, void * const *fact);

/* Changes; true, or NULL when the database refuses. Removing a triple
 * that is not stored is true too. */
TYX_API Bool *   tyx_facts_add_tags (Facts *facts, const Tag *subject,
                                     const Tag *predicate,
                                     const Tag *object, Bool *dest);
TYX_API Bool *   tyx_facts_remove_tags (Facts *facts, const Tag *subject,
                                        const Tag *predicate,
                                        const Tag *object, Bool *dest);
/* Every fact of the subject and predicate replaced by the triple. */
TYX_API Bool *   tyx_facts_replace_tags (Facts *facts, const Tag *subject,
                                         const Tag *predicate,
                                         const Tag *object, Bool *dest);

/* Queries (env_facts_with.h); the callback arrives as a pointer to its
 * Callable pointer, a spec as a pointer to its List pointer. */
TYX_API Tag *    tyx_facts_with (Facts *facts, List * const *spec,
                                 Callable * const *callback, Tag *dest);
TYX_API Tag *    tyx_facts_with_tags (Facts *facts, Tag *subject,
                                      Tag *predicate, Tag *object,
                                      Callable * const *callback,
                                      Tag *dest);
/* The first three elements are the pattern; later ones are ignored. */
TYX_API Tag *    tyx_facts_with_tuple (Facts *facts, Tuple *pattern,
                                       Callable * const *callback,
                                       Tag *dest);
TYX_API Tag *    tyx_facts_first_with (Facts *facts, List * const *spec,
                                       Callable * const *callback,
                                       Tag *dest);
TYX_API Tag *    tyx_facts_first_with_tags (Facts *facts, Tag *subject,
                                            Tag *predicate, Tag *object,
                                            Callable * const *callback,
                                            Tag *dest);
TYX_API Tag *    tyx_facts_collect_with (Facts *facts, List * const *spec,
                                         Callable * const *callback,
                                         Tag *dest);
TYX_API Tag *    tyx_facts_collect_with_tags (Facts *facts, Tag *subject,
                                              Tag *predicate, Tag *object,
                                              Callable * const *callback,
                                              Tag *dest);
/* Special operators: their forms arrive unevaluated. */
TYX_API Tag *    tyx_facts_with_macro (Tag *facts_form, Tag *spec_form,
                                       Tag *body, Tag *dest);
TYX_API Tag *    tyx_facts_with_transaction (Tag *facts_form, Tag *body,
                                             Tag *dest);

TYX_EXTERN_C_END

#endif
