// Fact look-ups of the environment: the first fact of a pattern and
// whether one exists.
#include "libtyx/arith/compare.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/facts/facts.h"
#include "libtyx/facts/facts_with.h"

Fact ** env_facts_first (Facts *facts, const Tag *subject,
                         const Tag *predicate, Fact **dest)
{
  Fact start = {const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
                &g_tag_first, 0};
  Fact end = {const_cast<Tag *>(subject), const_cast<Tag *>(predicate),
              &g_tag_last, UINT64_MAX};
  FactsCursor cursor;
  Fact *fact = nullptr;
  if (! facts_cursor_init(facts, &cursor, facts->index_spo, &start, &end))
    return nullptr;
  if (! facts_cursor_next(&cursor, &fact)) {
    facts_cursor_clean(&cursor);
    return nullptr;
  }
  facts_cursor_clean(&cursor);
  *dest = fact;
  return dest;
}

bool * env_facts_has (Facts *facts, const Tag *subject,
                      const Tag *predicate, const Tag *object, bool *dest)
{
  Fact *fact = nullptr;
  if (! facts_find_fact_by_tags(facts, subject, predicate, object, &fact))
    return nullptr;
  *dest = fact != nullptr;
  return dest;
}
