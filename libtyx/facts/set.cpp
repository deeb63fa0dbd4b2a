/* tyx: chained hash sets, one template over three element types. */
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "libtyx/facts/set.h"
#include "libtyx/facts/set_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/facts/fact.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/arith/hash.h"
#include "libtyx/arith/hash_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/tag.h"

namespace {

/* What differs between the instances: the element, its hash, its
 * equality, its copy into an item and its release. */
struct FactTraits {
  using Set = Set__fact;
  using Item = SetItem__fact;
  using Cursor = SetCursor__fact;
  using Arg = const Fact *;
  static constexpr const char *add_hash_error = "set_add__fact: fact_hash_uw";
  static constexpr const char *add_item_error =
    "set_add_h__fact: set_item_new__fact";
  // Returns NULL when the value cannot be hashed, which callers must keep apart from an absent
  // element.
  static Uw * hash (Arg data, Uw *dest) { return fact_hash_uw(data, dest); }
  static bool equal (const Item *item, Arg data)
  {
    return compare_fact(&item->data, data) == 0;
  }
  static bool copy (Item *item, Arg data)
  {
    return fact_init_copy(&item->data, data);
  }
  static void release (Item *) {}
};

// Unlike the other two, a tag item owns its value: the copy is made on insertion and must be
// cleaned before the item's memory is given back.
struct TagTraits {
  using Set = Set__tag;
  using Item = SetItem__tag;
  using Cursor = SetCursor__tag;
  using Arg = const Tag *;
  static constexpr const char *add_hash_error = "set_add__tag: tag_hash_uw";
  static constexpr const char *add_item_error =
    "set_add_h__tag: set_item_new__tag";
  static Uw * hash (Arg data, Uw *dest) { return tag_hash_set(data, dest); }
  static bool equal (const Item *item, Arg data)
  {
    return compare_tag(&item->data, data) == 0;
  }
  static bool copy (Item *item, Arg data)
  {
    return tag_init_copy(&item->data, data);
  }
  static void release (Item *item) { tag_clean(&item->data); }
};

struct UwTraits {
  using Set = Set__uw;
  using Item = SetItem__uw;
  using Cursor = SetCursor__uw;
  using Arg = Uw;
  static constexpr const char *add_hash_error = "set_add__uw: uw_hash_uw";
  static constexpr const char *add_item_error =
    "set_add_h__uw: set_item_new__uw";
  static Uw * hash (Arg data, Uw *dest) { return uw_hash_uw(data, dest); }
  static bool equal (const Item *item, Arg data) { return item->data == data; }
  static bool copy (Item *item, Arg data) { item->data = data; return true; }
  static void release (Item *) {}
};

// The pool argument must be the same for all calls on a set: an item goes back where it came from,
// and free() on part of a slab would corrupt the heap. Across these operations, collisions equals
// the count of items minus the number of buckets in use.
template <typename T>
struct SetOps {
  using Set = typename T::Set;
  using Item = typename T::Item;
  using Cursor = typename T::Cursor;
  using Arg = typename T::Arg;

  // max must not be 0, as chains are picked by hash % max. The buckets must start out NULL, since
  // a NULL bucket is what marks an empty chain. Nothing is written to the set when the allocation
  // fails.
  static Set * init (Set *set, Uw max)
  {
    Item **buckets = static_cast<Item **>(alloc_table(max * sizeof(Item *)));
    if (! buckets)
      return nullptr;
    set->collisions = 0;
    set->count = 0;
    set->buckets = buckets;
    set->max = max;
    return set;
  }

  // Without a pool every item is a block of its own.
  static void clean (Set *set, SetPool *pool = nullptr)
  {
    for (Uw i = 0; i < set->max; i++)
      item_delete_all(set->buckets[i], pool);
    alloc_table_free(set->buckets);
    set->buckets = nullptr;
  }

