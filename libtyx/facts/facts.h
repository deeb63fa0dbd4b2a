/* tyx: the facts database: triples of interned values with serial
 * ids, a hash set of facts, four ordered indexes, an optional log and
 * a stack of transactions. */
#ifndef TYX_FACTS_H
#define TYX_FACTS_H

#include "libtyx/base/types.h"
#include "libtyx/facts/set.h"

TYX_EXTERN_C_BEGIN

typedef struct fact_action       FactAction;
typedef struct facts_transaction FactsTransaction;

struct fact_action {
  U32 kind;
  Fact fact;
  Tag old_object;
  FactAction *next;
};

struct facts_transaction {
  FactAction *actions;
  FactsTransaction *next;
};

/* The ordered indexes of a database and their leaves; their records
 * are the facts layer's own (facts_index.h). */
typedef struct facts_index      FactsIndex;
typedef struct facts_index_leaf FactsIndexLeaf;
/* The values a database finds again without hashing (facts.cpp). */
typedef struct facts_recent     FactsRecent;
/* Facts of a restore waiting for the indexes (facts.cpp). */
typedef struct facts_bulk       FactsBulk;

/* The parts of a database that keep a stamp of their own. */
#define FACTS_PARTS 64

struct facts {
  Set__tag tags;
  Set__fact facts;
  FactsIndex *index;
  FactsIndex *index_spo;
  FactsIndex *index_pos;
  FactsIndex *index_osp;
  Log *log;
  U64 next_id;
  FactsTransaction *transaction;
  Sw ref_count;
  SetPool tag_items;
  SetPool fact_items;
  /* Moves on every addition and removal; a value names one state of
   * one database, so a cache of look-ups checks it in one compare. */
  U64 stamp;
  /* The stamps of its parts: a change takes the new stamp into each
   * part that the facts hooks name for its fact (facts_hooks.h), into
   * every part when they name none or the database changes whole. A
   * cache of look-ups that read only facts of one part checks that
   * part's stamp, which the other changes leave alone. */
  U64 part_stamp[FACTS_PARTS];
  /* Interned values found again by their bits, without hashing
   * (facts.cpp); NULL until one is noted. */
  FactsRecent *recent;
  /* Facts a restore has filed in `facts` and that the indexes receive
   * together, before anything reads or changes them; NULL otherwise. */
  FactsBulk *bulk;
};

#define FACTS_SET_MAX 1024
/* The shape of a skiplist of facts (skiplist_new__fact). */
#define FACTS_SKIPLIST_MAX_HEIGHT 20
#define FACTS_SKIPLIST_SPACING 2.7

TYX_API Facts * facts_init (Facts *facts);
TYX_API Facts * facts_new (void);
TYX_API Facts * facts_new_ref (Facts *facts);
TYX_API void    facts_delete (Facts *facts);
TYX_API void    facts_clean (Facts *facts);

/* The slot of a Facts* cell: always shared. */
TYX_API Facts ** pfacts_init (Facts **dest);
TYX_API Facts ** pfacts_init_cast (Facts **dest, const Sym * const *type,
                                   const Tag *src);
TYX_API Facts ** pfacts_init_copy (Facts **dest, Facts * const *src);
TYX_API void     pfacts_clean (Facts **slot);

TYX_API Tag *   facts_ref_tag (Facts *facts, const Tag *tag);
TYX_API bool    facts_unref_tag (Facts *facts, const Tag *tag);
TYX_API Tag **  facts_find_tag (Facts *facts, const Tag *tag, Tag **dest);

TYX_API Fact *  facts_add_fact (Facts *facts, const Fact *fact);
TYX_API Fact *  facts_add_tags (Facts *facts, const Tag *subject,
                                const Tag *predicate, const Tag *object);
TYX_API Fact ** facts_find_fact (Facts *facts, const Fact *fact,
                                 Fact **dest);
TYX_API Fact ** facts_find_fact_by_tags (Facts *facts, const Tag *subject,
                                         const Tag *predicate,
                                         const Tag *object, Fact **dest);
TYX_API bool *  facts_remove_fact (Facts *facts, const Fact *fact,
                                   bool *dest);
TYX_API bool *  facts_remove_fact_tags (Facts *facts, const Tag *subject,
                                        const Tag *predicate,
                                        const Tag *object, bool *dest);
TYX_API Facts * facts_remove_all (Facts *facts);
TYX_API Fact *  facts_replace_tags (Facts *facts, const Tag *subject,
                                    const Tag *predicate, const Tag *object);
TYX_API Fact *  facts_replace_fact (Facts *facts, const Fact *fact);
/* Leaves the indexes of an empty database waiting, as after a restore
 * of no fact: facts_add_fact files each fact in the set, and each index
 * receives the facts filed so far at once, sorted, when it is first
 * read, then one at a time. A removal drops a fact still waiting from
 * the facts the indexes will receive, unless a later fact orders as
 * equal to it (the indexes then receive their facts first). Reads
 * answer as without it. For a database that holds no fact, has no
 * journal and no open transaction: false otherwise, or without the
 * memory, the database unchanged. */
TYX_API bool    facts_defer_indexes (Facts *facts);
TYX_API S8      facts_compare_pfact_id_reverse (const Fact * const *a,
                                                const Fact * const *b);

/* Transactions. */
TYX_API FactsTransaction * facts_transaction_init (FactsTransaction *t);
TYX_API void    facts_transaction_start (Facts *facts, FactsTransaction *t);
TYX_API void    facts_transaction_end (Facts *facts, FactsTransaction *t);
TYX_API FactsTransaction * facts_transaction_clean (FactsTransaction *t);
/* Frees the chain of action records, not what they refer to. */
TYX_API void fact_action_delete_all (FactAction *action);
TYX_API bool    facts_transaction_find (Facts *facts,
                                        const FactsTransaction *t);
TYX_API Facts * facts_transaction_rollback (Facts *facts,
                                            const FactsTransaction *t);

TYX_EXTERN_C_END

#endif
