/*
 * Exercises the skip list of facts: node heights, sorted insertion, removal and the search for
 * predecessors. The fixture builds a new list for each test and makes it compare by id, so the
 * facts need no values. Contents are checked by walking level 0 against a sorted vector of ids,
 * and predecessors against a plain scan of each level.
 */
#include <algorithm>
#include <vector>
#include "capture.h"
#include "libtyx/facts/skiplist_internal.h"

namespace {

// Orders facts by id only, so the list can be tested without values.
S8 by_id (const Fact *a, const Fact *b)
{
  if (a == b) return 0;
  // Null sorts before any fact; two nulls were already found equal above.
  if (! a) return -1;
  if (! b) return 1;
  // Compared rather than subtracted, since a difference of ids need not fit in an S8.
  return a->id < b->id ? -1 : (a->id > b->id ? 1 : 0);
}

class SkiplistTest : public Captured {
protected:
  Skiplist__fact *list_ = nullptr;
  void SetUp () override
  {
    Captured::SetUp();
    list_ = skiplist_new__fact(20, 2.7);
    ASSERT_TRUE(list_);
    // Must be set before the first insert, since it decides where each node goes.
    list_->compare = by_id;
  }
  void TearDown () override
  {
    skiplist_delete__fact(list_);
    Captured::TearDown();
  }
  std::vector<U64> walk ()
  {
    std::vector<U64> ids;
    for (SkiplistNode__fact *n = list_->head->next[0]; n; n = n->next[0])
      ids.push_back(n->fact->id);
    return ids;
  }
};

TEST_F(SkiplistTest, HeightTableAndHeights)
{
  // The entries are running sums of the powers of 2.7, cut to integers: 2.7 + 7.29 = 9.99 gives 9,
  // and adding 19.683 makes 29.673, which gives 29.
  const U64 first[] = {9, 29, 82, 226, 613};
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(list_->height_table[i], first[i]) << i;
  // The height is 20 less the number of entries below r: 9 is not above the first entry and keeps
  // 20, 10 passes it and gets 19, 30 passes two and gets 18.
  struct { U64 r; U8 height; } cases[] = {
    {0, 20}, {9, 20}, {10, 19}, {30, 18},
    {list_->height_table[18] + 1, 1},
  };
  for (auto &c : cases)
    EXPECT_EQ(skiplist_height_for__fact(list_, c.r), c.height) << c.r;
  for (int i = 0; i < 1000; i++) {
    U8 h = skiplist_random_height__fact(list_);
    EXPECT_GE(h, 1);
    EXPECT_LE(h, 20);
  }
  // 44 levels of spacing 2.7 overflow 2^64.
  EXPECT_EQ(skiplist_new__fact(44, 2.7), nullptr);
}

TEST_F(SkiplistTest, InsertKeepsOrderAndRefusesDuplicates)
{
  // Sized up front because the nodes keep pointers to these facts, so the vector must not
  // reallocate while the list is in use.
  std::vector<Fact> facts(200);
  std::vector<U64> ids;
  for (U64 i = 0; i < facts.size(); i++) {
    // 7919 shares no factor with 1000, so the 200 ids are distinct but out of order: 0, 919, 838
    // and so on.
    facts[i].id = (i * 7919) % 1000;
    ids.push_back(facts[i].id);
  }
  for (Fact &f : facts)
    ASSERT_TRUE(skiplist_insert__fact(list_, &f));
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(walk(), ids);
  EXPECT_EQ(list_->length, 200u);
  Fact again = {nullptr, nullptr, nullptr, facts[5].id};
  SkiplistNode__fact *node = skiplist_insert__fact(list_, &again);
  // The node found still points to the first fact with that id, not to the duplicate.
  EXPECT_EQ(node->fact, &facts[5]);
  EXPECT_EQ(list_->length, 200u);
  EXPECT_EQ(skiplist_find__fact(list_, &again), node);
  for (U64 i = 0; i < facts.size(); i += 2)
    EXPECT_TRUE(skiplist_remove__fact(list_, &facts[i]));
  EXPECT_FALSE(skiplist_remove__fact(list_, &facts[0]));
  EXPECT_EQ(list_->length, 100u);
  std::vector<U64> odd;
  for (U64 i = 1; i < facts.size(); i += 2)
    odd.push_back(facts[i].id);
  std::sort(odd.begin(), odd.end());
  EXPECT_EQ(walk(), odd);
  skiplist_remove_all__fact(list_);
  EXPECT_EQ(list_->length, 0u);
  EXPECT_TRUE(walk().empty());
}

TEST_F(SkiplistTest, EmptyListAndPredecessorOfSmallestKey)
{
  Fact f = {nullptr, nullptr, nullptr, 5};
  EXPECT_FALSE(skiplist_remove__fact(list_, &f));
  skiplist_remove_all__fact(list_);
  Fact big = {nullptr, nullptr, nullptr, 10};
  skiplist_insert__fact(list_, &big);
  Fact small = {nullptr, nullptr, nullptr, 1};
  // In the node returned, next[l] holds the predecessor at level l, not a successor. With nothing
  // below id 1, that is the head on all 20 levels. The caller has to delete this node.
  SkiplistNode__fact *pred = skiplist_pred__fact(list_, &small);
  ASSERT_TRUE(pred);
  for (int l = 0; l < 20; l++)
    EXPECT_EQ(pred->next[l], list_->head) << l;
  skiplist_node_delete__fact(pred);
  EXPECT_EQ(skiplist_find__fact(list_, &small), nullptr);
}

// The searches skip the comparisons whose answer they already know;
// each level's predecessor must still be the last node before the key,
// and the heights must spread as the table says.
TEST_F(SkiplistTest, PredecessorsMatchALevelByLevelScan)
{
  std::vector<Fact> facts(3000);
  // Gives distinct even ids from 2 to 12000 in scattered order, so each odd key searched below is
  // absent.
  for (U64 i = 0; i < facts.size(); i++)
    facts[i] = {nullptr, nullptr, nullptr, (i * 7919) % 6000 * 2 + 2};
  for (Fact &f : facts)
    ASSERT_TRUE(skiplist_insert__fact(list_, &f));
  U64 tall = 0;
  for (SkiplistNode__fact *n = list_->head->next[0]; n; n = n->next[0])
    tall += n->height > 1;
  // About 1 in 2.7 nodes rises above level 0.
  EXPECT_GT(tall, 3000 / 2.7 * 0.8);
  EXPECT_LT(tall, 3000 / 2.7 * 1.2);
  // Steps of 3 mix odd and even keys, from 0, below the smallest id, to 12003, above the largest.
  for (U64 key = 0; key < 12005; key += 3) {
    Fact k = {nullptr, nullptr, nullptr, key};
    SkiplistNode__fact *pred = skiplist_pred__fact(list_, &k);
    ASSERT_TRUE(pred);
    for (int l = 0; l < 20; l++) {
      SkiplistNode__fact *expect = list_->head;
      // The comparison is strict, so a node whose id equals the key is not its own predecessor;
      // the head stands in when no node comes before the key.
      for (SkiplistNode__fact *n = list_->head->next[l]; n && n->fact->id < key;
           n = n->next[l])
        expect = n;
      ASSERT_EQ(pred->next[l], expect) << key << " " << l;
    }
    skiplist_node_delete__fact(pred);
  }
}

} // namespace

