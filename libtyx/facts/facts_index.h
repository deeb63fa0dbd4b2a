/* tyx: the ordered indexes of the facts database: B+ trees of fact
 * pointers under one fact order, their leaves chained both ways for
 * range walks. A fact that sorts after every other is appended without
 * a search. Internal C++ header, not exported. */
#ifndef TYX_FACTS_INDEX_H
#define TYX_FACTS_INDEX_H

#include "libtyx/facts/facts.h"
#include "libtyx/arith/compare_internal.h"

typedef S8 (*f_facts_index_compare) (const Fact *a, const Fact *b);

/* The orders of the indexes: by serial id (compare_fact_id), or by
 * three places in turn (compare_fact, compare_fact_pos,
 * compare_fact_osp). */
enum class FactsOrder : U8 { ID, SPO, POS, OSP };

/* Entries per node: a node's keys fill a dozen cache lines, asked for
 * at once as a search enters it, and its search costs five compares. */
constexpr U32 FACTS_INDEX_WIDTH = 32;

/* The places of a fact in its index's order, one word each, kept
 * beside the fact pointer so that a search orders most pairs without
 * reading the fact or its values: a fixed-width integer within 2^61
 * of zero is its value, shifted and marked by the low bit, in the
 * order of values; any other value is its address (equal addresses
 * are one interned value). Unused by the index by id. */
struct FactsIndexKey {
  U64 word[3];
};

/* The common head of leaves and inner nodes. */
struct FactsIndexNode {
  U32 count;
};

/* Facts in index order. */
struct facts_index_leaf : FactsIndexNode {
  FactsIndexLeaf *prev;
  FactsIndexLeaf *next;
  Fact *fact[FACTS_INDEX_WIDTH];
  FactsIndexKey key[FACTS_INDEX_WIDTH];
};

/* Children in index order, each with the lowest fact under it: every
 * key is a stored fact, never one already removed. */
struct FactsIndexInner : FactsIndexNode {
  FactsIndexNode *child[FACTS_INDEX_WIDTH];
  Fact *low[FACTS_INDEX_WIDTH];
  FactsIndexKey low_key[FACTS_INDEX_WIDTH];
};

struct facts_index {
  FactsIndexNode *root;         // a leaf when height is 0
  FactsIndexLeaf *first;
  FactsIndexLeaf *last;
  f_facts_index_compare compare;  // the order as one function
  fact_order::Place place[3];     // the places it compares, unless by id
  U8 slot[3];                     // the same as 0 subject, 1 predicate, 2 object
  bool by_id;
  U64 count;
  U64 version;                  // changes with every insertion and removal
  U8 height;                    // levels of inner nodes above the leaves
  SetPool leaves;               // where its nodes come from
  SetPool inners;
};

/* NULL when the index cannot be allocated. */
FactsIndex * facts_index_new (FactsOrder order);
void         facts_index_delete (FactsIndex *index);
/* Drops every fact; the index stays usable. */
void         facts_index_remove_all (FactsIndex *index);

/* Far more levels than any memory fills: an insertion that would add
 * one more fails. */
constexpr int FACTS_INDEX_MAX_HEIGHT = 24;

/* The inner nodes from the root down to a leaf and the child taken in
 * each. */
struct FactsIndexPath {
  FactsIndexInner *node[FACTS_INDEX_MAX_HEIGHT];
  U32 at[FACTS_INDEX_MAX_HEIGHT];
};

/* Where a fact goes in an index: after every fact (`append`), or at a
 * slot of a leaf; `equal` is the fact already there that compares
 * equal, if any. Valid while the index is unchanged. */
struct FactsIndexPlace {
  FactsIndexPath path;
  FactsIndexLeaf *leaf;
  U32 at;
  bool append;
  Fact *equal;
};

/* Finds the place of `fact` in each of `count` indexes. The searches
 * take turns, one compare each, so that their waits on memory overlap;
 * each compares as a search of its index alone would, and finds the
 * same place. */
void facts_index_locate (FactsIndex * const *index, int count,
                         const Fact *fact, FactsIndexPlace *place);
/* The words of a fact's subject, predicate and object, in this order:
 * each index takes its key from them. */
FactsIndexKey facts_index_words (const Fact *fact);
/* Inserts `fact`, whose words are `words`, at the place found for it
 * and returns it; when a
 * fact that compares equal is already there, returns that one and
 * inserts nothing. NULL (index unchanged) when a node cannot be
 * allocated. */
Fact * facts_index_insert_at (FactsIndex *index, FactsIndexPlace *place,
                              Fact *fact, const FactsIndexKey *words);
/* Removes the stored fact `fact`; false when the index does not hold
 * it (another fact that compares equal may hold its place). */
bool   facts_index_remove (FactsIndex *index, const Fact *fact);

/* A fact of an index being filled with its key. */
struct FactsIndexEntry {
  Fact *fact;
  FactsIndexKey key;
};

/* The nodes filling an empty index takes (facts_index_fill), taken
 * before anything changes so that the filling itself cannot fail. */
struct FactsIndexFill {
  FactsIndexLeaf **leaf;
  U64 leaves;
  FactsIndexInner **inner;
  U64 inners;
};

/* The order of the values of `count` facts, shared by every index: the
 * rank of a fact's subject, predicate and object at 3 * i, 3 * i + 1
 * and 3 * i + 2, equal ranks for values that compare equal. Sorting by
 * ranks orders facts as their values do, without reading them. */
struct FactsIndexRanks {
  U32 *rank;
  U64 count;
  U32 distinct;                 // ranks run from 0 to distinct - 1
};

/* Ranks the values of the `count` facts, unless `ranks` holds them
 * already; false when the memory cannot be had (the ranks are then
 * empty, and filling sorts by comparing the values). */
bool facts_index_rank (FactsIndexRanks *ranks, Fact * const *fact,
                       U64 count);
void facts_index_ranks_release (FactsIndexRanks *ranks);

/* Takes what filling the empty `index` with up to `count` facts needs;
 * false (nothing taken, after a report) when it cannot be allocated. */
bool facts_index_fill_reserve (FactsIndex *index, U64 count,
                               FactsIndexFill *fill);
/* Fills the empty `index` with `count` stored facts given in id order,
 * as inserting them one by one in that order would: the same facts in
 * the same order, a fact that compares equal to one before it left
 * out, and the same counters. `room` holds 2 * `count` entries to sort
 * in. `ranks`, unless NULL or empty, ranks the values of these facts.
 * Gives back what `fill` held. */
void facts_index_fill (FactsIndex *index, FactsIndexFill *fill,
                       Fact * const *fact, U64 count, FactsIndexEntry *room,
                       const FactsIndexRanks *ranks);
/* Gives back what facts_index_fill_reserve took. */
void facts_index_fill_release (FactsIndex *index, FactsIndexFill *fill);

/* The position of the first fact that does not sort before `key`, or
 * with `after`, of the first that sorts after it; a NULL key stands
 * before every fact. The slot may be the leaf's count: the position is
 * then the start of the next leaf, or the end. */
void facts_index_seek (const FactsIndex *index, const Fact *key, bool after,
                       FactsIndexLeaf **leaf, U64 *slot);

#endif
