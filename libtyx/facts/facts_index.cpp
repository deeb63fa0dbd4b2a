/* tyx: the ordered indexes of the facts database, B+ trees of fact
 * pointers. */
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include "libtyx/facts/facts_index.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/facts/set_internal.h"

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
using Key = FactsIndexKey;

// Nodes come zero-filled from the index's pools, one per kind, and go
// back to them; the pools free them all at once.
Leaf * leaf_new (FactsIndex *index)
{
  return static_cast<Leaf *>(set_pool_take(&index->leaves));
}

Inner * inner_new (FactsIndex *index)
{
  return static_cast<Inner *>(set_pool_take(&index->inners));
}

void node_give (FactsIndex *index, Leaf *leaf)
{
  set_pool_give(&index->leaves, leaf);
}

void node_give (FactsIndex *index, Inner *inner)
{
  set_pool_give(&index->inners, inner);
}

Fact * lowest (const Node *node, U8 height)
{
  return height ? static_cast<const Inner *>(node)->low[0]
    : static_cast<const Leaf *>(node)->fact[0];
}

// The word of one place (FactsIndexKey).
U64 place_word (const Tag *tag)
{
  constexpr tag_arith::i128 LIMIT = static_cast<tag_arith::i128>(1) << 61;
  if (tag && tag_arith::is_fixed(tag->type)) {
    tag_arith::i128 v = tag_arith::fixed_value(tag);
    if (v >= -LIMIT && v < LIMIT)
      return static_cast<U64>(v + LIMIT) << 2 | 1;
  }
  return reinterpret_cast<uintptr_t>(tag);
}

// The key of a fact in an index, from the fact's words.
Key key_from (const FactsIndex *index, const Key *words)
{
  Key key{};
  if (! index->by_id)
    for (int i = 0; i < 3; i++)
      key.word[i] = words->word[index->slot[i]];
  return key;
}

Key key_of (const FactsIndex *index, const Fact *fact)
{
  Key words = facts_index_words(fact);
  return key_from(index, &words);
}

// The order of an index on two facts given with their keys. Equal
// words are an equal place and two integer words order their places
// as their values do; only another pair reads the facts' values, where
// the place is compared as compare_places does.
[[gnu::always_inline]] inline S8 compare_in (const FactsIndex *index,
                                             const Fact *a, const Key *ka,
                                             Fact * const *pb, const Key *kb)
{
  if (index->by_id)
    return index->compare(a, *pb);
  for (int i = 0; i < 3; i++) {
    U64 x = ka->word[i], y = kb->word[i];
    if (x == y)
      continue;
    if (x & y & 1)
      return x < y ? -1 : 1;
    fact_order::Place place = index->place[i];
    if (S8 r = fact_order::compare_place(a->*place, (*pb)->*place))
      return r;
  }
  return 0;
}

Fact * const * highest (const FactsIndex *index)
{
  return index->last->fact + index->last->count - 1;
}

const Key * highest_key (const FactsIndex *index)
{
  return index->last->key + index->last->count - 1;
}

const Key * lowest_key (const Node *node, U8 height)
{
  return height ? static_cast<const Inner *>(node)->low_key
    : static_cast<const Leaf *>(node)->key;
}

// A search for the slot of a key, down from the root: in each inner
// node the last child whose lowest fact does not sort after the key
// (the first when all do), then in the leaf the first slot whose fact
// does not sort before it (with `after`, that sorts after it). Each
// step makes one compare, so several searches can take turns.
struct Seek {
  const FactsIndex *index;
  const Fact *key;
  Key words;                    // of the key
  Path *path;
  Node *node;
  U32 lo;
  U32 hi;
  U8 depth;
  bool after;
  // In the leaf: the fact at `hi` compares equal to the key.
  bool equal;

