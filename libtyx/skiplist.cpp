/* tyx: skiplists of facts. */
#include <cstdlib>
#include "skiplist.h"
#include "alloc.h"
#include "compare.h"
#include "fixed_width.h"
#include "skiplist_internal.h"

// Zero levels are refused because choosing a node height reads the table entry at max_height - 1.
// The record and its height table share one allocation, with one U64 for each level.
Skiplist__fact * skiplist_new__fact (U8 max_height, F64 spacing)
{
  if (! max_height)
    return nullptr;
  Skiplist__fact *skiplist = static_cast<Skiplist__fact *>
    (alloc(sizeof(Skiplist__fact) + max_height * sizeof(U64)));
  if (! skiplist)
    return nullptr;
  if (! skiplist_init__fact(skiplist, max_height, spacing)) {
    free(skiplist);
    return nullptr;
  }
  return skiplist;
}

Skiplist__fact * skiplist_init__fact (Skiplist__fact *skiplist,
                                      U8 max_height, F64 spacing)
{
  skiplist->max_height = max_height;
  // max_height must be set before this call, which uses it as the number of table entries to fill.
  if (! skiplist_height_table_init__fact(skiplist, spacing))
    return nullptr;
  // The head carries no fact and has every level, so each level's chain has a starting point.
  SkiplistNode__fact *head = skiplist_node_new__fact(nullptr, max_height);
  if (! head)
    return nullptr;
  skiplist->head = head;
  skiplist->compare = compare_fact;
  skiplist->length = 0;
  return skiplist;
}

Skiplist__fact * skiplist_height_table_init__fact (Skiplist__fact *skiplist,
                                                   F64 spacing)
{
  // Each entry is a running sum of powers of spacing, starting with the first two. A spacing of 2
  // and three levels give 6, 14 and 30.
  F64 power = spacing;
  F64 sum = spacing;
  for (U8 i = 0; i < skiplist->max_height; i++) {
    power *= spacing;
    sum += power;
    if (sum > 18446744073709551616.0)
      return nullptr;
    skiplist->height_table[i] = (U64) sum;
  }
  return skiplist;
}

void skiplist_delete__fact (Skiplist__fact *skiplist)
{
  skiplist_clean__fact(skiplist);
  free(skiplist);
}

void skiplist_clean__fact (Skiplist__fact *skiplist)
{
  // The nodes are reached through the head, so they go before it. The facts are not freed, and the
  // list needs a new init before further use.
  skiplist_remove_all__fact(skiplist);
  skiplist_node_delete__fact(skiplist->head);
  skiplist->head = nullptr;
}

void skiplist_remove_all__fact (Skiplist__fact *skiplist)
{
  // Every node goes: unlinking them level by level from the head
  // gives the same result as removing each by key, without searches.
  SkiplistNode__fact *node = skiplist->head->next[0];
  while (node) {
    // The link is read before the node that holds it is freed.
    SkiplistNode__fact *next = node->next[0];
    skiplist_node_delete__fact(node);
    node = next;
  }
  // The head's links still point at freed nodes on the levels that were in use; clearing them
  // leaves a list that can be filled again.
  for (U8 l = 0; l < skiplist->max_height; l++)
    skiplist->head->next[l] = nullptr;
  skiplist->length = 0;
}

// Builds a temporary node whose next[l] is the last node on level l that sorts before fact, or the
// head if there is none. With 10, 20 and 30 stored, a search for 25 gives 20 on level 0. The
// caller must delete the result.
SkiplistNode__fact * skiplist_pred__fact (const Skiplist__fact *skiplist,
                                          const Fact *fact)
{
  SkiplistNode__fact *pred =
    skiplist_node_new__fact(nullptr, skiplist->max_height);
  if (! pred)
    return nullptr;
  SkiplistNode__fact *node = skiplist->head;
  // The index is signed because an unsigned one could never drop below zero to end the loop.
  for (int l = skiplist->max_height - 1; l >= 0; l--) {
    SkiplistNode__fact *n = node;
    // The walk starts on the current node, at first the head with its null fact, so compare must
    // rank fact above null for the walk to move on.
    while (n && skiplist->compare(fact, n->fact) > 0) {
      node = n;
      n = n->next[l];
    }
    pred->next[l] = node;
  }
  return pred;
}

