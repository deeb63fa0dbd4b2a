#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>
#include "capture.h"
#include "values.h"
#include "libtyx/facts/facts_index.h"

namespace {

// A database beside four skiplists fed with the same stored facts
// under the same orders: the ordered lists the indexes must equal.
class FactsIndexTest : public Captured {
protected:
  Facts *facts_ = nullptr;
  Skiplist__fact *reference_[4] = {};
  std::mt19937_64 random_{7};
  void SetUp () override
  {
    Captured::SetUp();
    facts_ = facts_new();
    ASSERT_TRUE(facts_);
    f_skiplist_compare__fact orders[] = {compare_fact_id, compare_fact,
                                         compare_fact_pos, compare_fact_osp};
    for (int i = 0; i < 4; i++) {
      reference_[i] = skiplist_new__fact(FACTS_SKIPLIST_MAX_HEIGHT,
                                         FACTS_SKIPLIST_SPACING);
      ASSERT_TRUE(reference_[i]);
      reference_[i]->compare = orders[i];
    }
  }
  void TearDown () override
  {
    for (Skiplist__fact *s : reference_)
      skiplist_delete__fact(s);
    facts_delete(facts_);
    Captured::TearDown();
  }
  FactsIndex * index (int i)
  {
    FactsIndex *all[] = {facts_->index, facts_->index_spo, facts_->index_pos,
                         facts_->index_osp};
    return all[i];
  }
  // Small values, so that each place repeats and the indexes order
  // facts by their later places too.
  void add (const Tag &s, const Tag &p, const Tag &o)
  {
    Fact *f = facts_add_tags(facts_, &s, &p, &o);
    ASSERT_TRUE(f);
    for (Skiplist__fact *r : reference_)
      ASSERT_TRUE(skiplist_insert__fact(r, f));
  }
  void add (U64 s, U64 p, U64 o) { add(u64(s), u64(p), u64(o)); }
  void remove (const Tag &s, const Tag &p, const Tag &o)
  {
    Fact *stored = nullptr;
    facts_find_fact_by_tags(facts_, &s, &p, &o, &stored);
    if (stored)
      for (Skiplist__fact *r : reference_)
        EXPECT_TRUE(skiplist_remove__fact(r, stored));
    bool removed = false;
    ASSERT_TRUE(facts_remove_fact_tags(facts_, &s, &p, &o, &removed));
    EXPECT_EQ(removed, stored != nullptr);
  }
  void remove (U64 s, U64 p, U64 o) { remove(u64(s), u64(p), u64(o)); }
  void add_random (int n)
  {
    for (int i = 0; i < n; i++)
      add(random_() % 300, random_() % 5, random_() % 40);
  }
  void remove_random (int n)
  {
    for (int i = 0; i < n; i++)
      remove(random_() % 300, random_() % 5, random_() % 40);
  }
  // The lowest fact under a node, checking the keys on the way.
  const Fact * check (const FactsIndexNode *node, U8 height, bool root)
  {
    EXPECT_TRUE(root || node->count) << "an empty node below the root";
    if (! height)
      return node->count ? static_cast<const FactsIndexLeaf *>(node)->fact[0]
        : nullptr;
    auto *inner = static_cast<const FactsIndexInner *>(node);
    EXPECT_GE(inner->count, root ? 2u : 1u);
    for (U32 i = 0; i < inner->count; i++)
      EXPECT_EQ(check(inner->child[i], height - 1, false), inner->low[i])
        << "a stale key at height " << int(height) << ", child " << i;
    return inner->low[0];
  }
  // Each index read along its leaves, both ways, equals its reference.
  void expect_same_order ()
  {
    for (int i = 0; i < 4; i++) {
      FactsIndex *x = index(i);
      check(x->root, x->height, true);
      std::vector<Fact *> forward, backward, expected;
      for (FactsIndexLeaf *l = x->first; l; l = l->next)
        for (U32 j = 0; j < l->count; j++)
          forward.push_back(l->fact[j]);
      for (FactsIndexLeaf *l = x->last; l; l = l->prev)
        for (U32 j = l->count; j--; )
          backward.push_back(l->fact[j]);
      std::reverse(backward.begin(), backward.end());
      for (SkiplistNode__fact *n = reference_[i]->head->next[0]; n;
           n = n->next[0])
        expected.push_back(n->fact);
      EXPECT_EQ(forward, expected) << "index " << i;
      EXPECT_EQ(backward, expected) << "index " << i;
      EXPECT_EQ(x->count, expected.size()) << "index " << i;
    }
  }
};

// Appends, insertions and removals anywhere split, merge and even out
// the nodes; the orders stay those of the skiplists. The appends are
// enough for the pools of nodes and items to take huge-page slabs, and
// the removals give nodes back for later insertions to reuse.
TEST_F(FactsIndexTest, OrdersStayThoseOfSkiplistsThroughAnyChanges)
{
  constexpr U64 appended = 20000;
  for (U64 i = 0; i < appended; i++)
    add(i, i % 5, i % 40);
  expect_same_order();
  EXPECT_GE(facts_->index->height, 1);
  add_random(6000);
  expect_same_order();
  // The newest facts first, then the oldest, then anywhere.
  for (U64 i = appended; i-- > appended - 1000; )
    remove(i, i % 5, i % 40);
  for (U64 i = 0; i < 1000; i++)
    remove(i, i % 5, i % 40);
  remove_random(20000);
  expect_same_order();
  add_random(4000);
  remove_random(4000);
  expect_same_order();
  EXPECT_EQ(facts_remove_all(facts_), facts_);
  for (Skiplist__fact *r : reference_)
    skiplist_remove_all__fact(r);
  expect_same_order();
  EXPECT_EQ(facts_->index->height, 0);
  add_random(100);
  expect_same_order();
}

// The index keeps each place as one word that orders most pairs alone
// (integers near zero by value, other values by address) and reads the
// values for the rest: values of every kind, integers on both sides of
// the range kept in a word, order as the comparison of values does.
TEST_F(FactsIndexTest, ValuesOfEveryKindOrderAsTheirComparison)
{
  const U64 edge = U64(1) << 61;
  std::vector<Tag> values = {
    u64(0), u64(3), u64(edge - 1), u64(edge), u64(U64(1) << 62),
    u64(UINT64_MAX), s64(-1), s64(-S64(edge)), s64(-S64(edge) - 1),
    s64(INT64_MIN), u32(7), u8(200), f64(0.5), f64(-3.25), f64(1e30),
    f64(-1e30), sym("a"), sym("b"), str("x"), str("y")};
  auto any = [&] () -> const Tag & { return values[random_() % values.size()]; };
  for (int i = 0; i < 4000; i++)
    add(any(), any(), any());
  expect_same_order();
  for (int i = 0; i < 3000; i++)
    remove(any(), any(), any());
  expect_same_order();
  for (Tag &t : values)
    tag_clean(&t);
}

} // namespace
