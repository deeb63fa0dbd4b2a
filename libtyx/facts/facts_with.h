/* tyx: pattern queries over a facts database: range cursors over one
 * index, the one-pattern planner, query specs and join cursors. */
#ifndef TYX_FACTS_WITH_H
#define TYX_FACTS_WITH_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Range cursors. */
TYX_API FactsCursor * facts_cursor_init (Facts *facts, FactsCursor *cursor,
                                         FactsIndex *index,
                                         const Fact *start, const Fact *end);
TYX_API Fact ** facts_cursor_next (FactsCursor *cursor, Fact **dest);
TYX_API void    facts_cursor_clean (FactsCursor *cursor);

/* One-pattern planners. */
TYX_API FactsCursor * facts_with_tags (Facts *facts, FactsCursor *cursor,
                                       Tag *subject, Tag *predicate,
                                       Tag *object);
TYX_API FactsCursor * facts_with_0 (Facts *facts, FactsCursor *cursor,
                                    Var *pvar_subject, Var *pvar_predicate,
                                    Var *pvar_object);
TYX_API FactsCursor * facts_with_0_id (Facts *facts, FactsCursor *cursor,
                                       Var *pvar_subject,
                                       Var *pvar_predicate,
                                       Var *pvar_object);
TYX_API FactsCursor * facts_with_1_2 (Facts *facts, FactsCursor *cursor,
                                      Tag *subject, Tag *predicate,
                                      Tag *object, Var *pvar_subject,
                                      Var *pvar_predicate, Var *pvar_object);
TYX_API FactsCursor * facts_with_3 (Facts *facts, FactsCursor *cursor,
                                    Tag *subject, Tag *predicate,
                                    Tag *object);
TYX_API FactsCursor * facts_with_tuple (Facts *facts, FactsCursor *cursor,
                                        Tuple *tuple);

/* Specs. */
TYX_API FactsSpec facts_spec_new_list (const List *list);
TYX_API FactsSpec facts_spec_new_expand (FactsSpec spec);
TYX_API U64       facts_spec_count_facts (FactsSpec spec);
TYX_API FactsSpec facts_spec_sort (FactsSpec spec);
TYX_API FactsSpecCursor * facts_spec_cursor_init (FactsSpecCursor *cursor,
                                                  FactsSpec spec);
TYX_API bool      facts_spec_cursor_next (FactsSpecCursor *cursor,
                                          Fact *dest);

/* Join cursors. */
TYX_API FactsWithCursor * facts_with (Facts *facts, FactsWithCursor *cursor,
                                      FactsSpec spec);
TYX_API FactsWithCursor * facts_with_list (Facts *facts,
                                           FactsWithCursor *cursor,
                                           const List *list);
TYX_API Fact ** facts_with_cursor_next (FactsWithCursor *cursor,
                                        Fact **dest);
TYX_API void    facts_with_cursor_clean (FactsWithCursor *cursor);

TYX_EXTERN_C_END

#endif