  // Makes an item without linking it: the caller sets the link to it and the counts. usage starts
  // at 0 and is not touched by the set's own operations.
  static Item * item_new (Arg data, Uw hash, Item *next,
                          SetPool *pool = nullptr)
  {
    Item *item = static_cast<Item *>(pool ? set_pool_take(pool)
                                     : alloc(sizeof(Item)));
    if (! item)
      return nullptr;
    if (! T::copy(item, data)) {
      // A failed copy left no value to release, so the memory is given back directly, not through
      // item_delete.
      give_back(item, pool);
      return nullptr;
    }
    item->hash = hash;
    item->next = next;
    item->usage = 0;
    return item;
  }

  static void give_back (Item *item, SetPool *pool)
  {
    if (pool)
      set_pool_give(pool, item);
    else
      free(item);
  }

  static void item_delete (Item *item, SetPool *pool = nullptr)
  {
    // The value goes first, since giving the item to a pool overwrites its first bytes with the
    // free link.
    T::release(item);
    give_back(item, pool);
  }

  static void item_delete_all (Item *item, SetPool *pool = nullptr)
  {
    while (item) {
      // Read before the item goes, as its memory is no longer valid afterwards.
      Item *next = item->next;
      item_delete(item, pool);
      item = next;
    }
  }

  // Compares whole hashes, since a chain mixes all hashes with the same remainder. With max 8,
  // hashes 5 and 13 share bucket 5.
  static Item * get_hash (const Set *set, Uw hash)
  {
    Item *item = set->buckets[hash % set->max];
    while (item && item->hash != hash)
      item = item->next;
    return item;
  }

  // Equal hashes land in the same bucket, so following the chain from the given item finds all
  // later ones without the set.
  static Item * get_hash_next (const Item *item)
  {
    Item *next = item->next;
    while (next && next->hash != item->hash)
      next = next->next;
    return next;
  }

  // Runs the full comparison just on items whose hash agrees, since equal hashes do not prove
  // equal values.
  static Item * get_h (const Set *set, Arg data, Uw hash)
  {
    Item *item = get_hash(set, hash);
    while (item && ! T::equal(item, data))
      item = get_hash_next(item);
    return item;
  }

  // NULL means either absent or not hashable; has tells the two apart.
  static Item * get (const Set *set, Arg data)
  {
    Uw hash;
    if (! T::hash(data, &hash))
      return nullptr;
    return get_h(set, data, hash);
  }

  // Links the item second in the chain, so the bucket itself need not change. head must be the
  // first item of the chain that this hash belongs to, and must not be NULL.
  static Item * add_collision (Set *set, Arg data, Uw hash, Item *head,
                               SetPool *pool = nullptr)
  {
    Item *item = item_new(data, hash, head->next, pool);
    if (! item)
      return nullptr;
    head->next = item;
    set->count++;
    set->collisions++;
    return item;
  }

  // Adding a value already present returns the existing item and leaves the counts as they were.
  static Item * add_h (Set *set, Arg data, Uw hash, SetPool *pool = nullptr)
  {
    if (Item *found = get_h(set, data, hash))
      return found;
    return add_absent_h(set, data, hash, pool);
  }

  // Does no search: the caller must know that the value is absent, or the set gets a duplicate.
  static Item * add_absent_h (Set *set, Arg data, Uw hash,
                              SetPool *pool = nullptr)
  {
    Item **bucket = set->buckets + hash % set->max;
    Item *item;
    if (*bucket)
      item = add_collision(set, data, hash, *bucket, pool);
    else if ((item = item_new(data, hash, nullptr, pool))) {
      *bucket = item;
      set->count++;
    }
    if (! item)
      err_puts(T::add_item_error);
    return item;
  }

  static Item * add (Set *set, Arg data, SetPool *pool = nullptr)
  {
    Uw hash;
    if (! T::hash(data, &hash)) {
      err_puts(T::add_hash_error);
      return nullptr;
    }
    return add_h(set, data, hash, pool);
  }

  // Returns found when the answer is known, or NULL when hashing failed, in which case found is
  // not written.
  static bool * has (const Set *set, Arg data, bool *found)
  {
    Uw hash;
    if (! T::hash(data, &hash))
      return nullptr;
    *found = get_h(set, data, hash) != nullptr;
    return found;
  }

