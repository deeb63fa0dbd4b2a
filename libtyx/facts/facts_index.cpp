/* tyx: the ordered indexes of the facts database, B+ trees of fact
 * pointers. */
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "libtyx/facts/facts_index.h"
#include "libtyx/base/alloc.h"

namespace {

constexpr U32 W = FACTS_INDEX_WIDTH;
// A node below a quarter full is merged with a sibling or takes some
// of its entries.
constexpr U32 LOW_FILL = W / 4;
constexpr int MAX_HEIGHT = FACTS_INDEX_MAX_HEIGHT;

using Leaf = FactsIndexLeaf;
using Inner = FactsIndexInner;
using Node = FactsIndexNode;
using Path = FactsIndexPath;

Leaf * leaf_new ()
{
  return static_cast<Leaf *>(alloc(sizeof(Leaf)));
}

Inner * inner_new ()
{
  return static_cast<Inner *>(alloc(sizeof(Inner)));
}

void node_delete_all (Node *node, U8 height)
{
  if (height) {
    Inner *inner = static_cast<Inner *>(node);
    for (U32 i = 0; i < inner->count; i++)
      node_delete_all(inner->child[i], height - 1);
  }
  free(node);
}

// Frees the inner nodes of a tree, not its leaves.
void inner_delete_all (Node *node, U8 height)
{
  if (! height)
    return;
  Inner *inner = static_cast<Inner *>(node);
  for (U32 i = 0; i < inner->count; i++)
    inner_delete_all(inner->child[i], height - 1);
  free(inner);
}

Fact * lowest (const Node *node, U8 height)
{
  return height ? static_cast<const Inner *>(node)->low[0]
    : static_cast<const Leaf *>(node)->fact[0];
}

// The order of an index, its places compared inline: a search makes
// no call for the pairs compare_place settles alone.
[[gnu::always_inline]] inline S8 compare_in (const FactsIndex *index,
                                             const Fact *a, const Fact *b)
{
  if (index->by_id)
    return index->compare(a, b);
  return fact_order::compare_places(a, b, index->place[0], index->place[1],
                                    index->place[2]);
}

Fact * highest (const FactsIndex *index)
{
  return index->last->fact[index->last->count - 1];
}

// A search for the slot of a key, down from the root: in each inner
// node the last child whose lowest fact does not sort after the key
// (the first when all do), then in the leaf the first slot whose fact
// does not sort before it (with `after`, that sorts after it). Each
// step makes one compare, so several searches can take turns.
struct Seek {
  const FactsIndex *index;
  const Fact *key;
  Path *path;
  Node *node;
  U32 lo;
  U32 hi;
  U8 depth;
  bool after;
  // In the leaf: the fact at `hi` compares equal to the key.
  bool equal;

  void start (const FactsIndex *x, const Fact *k, bool a, Path *p)
  {
    index = x;
    key = k;
    after = a;
    path = p;
    node = x->root;
    depth = 0;
    bounds();
  }

  // The leaf and slot of a search run to its end.
  void run (const FactsIndex *x, const Fact *k, bool a, Path *p)
  {
    start(x, k, a, p);
    while (step())
      ;
  }

  // The search waits on memory: each step asks for both facts it may
  // look at next while this one is compared, then for the values of
  // the one it will look at, whose fact has come in meanwhile.
  void prefetch (Fact * const *entries, U32 mid)
  {
    __builtin_prefetch(entries[(lo + mid) / 2]);
    if (mid + 1 < hi)
      __builtin_prefetch(entries[(mid + 1 + hi) / 2]);
  }

  void prefetch_values (Fact * const *entries)
  {
    if (lo == hi)
      return;
    const Fact *next = entries[(lo + hi) / 2];
    __builtin_prefetch(next->subject);
    __builtin_prefetch(next->predicate);
    __builtin_prefetch(next->object);
  }

