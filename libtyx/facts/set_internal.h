/* tyx: shortcuts of the facts database into its sets, and the pools
 * their items come from. Not exported. */
#ifndef TYX_SET_INTERNAL_H
#define TYX_SET_INTERNAL_H

#include "libtyx/facts/set.h"

/* Pools of records of one size: a facts database takes the items of
 * its two sets, and each of its indexes its nodes, from pools of their
 * own. Items are zero-filled when taken; NULL when a slab cannot be
 * allocated. A pool past half a megabyte takes a huge page per slab
 * (alloc_huge). Cleaning a pool frees every item it gave out. */
void   set_pool_init (SetPool *pool, Uw size);
void * set_pool_take (SetPool *pool);
void   set_pool_give (SetPool *pool, void *item);
void   set_pool_clean (SetPool *pool);

/* Adds an element known to be absent, with its hash, at the front of
 * its chain; NULL (set unchanged) when the item cannot be made. */
SetItem__fact * set_add_absent_h__fact (Set__fact *set, const Fact *data,
                                        Uw hash, SetPool *pool);

/* Asks for the bucket of a hash ahead of its use. */
inline void set_prefetch__fact (const Set__fact *set, Uw hash)
{
  __builtin_prefetch(set->buckets + hash % set->max);
}

inline void set_prefetch__tag (const Set__tag *set, Uw hash)
{
  __builtin_prefetch(set->buckets + hash % set->max);
}

/* set_add_pooled__tag in two steps: the hash a set of tags files a
 * value under (NULL after the report of a value that cannot be
 * hashed), then the addition under that hash. */
Uw * set_hash__tag (const Tag *data, Uw *dest);
SetItem__tag * set_add_pooled_h__tag (Set__tag *set, const Tag *data,
                                      Uw hash, SetPool *pool);

/* As set_remove_item__fact and set_add__tag, set_remove_item__tag with
 * the items of a pool. */
bool set_remove_item_pooled__fact (Set__fact *set, SetItem__fact *item,
                                   SetPool *pool);
SetItem__tag * set_add_pooled__tag (Set__tag *set, const Tag *data,
                                    SetPool *pool);
bool set_remove_item_pooled__tag (Set__tag *set, SetItem__tag *item,
                                  SetPool *pool);

/* Drops every fact item at once: the facts hold nothing to release. */
void set_remove_all_pooled__fact (Set__fact *set, SetPool *pool);
/* Frees the fact items and the buckets at once, without emptying the
 * buckets first: the facts hold nothing to release. */
void set_clean_pooled__fact (Set__fact *set, SetPool *pool);
/* Releases every value, then frees the items and the buckets. */
void set_clean_pooled__tag (Set__tag *set, SetPool *pool);

/* Rebuilds the chains over `max` buckets in the order a resize gives,
 * moving the items instead of copying them: pointers into the items
 * and their use counts stay valid. NULL (set unchanged) when the new
 * bucket array cannot be allocated. */
Set__fact * set_grow__fact (Set__fact *set, Uw max);
Set__tag * set_grow__tag (Set__tag *set, Uw max);

#endif
