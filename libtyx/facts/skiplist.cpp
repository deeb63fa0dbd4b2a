/* tyx: skiplists of facts. */
#include <cstdlib>
#include <cstring>
#include "libtyx/facts/skiplist.h"
#include "libtyx/base/alloc.h"
#include "libtyx/arith/compare.h"
#include "libtyx/facts/skiplist_internal.h"

namespace {

// Heights come from a small generator of this thread, seeded once from
// the system's random source: a system call per inserted fact would
// cost more than the insertion itself.
thread_local U64 g_height_state;
thread_local bool g_height_seeded;

// Steps the state by a constant, multiplies it by a scrambled copy of itself into 128 bits and
// folds both halves into the result.
U64 height_next ()
{
  if (! g_height_seeded) {
    arc4random_buf(&g_height_state, sizeof(g_height_state));
    g_height_seeded = true;
  }
  // wyrand
  g_height_state += 0xa0761d6478bd642fULL;
  unsigned __int128 m = (unsigned __int128) g_height_state *
    (g_height_state ^ 0xe7037ed1a0b428dbULL);
  return (U64) (m >> 64) ^ (U64) m;
}

// Uniform from 0 to top.
U64 height_draw (U64 top)
{
  U64 x = height_next();
  // With this top, top + 1 would wrap to 0 and every draw would be 0.
  if (top == UINT64_MAX)
    return x;
  // The high half of the product scales x to the range without a division: with top 9, x = 2^63
  // gives 5.
  return (U64) (((unsigned __int128) x * (top + 1)) >> 64);
}

// A predecessor record of any height, on the caller's stack.
struct PredRecord {
  // 255 is the largest U8 height, so the links of any max_height fit. Only the links get filled:
  // fact and height stay unset and must not be read.
  alignas(SkiplistNode__fact) unsigned char
    bytes[sizeof(SkiplistNode__fact) + 255 * sizeof(SkiplistNode__fact *)];
  SkiplistNode__fact * node ()
  {
    return reinterpret_cast<SkiplistNode__fact *>(bytes);
  }
};

} // namespace

// Leaves in pred->next[l] the last node before `fact` on level l, or the head. With facts 10, 20,
// 30 and only 20 on level 1, a search for 15 stops at 20 and records the head there; on level 0 it
// passes 10, meets 20 again as `stop` and records 10.
void skiplist_pred_fill__fact (const Skiplist__fact *skiplist,
                               const Fact *fact, SkiplistNode__fact *pred)
{
  // The node reached on a level already sorts before `fact` (or is
  // the head), and the node that stopped the walk one level up does
  // not: neither is compared again.
  SkiplistNode__fact *node = skiplist->head;
  const SkiplistNode__fact *stop = nullptr;
  for (int l = skiplist->max_height - 1; l >= 0; l--) {
    SkiplistNode__fact *n = node->next[l];
    while (n && n != stop) {
      // The walk is bound by memory latency: fetch the next node and
      // the one below while this one is compared.
      __builtin_prefetch(n->next[l]);
      if (l)
        __builtin_prefetch(n->next[l - 1]);
      // An equal fact ends the walk too, so callers find it at pred->next[0]->next[0].
      if (skiplist->compare(fact, n->fact) <= 0)
        break;
      node = n;
      n = n->next[l];
    }
    stop = n;
    pred->next[l] = node;
  }
}

Skiplist__fact * skiplist_new__fact (U8 max_height, F64 spacing)
{
  // The head needs a link on level 0, and the height draw reads the last table entry.
  if (! max_height)
    return nullptr;
  Skiplist__fact *skiplist = static_cast<Skiplist__fact *>
    (alloc(sizeof(Skiplist__fact) + max_height * sizeof(U64)));
  if (! skiplist)
    return nullptr;
  // The head is the last thing init allocates, so after a failure only the record is left to free.
  if (! skiplist_init__fact(skiplist, max_height, spacing)) {
    free(skiplist);
    return nullptr;
  }
  return skiplist;
}

// The caller's memory must have room for max_height table entries behind the record.
Skiplist__fact * skiplist_init__fact (Skiplist__fact *skiplist,
                                      U8 max_height, F64 spacing)
{
  skiplist->max_height = max_height;
  if (! skiplist_height_table_init__fact(skiplist, spacing))
    return nullptr;
  SkiplistNode__fact *head = skiplist_node_new__fact(nullptr, max_height);
  if (! head)
    return nullptr;
  skiplist->head = head;
  skiplist->compare = compare_fact;
  skiplist->length = 0;
  return skiplist;
}