  // Unlinks this very item, found by address, not by value. Its hash is read to pick the chain, so
  // the item must still be alive; one that is not in the chain gives false and changes nothing.
  static bool remove_item (Set *set, Item *item, SetPool *pool = nullptr)
  {
    if (! item)
      return false;
    Item **link = set->buckets + item->hash % set->max;
    Item **bucket = link;
    while (*link && *link != item)
      link = &(*link)->next;
    if (! *link)
      return false;
    *link = item->next;
    item_delete(item, pool);
    set->count--;
    // A chain of n items counts n - 1 collisions. Going from 3 items to 2 drops one, while
    // removing the last item leaves the bucket empty and the number unchanged. bucket still points
    // at the chain's start here, unlike link.
    if (*bucket)
      set->collisions--;
    return true;
  }

  // Passes no pool, so the item is freed as a block of its own. A missing value ends as a NULL
  // item and gives false.
  static bool remove (Set *set, Arg data)
  {
    return remove_item(set, get(set, data));
  }

  // Empties the chains but keeps the table at its size, so the set can be filled again at once.
  static void remove_all (Set *set, SetPool *pool = nullptr)
  {
    for (Uw i = 0; i < set->max; i++) {
      item_delete_all(set->buckets[i], pool);
      set->buckets[i] = nullptr;
    }
    set->count = 0;
    set->collisions = 0;
  }

  // Builds a second set of copies and swaps it in when all are made, so a failure leaves the old
  // set whole. Pointers to the old items become invalid and use counts start again at 0, and it
  // works without a pool; grow avoids all three.
  static Set * resize (Set *set, Uw max)
  {
    if (max == set->max)
      return set;
    Set fresh;
    if (! init(&fresh, max))
      return nullptr;
    for (Uw i = 0; i < set->max; i++)
      for (Item *item = set->buckets[i]; item; item = item->next)
        if (! add_h(&fresh, arg(item), item->hash)) {
          clean(&fresh);
          return nullptr;
        }
    clean(set);
    *set = fresh;
    return set;
  }

  // The same chains as a resize builds (each bucket's first item,
  // then the later ones newest first), made of the items themselves,
  // so pointers into them and their use counts stay valid.
  static Set * grow (Set *set, Uw max)
  {
    if (max == set->max)
      return set;
    // This allocation is the one step that can fail, and it comes before any item is moved: the
    // set is either unchanged or fully moved.
    Item **buckets = static_cast<Item **>(alloc_table(max * sizeof(Item *)));
    if (! buckets)
      return nullptr;
    Uw collisions = 0;
    for (Uw i = 0; i < set->max; i++) {
      Item *item = set->buckets[i];
      while (item) {
        // Saved first, as relinking the item below overwrites its next.
        Item *next = item->next;
        Item **bucket = buckets + item->hash % max;
        // Collisions are counted afresh because chains split. Hashes 5 and 13 share a bucket at
        // max 8 and make one collision; at max 16 they part and make none. The item count does not
        // change.
        if (*bucket) {
          item->next = (*bucket)->next;
          (*bucket)->next = item;
          collisions++;
        }
        else {
          item->next = nullptr;
          *bucket = item;
        }
        item = next;
      }
    }
    alloc_table_free(set->buckets);
    set->buckets = buckets;
    set->max = max;
    set->collisions = collisions;
    return set;
  }

  static Arg arg (const Item *item)
  {
    // Decided at compile time: element types passed by pointer give the address inside the item,
    // plain numbers the value.
    if constexpr (std::is_pointer_v<Arg>)
      return &item->data;
    else
      return item->data;
  }

  static Cursor * cursor_init (Set *set, Cursor *cursor)
  {
    cursor->set = set;
    cursor->index = 0;
    cursor->item = nullptr;
    cursor->count = 0;
    return cursor;
  }

  static Item * cursor_next_index (Cursor *cursor)
  {
    const Set *set = cursor->set;
    // Stops at the first filled bucket, with index already past it. When an item is already
    // current it is returned as is, so cursor_next clears the way by stepping along the chain
    // first.
    while (cursor->index < set->max && ! cursor->item)
      cursor->item = set->buckets[cursor->index++];
    return cursor->item;
  }