  // Enters a node: its entries span several cache lines, which its
  // search would otherwise wait for one at a time.
  [[gnu::always_inline]] void bounds ()
  {
    bool inner = depth < index->height;
    lo = inner ? 1 : 0;
    hi = node->count;
    equal = false;
    Fact * const *entries = inner ? static_cast<Inner *>(node)->low
      : leaf()->fact;
    for (U32 i = 0; i < hi; i += 64 / sizeof(Fact *))
      __builtin_prefetch(entries + i);
  }

  // False once the leaf and its slot (`lo`) are known.
  [[gnu::always_inline]] bool step ()
  {
    while (depth < index->height) {
      Inner *inner = static_cast<Inner *>(node);
      if (lo < hi) {
        U32 mid = (lo + hi) / 2;
        prefetch(inner->low, mid);
        if (compare_in(index, key, inner->low[mid]) < 0)
          hi = mid;
        else
          lo = mid + 1;
        prefetch_values(inner->low);
        return true;
      }
      path->node[depth] = inner;
      path->at[depth] = lo - 1;
      node = inner->child[lo - 1];
      depth++;
      bounds();
    }
    if (lo == hi)
      return false;
    Leaf *leaf = this->leaf();
    U32 mid = (lo + hi) / 2;
    prefetch(leaf->fact, mid);
    S8 r = compare_in(index, key, leaf->fact[mid]);
    if (r > 0 || (after && r == 0))
      lo = mid + 1;
    else {
      hi = mid;
      equal = r == 0;
    }
    prefetch_values(leaf->fact);
    return true;
  }

  Leaf * leaf () const { return static_cast<Leaf *>(node); }
};

Leaf * descend_last (const FactsIndex *index, Path *path)
{
  Node *node = index->root;
  for (U8 d = 0; d < index->height; d++) {
    Inner *inner = static_cast<Inner *>(node);
    path->node[d] = inner;
    path->at[d] = inner->count - 1;
    node = inner->child[inner->count - 1];
  }
  return static_cast<Leaf *>(node);
}

// A node's lowest fact changed: so does the key of every ancestor it
// is the first descendant of. `d` is the level of its parent.
void set_low (Path *path, int d, Fact *low)
{
  for (; d >= 0; d--) {
    path->node[d]->low[path->at[d]] = low;
    if (path->at[d])
      break;
  }
}

template <typename T>
void open_gap (T *array, U32 count, U32 at)
{
  memmove(array + at + 1, array + at, (count - at) * sizeof(T));
}

template <typename T>
void close_gap (T *array, U32 count, U32 at)
{
  memmove(array + at, array + at + 1, (count - at - 1) * sizeof(T));
}

// Moves the entries from `from` on of one node to the end of another.
void move_tail (Leaf *dst, Leaf *src, U32 from)
{
  U32 n = src->count - from;
  memcpy(dst->fact + dst->count, src->fact + from, n * sizeof(Fact *));
  dst->count += n;
  src->count = from;
}

void move_tail (Inner *dst, Inner *src, U32 from)
{
  U32 n = src->count - from;
  memcpy(dst->child + dst->count, src->child + from, n * sizeof(Node *));
  memcpy(dst->low + dst->count, src->low + from, n * sizeof(Fact *));
  dst->count += n;
  src->count = from;
}

// Moves the first `n` entries of one node to the end of another.
void move_head (Leaf *dst, Leaf *src, U32 n)
{
  memcpy(dst->fact + dst->count, src->fact, n * sizeof(Fact *));
  memmove(src->fact, src->fact + n, (src->count - n) * sizeof(Fact *));
  dst->count += n;
  src->count -= n;
}

void move_head (Inner *dst, Inner *src, U32 n)
{
  memcpy(dst->child + dst->count, src->child, n * sizeof(Node *));
  memcpy(dst->low + dst->count, src->low, n * sizeof(Fact *));
  memmove(src->child, src->child + n, (src->count - n) * sizeof(Node *));
  memmove(src->low, src->low + n, (src->count - n) * sizeof(Fact *));
  dst->count += n;
  src->count -= n;
}

// Moves the last `n` entries of one node to the front of another.
void move_back (Leaf *dst, Leaf *src, U32 n)
{
  memmove(dst->fact + n, dst->fact, dst->count * sizeof(Fact *));
  memcpy(dst->fact, src->fact + src->count - n, n * sizeof(Fact *));
  dst->count += n;
  src->count -= n;
}

void move_back (Inner *dst, Inner *src, U32 n)
{
  memmove(dst->child + n, dst->child, dst->count * sizeof(Node *));
  memmove(dst->low + n, dst->low, dst->count * sizeof(Fact *));
  memcpy(dst->child, src->child + src->count - n, n * sizeof(Node *));
  memcpy(dst->low, src->low + src->count - n, n * sizeof(Fact *));
  dst->count += n;
  src->count -= n;
}

void unlink_leaf (FactsIndex *index, Leaf *leaf)
{
  if (leaf->prev)
    leaf->prev->next = leaf->next;
  else
    index->first = leaf->next;
  if (leaf->next)
    leaf->next->prev = leaf->prev;
  else
    index->last = leaf->prev;
}

void link_leaf_after (FactsIndex *index, Leaf *leaf, Leaf *right)
{
  right->prev = leaf;
  right->next = leaf->next;
  if (leaf->next)
    leaf->next->prev = right;
  else
    index->last = right;
  leaf->next = right;
}

// The nodes an insertion may need, allocated before anything changes
// so that a failure leaves the index as it was.
struct Spares {
  Leaf *leaf = nullptr;
  Inner *inner[MAX_HEIGHT + 1];   // the first `inners` are taken
  int inners = 0;

