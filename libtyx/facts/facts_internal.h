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

/* Adding the facts of a restore: facts_bulk_add files each in the set
 * as facts_add_fact would (the same values interned in the same order,
 * the same ids, the same duplicates refused), and each index receives
 * them at once, sorted, when it is first read (a value being read may
 * look a struct type up, or a program may query the database long
 * after the restore), and one at a time after its first read. A few
 * facts added after the restore, before any index is read, are filed
 * with them (each index filled has them at once). Any other change to
 * the database gives every index its facts first;
 * cleaning the database drops the indexes still waiting. An index read
 * during the restore takes the rest of its facts when the restore ends
 * (facts_bulk_end), so that its failure fails the restore. Only for a database that
 * holds no fact, has no journal and no open transaction: false
 * otherwise (facts_add_fact serves), or when the room for `count`
 * facts cannot be allocated. facts_bulk_end is false when an index
 * could not take a fact (reported). The value cells given to
 * facts_bulk_add must stay, unchanged, until facts_bulk_end: a cell
 * given again is known by its address. */
bool   facts_bulk_begin (Facts *facts, Uw count);
Fact * facts_bulk_add (Facts *facts, const Fact *fact);
bool   facts_bulk_end (Facts *facts);

/* Gives the facts of a restore still waiting to `index`, or with NULL
 * to every index, which ends the bulk. */
void   facts_bulk_index (Facts *facts, const FactsIndex *index);
/* The fact (subject, predicate, _) that the first step of a cursor
 * over the spo index would find, answered from the facts of a restore
 * while that index waits, so that the look-ups of a load or after a
 * restore do not fill it: a subject and predicate that are symbols,
 * strings or identifiers are found in a table of the facts filed by
 * those two values, any other pair by reading every fact filed. True
 * with the fact, or with NULL when there is none; false when the index
 * must answer (it is filled, several facts match, or the readings so
 * far have read enough facts). */
bool   facts_bulk_first (Facts *facts, const Tag *subject,
                         const Tag *predicate, Fact **dest);
/* A walk over the facts (subject, predicate, _) filed while the spo
 * index waits, the subject and predicate being symbols, strings or
 * identifiers, in no order: for a reader of them all that changes
 * nothing meanwhile. Init is false when the index must answer (a
 * cursor over it then); next gives NULL after the last. */
struct FactsBulkWalk {
  Facts *facts;
  U32 node;
};
bool   facts_bulk_walk_init (Facts *facts, const Tag *subject,
                             const Tag *predicate, FactsBulkWalk *walk);
Fact * facts_bulk_walk_next (FactsBulkWalk *walk);
/* Called before the indexes of a database are changed. */
inline void facts_settle (Facts *facts)
{
  if (facts->bulk)
    facts_bulk_index(facts, nullptr);
}
/* Called before one index of a database is read. */
inline void facts_settle_index (Facts *facts, const FactsIndex *index)
{
  if (facts->bulk)
    facts_bulk_index(facts, index);
}

#endif