  static Item * cursor_next (Cursor *cursor)
  {
    // Stops as soon as all items were seen, which spares a scan of the empty buckets at the end of
    // the table.
    if (cursor->count == cursor->set->count)
      return nullptr;
    // Reads the link of the item returned last, so that item must not be removed between two
    // steps.
    if (cursor->item)
      cursor->item = cursor->item->next;
    if (! cursor->item && ! cursor_next_index(cursor))
      return nullptr;
    cursor->count++;
    return cursor->item;
  }
};

} // namespace

// Gives the functions of one element type C linkage and names ending in the suffix. None of them
// passes a pool, so those that make or free items are for sets with items of their own; pooled
// sets go through the pooled functions further down.
#define TYX_SET_DEFINE(SUFFIX, TRAITS)                                        \
  extern "C" {                                                                \
  using Ops##SUFFIX = SetOps<TRAITS>;                                         \
  Set##SUFFIX * set_init##SUFFIX (Set##SUFFIX *set, Uw max)                   \
  { return Ops##SUFFIX::init(set, max); }                                     \
  void set_clean##SUFFIX (Set##SUFFIX *set) { Ops##SUFFIX::clean(set); }      \
  SetItem##SUFFIX * set_add##SUFFIX (Set##SUFFIX *set, TRAITS::Arg data)      \
  { return Ops##SUFFIX::add(set, data); }                                     \
  SetItem##SUFFIX * set_add_h##SUFFIX (Set##SUFFIX *set, TRAITS::Arg data,    \
                                       Uw hash)                               \
  { return Ops##SUFFIX::add_h(set, data, hash); }                             \
  SetItem##SUFFIX * set_add_collision##SUFFIX                                 \
    (Set##SUFFIX *set, TRAITS::Arg data, Uw hash, SetItem##SUFFIX *head)      \
  { return Ops##SUFFIX::add_collision(set, data, hash, head); }               \
  SetItem##SUFFIX * set_get##SUFFIX (const Set##SUFFIX *set,                  \
                                     TRAITS::Arg data)                        \
  { return Ops##SUFFIX::get(set, data); }                                     \
  SetItem##SUFFIX * set_get_h##SUFFIX (const Set##SUFFIX *set,                \
                                       TRAITS::Arg data, Uw hash)             \
  { return Ops##SUFFIX::get_h(set, data, hash); }                             \
  SetItem##SUFFIX * set_get_hash##SUFFIX (const Set##SUFFIX *set, Uw hash)    \
  { return Ops##SUFFIX::get_hash(set, hash); }                                \
  SetItem##SUFFIX * set_get_hash_next##SUFFIX (const SetItem##SUFFIX *item)   \
  { return Ops##SUFFIX::get_hash_next(item); }                                \
  bool * set_has##SUFFIX (const Set##SUFFIX *set, TRAITS::Arg data,           \
                          bool *found)                                        \
  { return Ops##SUFFIX::has(set, data, found); }                              \
  bool set_remove##SUFFIX (Set##SUFFIX *set, TRAITS::Arg data)                \
  { return Ops##SUFFIX::remove(set, data); }                                  \
  bool set_remove_item##SUFFIX (Set##SUFFIX *set, SetItem##SUFFIX *item)      \
  { return Ops##SUFFIX::remove_item(set, item); }                             \
  void set_remove_all##SUFFIX (Set##SUFFIX *set)                              \
  { Ops##SUFFIX::remove_all(set); }                                           \
  Set##SUFFIX * set_resize##SUFFIX (Set##SUFFIX *set, Uw max)                 \
  { return Ops##SUFFIX::resize(set, max); }                                  \
  SetCursor##SUFFIX * set_cursor_init##SUFFIX (Set##SUFFIX *set,              \
                                               SetCursor##SUFFIX *cursor)     \
  { return Ops##SUFFIX::cursor_init(set, cursor); }                           \
  SetItem##SUFFIX * set_cursor_next##SUFFIX (SetCursor##SUFFIX *cursor)       \
  { return Ops##SUFFIX::cursor_next(cursor); }                                \
  SetItem##SUFFIX * set_cursor_next_index##SUFFIX (SetCursor##SUFFIX *cursor) \
  { return Ops##SUFFIX::cursor_next_index(cursor); }                          \
  SetItem##SUFFIX * set_item_new##SUFFIX (TRAITS::Arg data, Uw hash,          \
                                          SetItem##SUFFIX *next)              \
  { return Ops##SUFFIX::item_new(data, hash, next); }                         \
  void set_item_delete##SUFFIX (SetItem##SUFFIX *item)                        \
  { Ops##SUFFIX::item_delete(item); }                                         \
  void set_item_delete_all##SUFFIX (SetItem##SUFFIX *item)                    \
  { Ops##SUFFIX::item_delete_all(item); }                                     \
  }

TYX_SET_DEFINE(__fact, FactTraits)
TYX_SET_DEFINE(__tag, TagTraits)
TYX_SET_DEFINE(__uw, UwTraits)

void set_pool_init (SetPool *pool, Uw size)
{
  *pool = SetPool{};
  // Must be the size of the set's items, and at least that of a pointer, since a free item holds
  // the link to the next free one.
  pool->size = size;
}

namespace {

// A slab starts with its link; the items follow, aligned as any record.
constexpr Uw SLAB_HEAD = alignof(max_align_t);
constexpr Uw SLAB_ITEMS_FIRST = 16;
// Slabs double while they stay under this size, so that a small
// database stays small; a pool past it takes a huge page per slab.
constexpr Uw SLAB_SMALL_MAX = Uw(512) << 10;

// Called when the current slab is used up, so moving next and end to the new slab loses no items.
// On failure the pool is left as it was.
bool add_slab (SetPool *pool)
{
  Uw n = pool->slab_items ? pool->slab_items : SLAB_ITEMS_FIRST;
  // With 64-byte items and a head of 16, slabs hold 16, 32 and so on up to 4096 items; 8192 would
  // need 524304 bytes, over the limit of 524288, so that step takes a huge page, and n becomes as
  // many items as fit in it.
  bool huge = SLAB_HEAD + n * pool->size > SLAB_SMALL_MAX;
  if (huge)
    n = (ALLOC_HUGE_PAGE - SLAB_HEAD) / pool->size;
  // Unfilled: set_pool_take clears each item as it hands it out, and a
  // page of the slab is touched only once an item on it is taken.
  char *slab = static_cast<char *>(huge ? alloc_huge()
                                   : alloc_uninit(SLAB_HEAD + n * pool->size));
  if (! slab)
    return false;
  *reinterpret_cast<void **>(slab) = pool->slabs;
  // Linked into the list so that set_pool_clean finds it. That function calls free on every slab,
  // whichever of the two allocations made it.
  pool->slabs = slab;
  pool->next = slab + SLAB_HEAD;
  pool->end = pool->next + n * pool->size;
  // A small slab doubles the number for the next one; a huge one keeps it, being of fixed size.
  pool->slab_items = huge ? n : n * 2;
  return true;
}

} // namespace

void * set_pool_take (SetPool *pool)
{
  // Items given back are used first, the latest one before the others, and the slab is cut further
  // when none is left.
  void *item = pool->free;
  if (item)
    pool->free = *static_cast<void **>(item);
  else {
    // A fresh pool has next and end both NULL, so the first take also lands here. The test for
    // equality is enough because end lies a whole number of items after next.
    if (pool->next == pool->end && ! add_slab(pool))
      return nullptr;
    item = pool->next;
    pool->next += pool->size;
  }
  // Slabs come unfilled: every item is filled as it is taken.
  memset(item, 0, pool->size);
  return item;
}

// Overwrites the start of the item with the link, so whatever the item owned must be released
// before. The memory stays with the pool until set_pool_clean.
void set_pool_give (SetPool *pool, void *item)
{
  *static_cast<void **>(item) = pool->free;
  pool->free = item;
}

void set_pool_clean (SetPool *pool)
{
  for (void *slab = pool->slabs; slab; ) {
    // The link lies inside the slab, so it is read before the slab is freed.
    void *next = *static_cast<void **>(slab);
    free(slab);
    slab = next;
  }
  // Leaves an empty pool of the same item size, ready for use, whose slabs start small again.
  // Items taken earlier are all invalid from here on.
  set_pool_init(pool, pool->size);
}

// The caller must have searched the set already, since a fact that is present would be added
// twice.
SetItem__fact * set_add_absent_h__fact (Set__fact *set, const Fact *data,
                                        Uw hash, SetPool *pool)
{
  // At the front of its chain, whose first item then need not be read:
  // the fact set is searched, never walked in order.
  SetItem__fact **bucket = set->buckets + hash % set->max;
  SetItem__fact *item = SetOps<FactTraits>::item_new(data, hash, *bucket,
                                                     pool);
  if (! item) {
    err_puts(FactTraits::add_item_error);
    return nullptr;
  }
  // Tested before the bucket is replaced: a chain that already had a first item gains one
  // collision.
  if (*bucket)
    set->collisions++;
  *bucket = item;
  set->count++;
  return item;
}

bool set_remove_item_pooled__fact (Set__fact *set, SetItem__fact *item,
                                   SetPool *pool)
{
  return SetOps<FactTraits>::remove_item(set, item, pool);
}

void set_remove_all_pooled__fact (Set__fact *set, SetPool *pool)
{
  // Fact items hold nothing to release: the buckets empty and the
  // slabs go whole.
  memset(set->buckets, 0, set->max * sizeof(SetItem__fact *));
  // The table and max are kept, so the set can take facts again at once, from a pool that starts
  // over.
  set->count = 0;
  set->collisions = 0;
  set_pool_clean(pool);
}

// Unlike removing all facts this also frees the table, so the set must be initialised again before
// use.
void set_clean_pooled__fact (Set__fact *set, SetPool *pool)
{
  alloc_table_free(set->buckets);
  set->buckets = nullptr;
  set->count = 0;
  set->collisions = 0;
  set_pool_clean(pool);
}

SetItem__tag * set_add_pooled__tag (Set__tag *set, const Tag *data,
                                    SetPool *pool)
{
  return SetOps<TagTraits>::add(set, data, pool);
}

// Lets a caller hash a value once and pass the result to set_add_pooled_h__tag; it is the same
// hash that the set computes for itself.
Uw * set_hash__tag (const Tag *data, Uw *dest)
{
  if (! TagTraits::hash(data, dest)) {
    err_puts(TagTraits::add_hash_error);
    return nullptr;
  }
  return dest;
}

// The hash must come from set_hash__tag for this same value. Another one would place the item in a
// chain where lookups do not find it.
SetItem__tag * set_add_pooled_h__tag (Set__tag *set, const Tag *data,
                                      Uw hash, SetPool *pool)
{
  return SetOps<TagTraits>::add_h(set, data, hash, pool);
}

bool set_remove_item_pooled__tag (Set__tag *set, SetItem__tag *item,
                                  SetPool *pool)
{
  return SetOps<TagTraits>::remove_item(set, item, pool);
}

void set_clean_pooled__tag (Set__tag *set, SetPool *pool)
{
  // Each value is released; the items go with their slabs.
  for (Uw i = 0; i < set->max; i++)
    for (SetItem__tag *item = set->buckets[i]; item; item = item->next)
      tag_clean(&item->data);
  alloc_table_free(set->buckets);
  set->buckets = nullptr;
  // Last, because the values cleaned above lie inside the slabs.
  set_pool_clean(pool);
}

// Needs no pool, since items are relinked and neither made nor freed. It suits pooled sets, which
// set_resize__fact does not, as that frees each old item as its own block.
Set__fact * set_grow__fact (Set__fact *set, Uw max)
{
  return SetOps<FactTraits>::grow(set, max);
}

// No value is copied or cleaned, so pointers to the stored tags remain valid across the growth.
Set__tag * set_grow__tag (Set__tag *set, Uw max)
{
  return SetOps<TagTraits>::grow(set, max);
}