  bool take (const FactsIndex *index, const Path *path, const Leaf *full)
  {
    if (full->count < W)
      return true;
    // Every full ancestor splits in turn; a full root adds a level.
    int d = index->height - 1;
    while (d >= 0 && path->node[d]->count == W)
      d--;
    if (d < 0 && index->height == MAX_HEIGHT)
      return false;
    if (! (leaf = leaf_new()))
      return false;
    int needed = index->height - 1 - d + (d < 0 ? 1 : 0);
    for (; inners < needed; inners++)
      if (! (inner[inners] = inner_new())) {
        release();
        return false;
      }
    return true;
  }
  Inner * next_inner () { return inner[--inners]; }
  void release ()
  {
    free(leaf);
    while (inners)
      free(inner[--inners]);
  }
};

void add_child (FactsIndex *index, Path *path, int d, Node *child,
                Fact *low, bool append, Spares *spares)
{
  if (d < 0) {
    Inner *root = spares->next_inner();
    root->count = 2;
    root->child[0] = index->root;
    root->low[0] = lowest(index->root, index->height);
    root->child[1] = child;
    root->low[1] = low;
    index->root = root;
    index->height++;
    return;
  }
  Inner *node = path->node[d];
  U32 at = path->at[d] + 1;
  Inner *right = nullptr;
  if (node->count == W) {
    right = spares->next_inner();
    // Appends fill a node before they open the next one.
    if (! (append && at == W))
      move_tail(right, node, W / 2);
    if (at > node->count || (append && at == W)) {
      at -= node->count;
      node = right;
    }
  }
  open_gap(node->child, node->count, at);
  open_gap(node->low, node->count, at);
  node->child[at] = child;
  node->low[at] = low;
  node->count++;
  if (right)
    add_child(index, path, d - 1, right, right->low[0], append, spares);
}

// Inserts at `at` of a full leaf, splitting it.
void insert_split (FactsIndex *index, Path *path, Leaf *leaf, U32 at,
                   Fact *fact, bool append, Spares *spares)
{
  Leaf *right = spares->leaf;
  spares->leaf = nullptr;
  link_leaf_after(index, leaf, right);
  Leaf *target = leaf;
  if (append) {
    target = right;
    at = 0;
  }
  else {
    move_tail(right, leaf, W / 2);
    if (at > leaf->count) {
      at -= leaf->count;
      target = right;
    }
  }
  open_gap(target->fact, target->count, at);
  target->fact[at] = fact;
  target->count++;
  if (target == leaf && at == 0)
    set_low(path, index->height - 1, fact);
  add_child(index, path, index->height - 1, right, right->fact[0], append,
            spares);
}

void remove_child (FactsIndex *index, Path *path, int d);

// Merges an underfull node at level `d` (its parent at `d` - 1) with a
// sibling, or evens their entries out when both do not fit in one.
template <typename N>
void rebalance (FactsIndex *index, Path *path, int d)
{
  Inner *parent = path->node[d - 1];
  U32 at = path->at[d - 1];
  if (parent->count < 2)
    return;
  U32 r = at + 1 < parent->count ? at + 1 : at;
  N *left = static_cast<N *>(parent->child[r - 1]);
  N *right = static_cast<N *>(parent->child[r]);
  if (left->count + right->count <= W) {
    move_tail(left, right, 0);
    if constexpr (std::is_same_v<N, Leaf>)
      unlink_leaf(index, right);
    free(right);
    path->at[d - 1] = r;
    remove_child(index, path, d - 1);
    return;
  }
  U32 half = (left->count + right->count) / 2;
  if (left->count < half)
    move_head(left, right, half - left->count);
  else
    move_back(right, left, left->count - half);
  parent->low[r] = lowest(right, std::is_same_v<N, Leaf> ? 0 : 1);
}

// Drops the child `path->at[d]` of the node at level `d`.
void remove_child (FactsIndex *index, Path *path, int d)
{
  Inner *node = path->node[d];
  U32 at = path->at[d];
  close_gap(node->child, node->count, at);
  close_gap(node->low, node->count, at);
  node->count--;
  if (! node->count) {
    // Only a node below the root empties: the root keeps two children.
    free(node);
    remove_child(index, path, d - 1);
    return;
  }
  if (at == 0)
    set_low(path, d - 1, node->low[0]);
  if (d > 0 && node->count < LOW_FILL)
    rebalance<Inner>(index, path, d);
}

// A root with one child gives way to it.
void shrink (FactsIndex *index)
{
  while (index->height &&
         static_cast<Inner *>(index->root)->count == 1) {
    Inner *root = static_cast<Inner *>(index->root);
    index->root = root->child[0];
    index->height--;
    free(root);
  }
}

} // namespace