// Entry i is the sum of the powers of spacing from 1 to i + 2. Spacing 2 and max_height 3 give 6,
// 14, 30: of the 31 draws from 0 to 30, 7 give height 3, 8 give height 2 and 16 give height 1.
Skiplist__fact * skiplist_height_table_init__fact (Skiplist__fact *skiplist,
                                                   F64 spacing)
{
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

// The head is gone afterwards, so the list needs a new init before any other call.
void skiplist_clean__fact (Skiplist__fact *skiplist)
{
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
    SkiplistNode__fact *next = node->next[0];
    skiplist_node_delete__fact(node);
    node = next;
  }
  // The head's links still point at freed nodes on the levels those nodes reached.
  for (U8 l = 0; l < skiplist->max_height; l++)
    skiplist->head->next[l] = nullptr;
  skiplist->length = 0;
}

// The record is a node of its own, outside the list: the caller frees it with
// skiplist_node_delete__fact, and it goes stale when the list changes.
SkiplistNode__fact * skiplist_pred__fact (const Skiplist__fact *skiplist,
                                          const Fact *fact)
{
  SkiplistNode__fact *pred =
    skiplist_node_new__fact(nullptr, skiplist->max_height);
  if (! pred)
    return nullptr;
  skiplist_pred_fill__fact(skiplist, fact, pred);
  return pred;
}

U8 skiplist_random_height__fact (const Skiplist__fact *skiplist)
{
  U64 r = height_draw(skiplist->height_table[skiplist->max_height - 1]);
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
  free(node);
}

SkiplistNode__fact * skiplist_node_insert__fact (SkiplistNode__fact *node,
                                                 SkiplistNode__fact *pred)
{
  for (U8 l = 0; l < node->height; l++) {
    // The node takes over the successor first; in the other order it would link to itself. The
    // length is left to the caller.
    node->next[l] = pred->next[l]->next[l];
    pred->next[l]->next[l] = node;
  }
  return node;
}

// When an equal fact is present, its node is returned and the new fact is not stored. NULL leaves
// the list unchanged, since linking starts only after the allocation.
SkiplistNode__fact * skiplist_insert__fact (Skiplist__fact *skiplist,
                                            Fact *fact)
{
  PredRecord record;
  SkiplistNode__fact *pred = record.node();
  skiplist_pred_fill__fact(skiplist, fact, pred);
  SkiplistNode__fact *next = pred->next[0]->next[0];
  if (next && skiplist->compare(fact, next->fact) == 0)
    return next;
  SkiplistNode__fact *node =
    skiplist_node_new__fact(fact, skiplist_random_height__fact(skiplist));
  if (! node)
    return nullptr;
  skiplist_node_insert__fact(node, pred);
  skiplist->length++;
  return node;
}

bool skiplist_remove__fact (Skiplist__fact *skiplist, const Fact *fact)
{
  PredRecord record;
  SkiplistNode__fact *pred = record.node();
  skiplist_pred_fill__fact(skiplist, fact, pred);
  SkiplistNode__fact *next = pred->next[0]->next[0];
  if (! next || skiplist->compare(fact, next->fact) != 0)
    return false;
  // No two facts compare equal, so on each level the node reaches, the recorded predecessor links
  // straight to it.
  for (U8 l = 0; l < next->height; l++)
    pred->next[l]->next[l] = next->next[l];
  skiplist->length--;
  skiplist_node_delete__fact(next);
  return true;
}

SkiplistNode__fact * skiplist_find__fact (const Skiplist__fact *skiplist,
                                          const Fact *fact)
{
  SkiplistNode__fact *node = skiplist->head;
  for (int l = skiplist->max_height - 1; l >= 0; l--) {
    SkiplistNode__fact *n = node->next[l];
    while (n && skiplist->compare(fact, n->fact) > 0) {
      node = n;
      n = n->next[l];
    }
    // A match on an upper level ends the search early; otherwise it goes on one level down from
    // the last smaller node.
    if (n && skiplist->compare(fact, n->fact) == 0)
      return n;
  }
  return nullptr;
}
