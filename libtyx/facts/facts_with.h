/* tyx: pattern queries over a facts database: range cursors over one
 * index, the one-pattern planner, query specs and join cursors. */
#ifndef TYX_FACTS_WITH_H
#define TYX_FACTS_WITH_H

#include "libtyx/base/types.h"
#include "libtyx/facts/facts.h"

TYX_EXTERN_C_BEGIN

/* Pattern queries. A query pattern is a NULL-separated array of Tag pointers:
 * groups of a subject and (predicate, object) pairs. */
typedef Tag **                     FactsSpec;
typedef struct facts_spec_cursor   FactsSpecCursor;
typedef struct facts_cursor        FactsCursor;
typedef struct facts_with_cursor_level FactsWithCursorLevel;
typedef struct facts_with_cursor   FactsWithCursor;

struct facts_spec_cursor {
  FactsSpec spec;
  Tag *subject;
  U64 pos;
};

/* A range cursor stands before the fact at `slot` of `leaf` (which may
 * be the leaf's end); `leaf` is NULL once the range is exhausted. When
 * the index changed since `version`, the place is found again by value:
 * after `last`, a copy of the fact returned last whose values the
 * cursor keeps interned (so the fact may be removed meanwhile), or at
 * `start` before any was returned (`last.subject` NULL). */
struct facts_cursor {
  Facts *facts;
  FactsIndex *index;
  FactsIndexLeaf *leaf;
  U64 slot;
  U64 version;
  Fact last;
  Fact start;
  Fact end;
  Var *pvar_subject;
  Var *pvar_predicate;
  Var *pvar_object;
};

struct facts_with_cursor_level {
  FactsCursor cursor;
  Fact *fact;
  FactsSpec spec;
};

struct facts_with_cursor {
  Facts *facts;
  U64 facts_count;
  FactsWithCursorLevel *levels;
  U64 level;
  FactsSpec spec;
};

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