FactsIndex * facts_index_new (FactsOrder order)
{
  FactsIndex *index = static_cast<FactsIndex *>(alloc(sizeof(FactsIndex)));
  if (! index)
    return nullptr;
  Leaf *leaf = leaf_new();
  if (! leaf) {
    free(index);
    return nullptr;
  }
  index->root = leaf;
  index->first = index->last = leaf;
  constexpr fact_order::Place s = &Fact::subject, p = &Fact::predicate,
    o = &Fact::object;
  struct { f_facts_index_compare compare; fact_order::Place place[3]; }
  orders[] = {{compare_fact_id, {s, p, o}}, {compare_fact, {s, p, o}},
              {compare_fact_pos, {p, o, s}}, {compare_fact_osp, {o, s, p}}};
  const auto &chosen = orders[static_cast<int>(order)];
  index->compare = chosen.compare;
  for (int i = 0; i < 3; i++)
    index->place[i] = chosen.place[i];
  index->by_id = order == FactsOrder::ID;
  return index;
}

void facts_index_delete (FactsIndex *index)
{
  node_delete_all(index->root, index->height);
  free(index);
}

void facts_index_remove_all (FactsIndex *index)
{
  // The first leaf stays as the empty root.
  Leaf *first = index->first;
  if (index->height)
    inner_delete_all(index->root, index->height);
  for (Leaf *leaf = first->next, *next; leaf; leaf = next) {
    next = leaf->next;
    free(leaf);
  }
  memset(first, 0, sizeof(Leaf));
  index->root = first;
  index->last = first;
  index->height = 0;
  index->count = 0;
  index->version++;
}

