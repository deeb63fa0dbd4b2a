/* tyx: what the facts layer's own files share about a database's
 * interned values. Internal C++ header, not exported. */
#ifndef TYX_FACTS_INTERNAL_H
#define TYX_FACTS_INTERNAL_H

#include <initializer_list>
#include "libtyx/facts/facts.h"
#include "libtyx/facts/set.h"

/* The set item of an interned value: the value is its first field. */
inline SetItem__tag * facts_interned_item (const Tag *interned)
{
  return reinterpret_cast<SetItem__tag *>(const_cast<Tag *>(interned));
}

/* Frees an interned value whose last use is given back. */
void facts_forget_value (Facts *facts, Tag *interned);

/* One more use of each of the three interned values of a stored fact,
 * so that they outlive the fact's removal; each is given back with
 * facts_release_values, which frees a value no longer used. Inline:
 * a cursor takes and gives them at every step. */
inline void facts_keep_values (const Fact *fact)
{
  facts_interned_item(fact->subject)->usage++;
  facts_interned_item(fact->predicate)->usage++;
  facts_interned_item(fact->object)->usage++;
}

inline void facts_release_values (Facts *facts, const Fact *fact)
{
  for (Tag *t : {fact->subject, fact->predicate, fact->object})
    if (facts_interned_item(t)->usage-- == 1)
      facts_forget_value(facts, t);
}

#endif