U8 skiplist_random_height__fact (const Skiplist__fact *skiplist)
{
  U64 r;
  u64_random_uniform
    (&r, skiplist->height_table[skiplist->max_height - 1]);
  // The height must not exceed max_height, since insertion reads one predecessor for each level of
  // the new node.
  return skiplist_height_for__fact(skiplist, r);
}

SkiplistNode__fact * skiplist_node_new__fact (Fact *fact, U8 height)
{
  SkiplistNode__fact *node = static_cast<SkiplistNode__fact *>
    (alloc(sizeof(SkiplistNode__fact) +
           height * sizeof(SkiplistNode__fact *)));
  if (! node)
    return nullptr;
  return skiplist_node_init(node, fact, height);
}

SkiplistNode__fact * skiplist_node_init (SkiplistNode__fact *node,
                                         Fact *fact, U8 height)
{
  node->fact = fact;
  node->height = height;
  for (U8 l = 0; l < height; l++)
    node->next[l] = nullptr;
  return node;
}

void skiplist_node_delete__fact (SkiplistNode__fact *node)
{
  // Only the node is freed; the fact it points to is left to its owner.
  free(node);
}

SkiplistNode__fact * skiplist_node_insert__fact (SkiplistNode__fact *node,
                                                 SkiplistNode__fact *pred)
{
  for (U8 l = 0; l < node->height; l++) {
    // The new node takes over the old link before the predecessor's link is overwritten. Putting
    // 20 between 10 and 30 sets 20 to 30 first, then 10 to 20.
    node->next[l] = pred->next[l]->next[l];
    pred->next[l]->next[l] = node;
  }
  return node;
}

SkiplistNode__fact * skiplist_insert__fact (Skiplist__fact *skiplist,
                                            Fact *fact)
{
  SkiplistNode__fact *pred = skiplist_pred__fact(skiplist, fact);
  if (! pred)
    return nullptr;
  // This is the first node that does not sort before fact, so it is the only place an equal one
  // can be.
  SkiplistNode__fact *next = pred->next[0]->next[0];
  if (next && skiplist->compare(fact, next->fact) == 0) {
    skiplist_node_delete__fact(pred);
    // For a duplicate the stored node is returned and length stays the same; the caller's fact is
    // not linked in.
    return next;
  }
  SkiplistNode__fact *node =
    skiplist_node_new__fact(fact, skiplist_random_height__fact(skiplist));
  if (! node) {
    skiplist_node_delete__fact(pred);
    return nullptr;
  }
  skiplist_node_insert__fact(node, pred);
  skiplist->length++;
  skiplist_node_delete__fact(pred);
  return node;
}

bool skiplist_remove__fact (Skiplist__fact *skiplist, const Fact *fact)
{
  SkiplistNode__fact *pred = skiplist_pred__fact(skiplist, fact);
  if (! pred)
    return false;
  SkiplistNode__fact *next = pred->next[0]->next[0];
  if (! next || skiplist->compare(fact, next->fact) != 0) {
    skiplist_node_delete__fact(pred);
    return false;
  }
  // Facts are unique in the list, so on each of its levels the node directly follows the recorded
  // predecessor and can be bypassed there.
  for (U8 l = 0; l < next->height; l++)
    pred->next[l]->next[l] = next->next[l];
  skiplist->length--;
  skiplist_node_delete__fact(pred);
  skiplist_node_delete__fact(next);
  return true;
}

SkiplistNode__fact * skiplist_find__fact (const Skiplist__fact *skiplist,
                                          const Fact *fact)
{
  SkiplistNode__fact *node = skiplist->head;
  for (int l = skiplist->max_height - 1; l >= 0; l--) {
    // Starts after the current node, so the head's null fact is never compared. Unlike
    // skiplist_pred__fact it allocates nothing, and it stops at the highest level where an equal
    // fact turns up.
    SkiplistNode__fact *n = node->next[l];
    while (n && skiplist->compare(fact, n->fact) > 0) {
      node = n;
      n = n->next[l];
    }
    if (n && skiplist->compare(fact, n->fact) == 0)
      return n;
  }
  return nullptr;
}