void facts_index_locate (FactsIndex * const *index, int count,
                         const Fact *fact, FactsIndexPlace *place)
{
  // Searches take turns by groups: a few waits in flight at once are
  // what the memory system overlaps.
  constexpr int GROUP = 4;
  for (int base = 0; base < count; base += GROUP) {
    Seek seek[GROUP];
    int seeks = 0;
    for (int i = base; i < count && i < base + GROUP; i++) {
      const FactsIndex *x = index[i];
      FactsIndexPlace *p = place + i;
      p->equal = nullptr;
      p->append = x->count && compare_in(x, fact, highest(x)) > 0;
      if (! p->append) {
        seek[seeks++].start(x, fact, false, &p->path);
        continue;
      }
      p->leaf = x->last;
      p->at = x->last->count;
      // Only a full last leaf needs the path to split it.
      if (p->at == W)
        descend_last(x, &p->path);
    }
    for (bool busy = true; busy; ) {
      busy = false;
      for (int j = 0; j < seeks; j++)
        busy |= seek[j].step();
    }
    for (int i = base, j = 0; j < seeks; i++) {
      FactsIndexPlace *p = place + i;
      if (p->append)
        continue;
      p->leaf = seek[j].leaf();
      p->at = seek[j].lo;
      if (seek[j++].equal)
        p->equal = p->leaf->fact[p->at];
    }
  }
}

Fact * facts_index_insert_at (FactsIndex *index, FactsIndexPlace *place,
                              Fact *fact)
{
  if (place->equal)
    return place->equal;
  Path *path = &place->path;
  Leaf *leaf = place->leaf;
  U32 at = place->at;
  // A fact that sorts after all goes at the end of the last leaf.
  if (place->append && leaf->count < W) {
    leaf->fact[leaf->count++] = fact;
    index->count++;
    index->version++;
    return fact;
  }
  Spares spares;
  if (! spares.take(index, path, leaf))
    return nullptr;
  if (leaf->count == W)
    insert_split(index, path, leaf, at, fact, place->append, &spares);
  else {
    open_gap(leaf->fact, leaf->count, at);
    leaf->fact[at] = fact;
    leaf->count++;
    if (at == 0)
      set_low(path, index->height - 1, fact);
  }
  index->count++;
  index->version++;
  return fact;
}

bool facts_index_remove (FactsIndex *index, const Fact *fact)
{
  if (! index->count)
    return false;
  Path path;
  Leaf *leaf;
  U32 at;
  S8 r = compare_in(index, fact, highest(index));
  if (r > 0)
    return false;
  if (r == 0) {
    leaf = index->last;
    at = leaf->count - 1;
    // The last fact of a leaf that stays full enough goes alone.
    if (! index->height || leaf->count > LOW_FILL) {
      leaf->count--;
      index->count--;
      index->version++;
      return true;
    }
    descend_last(index, &path);
  }
  else {
    Seek seek;
    seek.run(index, fact, false, &path);
    leaf = seek.leaf();
    at = seek.lo;
    if (! seek.equal)
      return false;
  }
  close_gap(leaf->fact, leaf->count, at);
  leaf->count--;
  index->count--;
  index->version++;
  int d = index->height - 1;
  if (d >= 0 && ! leaf->count) {
    unlink_leaf(index, leaf);
    free(leaf);
    remove_child(index, &path, d);
  }
  else if (d >= 0) {
    if (at == 0)
      set_low(&path, d, leaf->fact[0]);
    if (leaf->count < LOW_FILL)
      rebalance<Leaf>(index, &path, index->height);
  }
  shrink(index);
  return true;
}

void facts_index_seek (const FactsIndex *index, const Fact *key, bool after,
                       FactsIndexLeaf **leaf, U64 *slot)
{
  if (! key) {
    *leaf = index->first;
    *slot = 0;
    return;
  }
  Path path;
  Seek seek;
  seek.run(index, key, after, &path);
  *leaf = seek.leaf();
  *slot = seek.lo;
}

Fact * facts_index_before (const FactsIndexLeaf *leaf, U64 slot)
{
  if (slot)
    return leaf->fact[slot - 1];
  return leaf->prev ? leaf->prev->fact[leaf->prev->count - 1] : nullptr;
}