  void start (const FactsIndex *x, const Fact *k, const Key *w, bool a,
              Path *p)
  {
    index = x;
    key = k;
    words = *w;
    after = a;
    path = p;
    node = x->root;
    depth = 0;
    bounds();
  }

  // The leaf and slot of a search run to its end.
  void run (const FactsIndex *x, const Fact *k, const Key *w, bool a,
            Path *p)
  {
    start(x, k, w, a, p);
    while (step())
      ;
  }

  // Enters a node: its keys span many cache lines, which its search
  // would otherwise wait for one at a time. The whole array is asked
  // for, in a fixed number of steps that need no loop.
  [[gnu::always_inline]] void bounds ()
  {
    bool inner = depth < index->height;
    lo = inner ? 1 : 0;
    hi = node->count;
    equal = false;
    const char *keys = reinterpret_cast<const char *>
      (inner ? static_cast<Inner *>(node)->low_key : leaf()->key);
    constexpr U32 size = W * sizeof(Key);
#pragma GCC unroll 16
    for (U32 i = 0; i < size; i += 64)
      __builtin_prefetch(keys + i);
    __builtin_prefetch(keys + size - 1);
  }

  // False once the leaf and its slot (`lo`) are known.
  [[gnu::always_inline]] bool step ()
  {
    while (depth < index->height) {
      Inner *inner = static_cast<Inner *>(node);
      if (lo < hi) {
        U32 mid = (lo + hi) / 2;
        if (compare_in(index, key, &words, inner->low + mid,
                       inner->low_key + mid) < 0)
          hi = mid;
        else
          lo = mid + 1;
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
    S8 r = compare_in(index, key, &words, leaf->fact + mid, leaf->key + mid);
    if (r > 0 || (after && r == 0))
      lo = mid + 1;
    else {
      hi = mid;
      equal = r == 0;
    }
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
void set_low (Path *path, int d, Fact *low, const Key *key)
{
  for (; d >= 0; d--) {
    path->node[d]->low[path->at[d]] = low;
    path->node[d]->low_key[path->at[d]] = *key;
    if (path->at[d])
      break;
  }
}

// The arrays of two nodes' entries, in pairs: an entry's parts move
// together.
template <typename F>
void each_array (Leaf *a, Leaf *b, F f)
{
  f(a->fact, b->fact);
  f(a->key, b->key);
}

template <typename F>
void each_array (Inner *a, Inner *b, F f)
{
  f(a->child, b->child);
  f(a->low, b->low);
  f(a->low_key, b->low_key);
}

template <typename N>
void open_gap (N *node, U32 at)
{
  U32 n = node->count - at;
  each_array(node, node, [&] (auto *array, auto *) {
    memmove(array + at + 1, array + at, n * sizeof(*array));
  });
  node->count++;
}

template <typename N>
void close_gap (N *node, U32 at)
{
  U32 n = node->count - at - 1;
  each_array(node, node, [&] (auto *array, auto *) {
    memmove(array + at, array + at + 1, n * sizeof(*array));
  });
  node->count--;
}

// Moves the entries from `from` on of one node to the end of another.
template <typename N>
void move_tail (N *dst, N *src, U32 from)
{
  U32 n = src->count - from;
  each_array(dst, src, [&] (auto *d, auto *s) {
    memcpy(d + dst->count, s + from, n * sizeof(*d));
  });
  dst->count += n;
  src->count = from;
}

// Moves the first `n` entries of one node to the end of another.
template <typename N>
void move_head (N *dst, N *src, U32 n)
{
  each_array(dst, src, [&] (auto *d, auto *s) {
    memcpy(d + dst->count, s, n * sizeof(*d));
    memmove(s, s + n, (src->count - n) * sizeof(*s));
  });
  dst->count += n;
  src->count -= n;
}

// Moves the last `n` entries of one node to the front of another.
template <typename N>
void move_back (N *dst, N *src, U32 n)
{
  each_array(dst, src, [&] (auto *d, auto *s) {
    memmove(d + n, d, dst->count * sizeof(*d));
    memcpy(d, s + src->count - n, n * sizeof(*d));
  });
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
  FactsIndex *index;
  Leaf *leaf = nullptr;
  Inner *inner[MAX_HEIGHT + 1];   // the first `inners` are taken
  int inners = 0;

  explicit Spares (FactsIndex *x) : index(x) {}

  bool take (const Path *path, const Leaf *full)
  {
    if (full->count < W)
      return true;
    // Every full ancestor splits in turn; a full root adds a level.
    int d = index->height - 1;
    while (d >= 0 && path->node[d]->count == W)
      d--;
    if (d < 0 && index->height == MAX_HEIGHT)
      return false;
    if (! (leaf = leaf_new(index)))
      return false;
    int needed = index->height - 1 - d + (d < 0 ? 1 : 0);
    for (; inners < needed; inners++)
      if (! (inner[inners] = inner_new(index))) {
        release();
        return false;
      }
    return true;
  }
  Inner * next_inner () { return inner[--inners]; }
  void release ()
  {
    if (leaf)
      node_give(index, leaf);
    while (inners)
      node_give(index, inner[--inners]);
  }
};

void add_child (FactsIndex *index, Path *path, int d, Node *child,
                Fact *low, const Key *key, bool append, Spares *spares)
{
  if (d < 0) {
    Inner *root = spares->next_inner();
    root->count = 2;
    root->child[0] = index->root;
    root->low[0] = lowest(index->root, index->height);
    root->low_key[0] = *lowest_key(index->root, index->height);
    root->child[1] = child;
    root->low[1] = low;
    root->low_key[1] = *key;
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
  open_gap(node, at);
  node->child[at] = child;
  node->low[at] = low;
  node->low_key[at] = *key;
  if (right)
    add_child(index, path, d - 1, right, right->low[0], right->low_key,
              append, spares);
}

// Inserts at `at` of a full leaf, splitting it.
void insert_split (FactsIndex *index, Path *path, Leaf *leaf, U32 at,
                   Fact *fact, const Key *key, bool append, Spares *spares)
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
  open_gap(target, at);
  target->fact[at] = fact;
  target->key[at] = *key;
  if (target == leaf && at == 0)
    set_low(path, index->height - 1, fact, key);
  add_child(index, path, index->height - 1, right, right->fact[0], right->key,
            append, spares);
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
    node_give(index, right);
    path->at[d - 1] = r;
    remove_child(index, path, d - 1);
    return;
  }
  U32 half = (left->count + right->count) / 2;
  if (left->count < half)
    move_head(left, right, half - left->count);
  else
    move_back(right, left, left->count - half);
  U8 height = std::is_same_v<N, Leaf> ? 0 : 1;
  parent->low[r] = lowest(right, height);
  parent->low_key[r] = *lowest_key(right, height);
}

// Drops the child `path->at[d]` of the node at level `d`.
void remove_child (FactsIndex *index, Path *path, int d)
{
  Inner *node = path->node[d];
  U32 at = path->at[d];
  close_gap(node, at);
  if (! node->count) {
    // Only a node below the root empties: the root keeps two children.
    node_give(index, node);
    remove_child(index, path, d - 1);
    return;
  }
  if (at == 0)
    set_low(path, d - 1, node->low[0], node->low_key);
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
    node_give(index, root);
  }
}

} // namespace

FactsIndex * facts_index_new (FactsOrder order)
{
  FactsIndex *index = static_cast<FactsIndex *>(alloc(sizeof(FactsIndex)));
  if (! index)
    return nullptr;
  set_pool_init(&index->leaves, sizeof(Leaf));
  set_pool_init(&index->inners, sizeof(Inner));
  Leaf *leaf = leaf_new(index);
  if (! leaf) {
    free(index);
    return nullptr;
  }
  index->root = leaf;
  index->first = index->last = leaf;
  constexpr fact_order::Place s = &Fact::subject, p = &Fact::predicate,
    o = &Fact::object;
  struct {
    f_facts_index_compare compare;
    fact_order::Place place[3];
    U8 slot[3];
  } orders[] = {{compare_fact_id, {s, p, o}, {0, 1, 2}},
                {compare_fact, {s, p, o}, {0, 1, 2}},
                {compare_fact_pos, {p, o, s}, {1, 2, 0}},
                {compare_fact_osp, {o, s, p}, {2, 0, 1}}};
  const auto &chosen = orders[static_cast<int>(order)];
  index->compare = chosen.compare;
  for (int i = 0; i < 3; i++) {
    index->place[i] = chosen.place[i];
    index->slot[i] = chosen.slot[i];
  }
  index->by_id = order == FactsOrder::ID;
  return index;
}

void facts_index_delete (FactsIndex *index)
{
  set_pool_clean(&index->leaves);
  set_pool_clean(&index->inners);
  free(index);
}

void facts_index_remove_all (FactsIndex *index)
{
  // The first leaf stays as the empty root.
  Leaf *first = index->first;
  set_pool_clean(&index->inners);
  for (Leaf *leaf = first->next, *next; leaf; leaf = next) {
    next = leaf->next;
    node_give(index, leaf);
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
  Key words = facts_index_words(fact);
  for (int base = 0; base < count; base += GROUP) {
    Seek seek[GROUP];
    int seeks = 0;
    for (int i = base; i < count && i < base + GROUP; i++) {
      const FactsIndex *x = index[i];
      FactsIndexPlace *p = place + i;
      p->equal = nullptr;
      Key key = key_from(x, &words);
      p->append = x->count &&
        compare_in(x, fact, &key, highest(x), highest_key(x)) > 0;
      if (! p->append) {
        seek[seeks++].start(x, fact, &key, false, &p->path);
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

FactsIndexKey facts_index_words (const Fact *fact)
{
  return {{place_word(fact->subject), place_word(fact->predicate),
           place_word(fact->object)}};
}

Fact * facts_index_insert_at (FactsIndex *index, FactsIndexPlace *place,
                              Fact *fact, const FactsIndexKey *words)
{
  if (place->equal)
    return place->equal;
  Path *path = &place->path;
  Leaf *leaf = place->leaf;
  U32 at = place->at;
  // A fact that sorts after all goes at the end of the last leaf.
  Key key = key_from(index, words);
  if (place->append && leaf->count < W) {
    leaf->fact[leaf->count] = fact;
    leaf->key[leaf->count++] = key;
    index->count++;
    index->version++;
    return fact;
  }
  Spares spares(index);
  if (! spares.take(path, leaf))
    return nullptr;
  if (leaf->count == W)
    insert_split(index, path, leaf, at, fact, &key, place->append, &spares);
  else {
    open_gap(leaf, at);
    leaf->fact[at] = fact;
    leaf->key[at] = key;
    if (at == 0)
      set_low(path, index->height - 1, fact, &key);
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
  Key key = key_of(index, fact);
  S8 r = compare_in(index, fact, &key, highest(index), highest_key(index));
  // A fact that compares equal to another is kept by no index that
  // holds the other (U8 1 and U64 1): that other one stays.
  if (r > 0 || (r == 0 && *highest(index) != fact))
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
    seek.run(index, fact, &key, false, &path);
    leaf = seek.leaf();
    at = seek.lo;
    if (! seek.equal || leaf->fact[at] != fact)
      return false;
  }
  close_gap(leaf, at);
  index->count--;
  index->version++;
  int d = index->height - 1;
  if (d >= 0 && ! leaf->count) {
    unlink_leaf(index, leaf);
    node_give(index, leaf);
    remove_child(index, &path, d);
  }
  else if (d >= 0) {
    if (at == 0)
      set_low(&path, d, leaf->fact[0], leaf->key);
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
  Key words = key_of(index, key);
  seek.run(index, key, &words, after, &path);
  *leaf = seek.leaf();
  *slot = seek.lo;
}

namespace {

U64 ceil_div (U64 a, U64 b)
{
  return (a + b - 1) / b;
}

// The nodes beyond an empty index's own leaf that `count` facts take
// when every node but the last of each level is full, as appends in
// order leave them.
void fill_counts (U64 count, U64 *leaves, U64 *inners)
{
  U64 n = count ? ceil_div(count, W) : 1;
  *leaves = n - 1;
  *inners = 0;
  while (n > 1) {
    n = ceil_div(n, W);
    *inners += n;
  }
}

// A stable merge sort by the index's order into `tmp` and back, which
// stays within its arrays whatever the compares answer. Facts given in
// id order keep it among equals. Returns the array holding the result.
FactsIndexEntry * sort_entries (const FactsIndex *index, FactsIndexEntry *a,
                                FactsIndexEntry *tmp, U64 n)
{
  FactsIndexEntry *src = a, *dst = tmp;
  for (U64 width = 1; width < n; width *= 2) {
    for (U64 lo = 0; lo < n; lo += 2 * width) {
      U64 mid = lo + width < n ? lo + width : n;
      U64 hi = lo + 2 * width < n ? lo + 2 * width : n;
      U64 i = lo, j = mid, k = lo;
      while (i < mid && j < hi)
        dst[k++] = compare_in(index, src[j].fact, &src[j].key, &src[i].fact,
                              &src[i].key) < 0 ? src[j++] : src[i++];
      while (i < mid)
        dst[k++] = src[i++];
      while (j < hi)
        dst[k++] = src[j++];
    }
    FactsIndexEntry *t = src;
    src = dst;
    dst = t;
  }
  return src;
}

// The slot of an address in a table of `mask` + 1 slots.
Uw address_slot (const Tag *t, Uw mask)
{
  U64 h = static_cast<U64>(reinterpret_cast<uintptr_t>(t)) *
    0x9E3779B97F4A7C15ULL;
  return static_cast<Uw>(h >> 32) & mask;
}

// What orders most pairs of distinct values without reading them: an
// integer's word (FactsIndexKey), the first eight bytes of a text big
// endian, a callable's address, an identifier's module and the first
// eight bytes of its name. Values of two kinds that are not both
// integers are ordered by their types, as compare_tag orders a number
// and a text, or two plain values of different types.
enum : U8 { KEY_NONE, KEY_FIXED, KEY_TEXT, KEY_ADDRESS, KEY_IDENT };

struct ValueKey {
  U64 word;
  U64 name;                     // of an identifier
  const Sym *module;            // of an identifier
  U8 type;
  U8 kind;
};

U64 text_prefix (const Str *text)
{
  U8 bytes[8] = {};
  memcpy(bytes, text->ptr, text->size < 8 ? text->size : 8);
  U64 w;
  memcpy(&w, bytes, 8);
  return __builtin_bswap64(w);
}

ValueKey value_key (const Tag *t)
{
  ValueKey k = {place_word(t), 0, nullptr, static_cast<U8>(t->type),
                KEY_NONE};
  if (k.word & 1)
    k.kind = KEY_FIXED;
  else if (t->type == TAG_PSYM && t->data.psym) {
    k.word = text_prefix(t->data.psym);
    k.kind = KEY_TEXT;
  }
  else if (t->type == TAG_STR) {
    k.word = text_prefix(&t->data.str);
    k.kind = KEY_TEXT;
  }
  else if (t->type == TAG_PCALL || t->type == TAG_PCALLABLE) {
    k.word = reinterpret_cast<uintptr_t>(t->data.ptr);
    k.kind = KEY_ADDRESS;
  }
  else if (t->type == TAG_IDENT && t->data.ident.module &&
           t->data.ident.sym) {
    k.module = t->data.ident.module;
    k.word = text_prefix(k.module);
    k.name = text_prefix(t->data.ident.sym);
    k.kind = KEY_IDENT;
  }
  return k;
}

// compare_place on two values given with their keys.
S8 compare_keyed (const Tag *a, const ValueKey *ka, const Tag *b,
                  const ValueKey *kb)
{
  if (ka->kind && kb->kind) {
    if (ka->kind == KEY_FIXED && kb->kind == KEY_FIXED)
      return fact_order::order(ka->word, kb->word);
    if (ka->type != kb->type)
      return fact_order::order(ka->type, kb->type);
    // Symbols are interned: one module is one pointer.
    if (ka->kind == KEY_IDENT && ka->module == kb->module) {
      if (ka->name != kb->name)
        return fact_order::order(ka->name, kb->name);
    }
    else if (ka->word != kb->word)
      return fact_order::order(ka->word, kb->word);
  }
  return fact_order::compare_place(a, b);
}

// The distinct values sorted by compare_place: a merge sort of their
// positions into `tmp` and back. Returns the array holding the result.
U32 * sort_values (const Tag * const *value, const ValueKey *key, U32 *a,
                   U32 *tmp, U64 n)
{
  U32 *src = a, *dst = tmp;
  for (U64 width = 1; width < n; width *= 2) {
    for (U64 lo = 0; lo < n; lo += 2 * width) {
      U64 mid = lo + width < n ? lo + width : n;
      U64 hi = lo + 2 * width < n ? lo + 2 * width : n;
      U64 i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        U32 x = src[i], y = src[j];
        dst[k++] = compare_keyed(value[y], key + y, value[x], key + x) < 0 ?
          src[j++] : src[i++];
      }
      while (i < mid)
        dst[k++] = src[i++];
      while (j < hi)
        dst[k++] = src[j++];
    }
    U32 *t = src;
    src = dst;
    dst = t;
  }
  return src;
}

// Whether a value is a float that is not a number: it compares equal
// to every number, which no ranking can follow.
bool is_nan (const Tag *t)
{
  return (t->type == TAG_F32 && t->data.f32 != t->data.f32) ||
    (t->type == TAG_F64 && t->data.f64 != t->data.f64);
}

// The positions of the facts sorted by the ranks of the index's places
// in turn, equal facts in id order: one stable counting pass per
// place, the last place first. `a` and `b` hold `count` positions each,
// `tally` the ranks' count plus one. Returns the array holding the
// result.
U32 * sort_ranked (const FactsIndex *index, const FactsIndexRanks *ranks,
                   U64 count, U32 *a, U32 *b, U32 *tally)
{
  const U32 *rank = ranks->rank;
  for (U64 i = 0; i < count; i++)
    a[i] = static_cast<U32>(i);
  for (int p = 2; p >= 0; p--) {
    U8 slot = index->slot[p];
    memset(tally, 0, (ranks->distinct + 1) * sizeof(U32));
    for (U64 i = 0; i < count; i++)
      tally[rank[3 * i + slot] + 1]++;
    for (U32 r = 1; r <= ranks->distinct; r++)
      tally[r] += tally[r - 1];
    for (U64 i = 0; i < count; i++) {
      U32 f = a[i];
      b[tally[rank[3 * f + slot]]++] = f;
    }
    U32 *t = a;
    a = b;
    b = t;
  }
  return a;
}

bool same_ranks (const FactsIndexRanks *ranks, U32 f, U32 g)
{
  const U32 *rank = ranks->rank;
  return rank[3 * f] == rank[3 * g] && rank[3 * f + 1] == rank[3 * g + 1] &&
    rank[3 * f + 2] == rank[3 * g + 2];
}

} // namespace

bool facts_index_rank (FactsIndexRanks *ranks, Fact * const *fact,
                       U64 count)
{
  if (ranks->rank && ranks->count == count)
    return true;
  facts_index_ranks_release(ranks);
  // Positions and ranks are held in 32 bits.
  if (! count || count > UINT32_MAX / 3)
    return false;
  U64 places = 3 * count;
  Uw size = 16;
  while (size < 2 * places)
    size *= 2;
  Uw mask = size - 1;
  // One block: the table of distinct values by address (their position
  // plus one, 0 for an empty slot), the values and their keys, two
  // arrays of positions to sort, the rank of each value.
  Uw bytes = size * sizeof(U32) + places * (sizeof(Tag *) +
    sizeof(ValueKey) + 3 * sizeof(U32));
  char *block = static_cast<char *>(alloc_uninit(bytes));
  auto *rank = static_cast<U32 *>(alloc_uninit(places * sizeof(U32)));
  if (! block || ! rank) {
    free(block);
    free(rank);
    return false;
  }
  auto *value = reinterpret_cast<const Tag **>(block);
  auto *key = reinterpret_cast<ValueKey *>(value + places);
  auto *table = reinterpret_cast<U32 *>(key + places);
  U32 *order = table + size;
  U32 *value_rank = order + 2 * places;
  memset(table, 0, size * sizeof(U32));
  bool ok = true;
  // Each place notes its value's position; the values in first-seen
  // order.
  U32 distinct = 0;
  for (U64 i = 0; ok && i < count; i++) {
    const Tag *of[3] = {fact[i]->subject, fact[i]->predicate,
                        fact[i]->object};
    for (int k = 0; k < 3; k++) {
      const Tag *t = of[k];
      Uw h = address_slot(t, mask);
      while (table[h] && value[table[h] - 1] != t)
        h = (h + 1) & mask;
      if (! table[h]) {
        if (is_nan(t))
          ok = false;
        value[distinct] = t;
        key[distinct] = value_key(t);
        order[distinct] = distinct;
        table[h] = ++distinct;
      }
      rank[3 * i + k] = table[h] - 1;
    }
  }
  if (ok) {
    U32 *sorted = sort_values(value, key, order, order + distinct,
                              distinct);
    // A value equal to the first of a run of equal values takes its
    // rank, as a fact equal to the one kept before it is left out.
    U32 r = 0, first = sorted[0];
    value_rank[first] = 0;
    for (U32 j = 1; j < distinct; j++) {
      U32 v = sorted[j];
      if (compare_keyed(value[first], key + first, value[v], key + v)) {
        r++;
        first = v;
      }
      value_rank[v] = r;
    }
    for (U64 k = 0; k < places; k++)
      rank[k] = value_rank[rank[k]];
    ranks->rank = rank;
    ranks->count = count;
    ranks->distinct = r + 1;
  }
  else
    free(rank);
  free(block);
  return ok;
}

void facts_index_ranks_release (FactsIndexRanks *ranks)
{
  free(ranks->rank);
  *ranks = {};
}

bool facts_index_fill_reserve (FactsIndex *index, U64 count,
                               FactsIndexFill *fill)
{
  *fill = {};
  U64 leaves, inners;
  fill_counts(count, &leaves, &inners);
  // One more slot each: alloc refuses a zero size.
  fill->leaf = static_cast<Leaf **>(alloc((leaves + 1) * sizeof(Leaf *)));
  fill->inner = static_cast<Inner **>(alloc((inners + 1) * sizeof(Inner *)));
  bool ok = fill->leaf && fill->inner;
  for (; ok && fill->leaves < leaves; fill->leaves++)
    ok = (fill->leaf[fill->leaves] = leaf_new(index));
  for (; ok && fill->inners < inners; fill->inners++)
    ok = (fill->inner[fill->inners] = inner_new(index));
  if (! ok)
    facts_index_fill_release(index, fill);
  return ok;
}

void facts_index_fill_release (FactsIndex *index, FactsIndexFill *fill)
{
  while (fill->leaves)
    node_give(index, fill->leaf[--fill->leaves]);
  while (fill->inners)
    node_give(index, fill->inner[--fill->inners]);
  free(fill->leaf);
  free(fill->inner);
  *fill = {};
}

void facts_index_fill (FactsIndex *index, FactsIndexFill *fill,
                       Fact * const *fact, U64 count, FactsIndexEntry *room,
                       const FactsIndexRanks *ranks)
{
  TYX_ASSERT(! index->count && ! index->height);
  // The facts in this order, a fact equal in this order to the one kept
  // before it left out, as its insertion would have been.
  FactsIndexEntry *e = room;
  U64 kept = 0;
  if (! index->by_id && ranks && ranks->rank && ranks->count == count) {
    // The second half of the room, 32 bytes a fact, holds the two
    // arrays of positions and the tally of at most 3 * count ranks.
    static_assert(sizeof(FactsIndexEntry) >= 5 * sizeof(U32));
    U32 *a = reinterpret_cast<U32 *>(room + count);
    U32 *sorted = sort_ranked(index, ranks, count, a, a + count,
                              a + 2 * count);
    for (U64 i = 0; i < count; i++) {
      if (i && same_ranks(ranks, sorted[i - 1], sorted[i]))
        continue;
      Key words = facts_index_words(fact[sorted[i]]);
      e[kept].fact = fact[sorted[i]];
      e[kept++].key = key_from(index, &words);
    }
  }
  else {
    for (U64 i = 0; i < count; i++) {
      Key words = facts_index_words(fact[i]);
      e[i].fact = fact[i];
      e[i].key = key_from(index, &words);
    }
    if (! index->by_id)
      e = sort_entries(index, e, room + count, count);
    for (U64 i = 0; i < count; i++)
      if (! kept || compare_in(index, e[i].fact, &e[i].key,
                               &e[kept - 1].fact, &e[kept - 1].key))
        e[kept++] = e[i];
  }
  // The leaves, each full but the last.
  Leaf *leaf = index->first;
  U64 leaves = 0;
  for (U64 i = 0; i < kept; i++) {
    if (leaf->count == W) {
      TYX_ASSERT(leaves < fill->leaves);
      Leaf *next = fill->leaf[leaves++];
      link_leaf_after(index, leaf, next);
      leaf = next;
    }
    leaf->fact[leaf->count] = e[i].fact;
    leaf->key[leaf->count++] = e[i].key;
  }
  // Each level above takes the nodes below in order, W to a node; the
  // nodes of a level are consecutive among the inner nodes taken.
  U64 nodes = leaves + 1, inners = 0, below = 0;
  Leaf *child_leaf = index->first;
  while (nodes > 1) {
    U64 start = inners;
    for (U64 c = 0; c < nodes; c++) {
      Node *child;
      if (index->height)
        child = fill->inner[below + c];
      else {
        child = child_leaf;
        child_leaf = child_leaf->next;
      }
      if (c % W == 0) {
        TYX_ASSERT(inners < fill->inners);
        inners++;
      }
      Inner *parent = fill->inner[inners - 1];
      U32 at = parent->count++;
      parent->child[at] = child;
      parent->low[at] = lowest(child, index->height);
      parent->low_key[at] = *lowest_key(child, index->height);
    }
    below = start;
    nodes = inners - start;
    index->height++;
  }
  if (index->height)
    index->root = fill->inner[inners - 1];
  index->count = kept;
  index->version += kept;
  // What was not needed goes back: the facts counted may have been
  // fewer, or equal in this order.
  for (U64 i = leaves; i < fill->leaves; i++)
    node_give(index, fill->leaf[i]);
  for (U64 i = inners; i < fill->inners; i++)
    node_give(index, fill->inner[i]);
  fill->leaves = fill->inners = 0;
  facts_index_fill_release(index, fill);
}
