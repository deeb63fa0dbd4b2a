#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>
#include "capture.h"
#include "values.h"
#include "libtyx/buf/log.h"
#include "libtyx/facts/facts_index.h"
#include "libtyx/facts/facts_internal.h"
#include "libtyx/facts/facts_with.h"

namespace {

// Two databases given the same changes, one with its indexes deferred:
// every read of either must answer the same, whichever indexes were
// read before and whatever was removed meanwhile.
class FactsDeferTest : public Captured {
protected:
  Facts *deferred_ = nullptr;
  Facts *plain_ = nullptr;
  std::mt19937_64 random_{11};
  void SetUp () override
  {
    Captured::SetUp();
    deferred_ = facts_new();
    plain_ = facts_new();
    ASSERT_TRUE(deferred_ && plain_);
    ASSERT_TRUE(facts_defer_indexes(deferred_));
    ASSERT_TRUE(deferred_->bulk);
  }
  void TearDown () override
  {
    facts_delete(deferred_);
    facts_delete(plain_);
    Captured::TearDown();
  }
  static FactsIndex * index (Facts *f, int i)
  {
    FactsIndex *all[] = {f->index, f->index_spo, f->index_pos,
                         f->index_osp};
    return all[i];
  }
  // The ids of the facts of index `i`, read through a cursor.
  static std::vector<U64> read (Facts *f, int i)
  {
    FactsCursor cursor;
    std::vector<U64> ids;
    EXPECT_TRUE(facts_cursor_init(f, &cursor, index(f, i), nullptr,
                                  nullptr));
    Fact *fact = nullptr;
    while (facts_cursor_next(&cursor, &fact) && fact)
      ids.push_back(fact->id);
    facts_cursor_clean(&cursor);
    return ids;
  }
  void expect_read (int i)
  {
    EXPECT_EQ(read(deferred_, i), read(plain_, i)) << "index " << i;
  }
  void add (const Tag &s, const Tag &p, const Tag &o)
  {
    Fact *a = facts_add_tags(deferred_, &s, &p, &o);
    Fact *b = facts_add_tags(plain_, &s, &p, &o);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, b->id);
  }
  void remove (const Tag &s, const Tag &p, const Tag &o)
  {
    bool a = false, b = false;
    ASSERT_TRUE(facts_remove_fact_tags(deferred_, &s, &p, &o, &a));
    ASSERT_TRUE(facts_remove_fact_tags(plain_, &s, &p, &o, &b));
    EXPECT_EQ(a, b);
  }
  void expect_same ()
  {
    EXPECT_EQ(deferred_->facts.count, plain_->facts.count);
    EXPECT_EQ(deferred_->tags.count, plain_->tags.count);
    EXPECT_EQ(deferred_->next_id, plain_->next_id);
    for (int i = 0; i < 4; i++)
      expect_read(i);
  }
};

}

// Values that order as equal while the database keeps them apart (an
// integer of two types, a float equal to an integer) among symbols and
// strings, in random additions, removals and reads of one index at a
// time; then more facts than the first room holds. Each index gives
// the facts and order of the database filed one fact at a time.
TEST_F(FactsDeferTest, ReadsAnswerAsWithoutDeferral)
{
  std::vector<Tag> values = {u8(1), s64(1), u64(2), f64(2.0),
                             sym("a"), sym("b"), str("a"), str("c")};
  auto any = [&] () -> const Tag & { return values[random_() % values.size()]; };
  for (int step = 0; step < 3000; step++) {
    unsigned what = random_() % 20;
    if (what < 11)
      add(any(), any(), any());
    else if (what < 18)
      remove(any(), any(), any());
    else {
      int i = static_cast<int>(random_() % 4);
      expect_read(i);
    }
  }
  expect_same();
  for (U64 k = 0; k < 700; k++)
    add(u64(k), sym(k % 2 ? "p" : "q"), values[k % values.size()]);
  for (U64 k = 0; k < 700; k += 3)
    remove(u64(k), sym(k % 2 ? "p" : "q"), values[k % values.size()]);
  expect_same();
  for (Tag &t : values)
    tag_clean(&t);
}

// A removal while indexes wait: each index receives exactly the facts
// left, in order, however many were read before; a fact whose earlier
// twin (equal in order, apart in the database) is removed stays out of
// the indexes by values, as one filed after it.
TEST_F(FactsDeferTest, RemovalsBeforeTheFirstRead)
{
  struct Case {
    int reads;                  // indexes read before the removals
    bool twin;
  } cases[] = {{0, false}, {1, false}, {3, false}, {0, true}, {2, true}};
  for (const Case &c : cases) {
    TearDown();
    SetUp();
    Tag p = sym("p"), q = sym("q"), one = u8(1), also_one = s64(1);
    for (U8 k = 0; k < 40; k++) {
      Tag s = u8(k);
      add(s, k % 2 ? p : q, sym(k % 3 ? "x" : "y"));
    }
    add(one, p, p);
    if (c.twin)
      add(also_one, p, p);
    for (int i = 0; i < c.reads; i++)
      expect_read(i + 1);
    for (U8 k = 0; k < 40; k += 4) {
      Tag s = u8(k);
      remove(s, k % 2 ? p : q, sym(k % 3 ? "x" : "y"));
    }
    remove(one, p, p);
    for (int i = 0; i < 4; i++)
      expect_read(3 - i);
    expect_same();
    EXPECT_EQ(deferred_->bulk, nullptr);
  }
}

// A value the indexes may not order totally (a float that is no
// number, a container, a variable) ends the deferral before it is
// filed: the indexes receive every fact before it, then it, at once.
TEST_F(FactsDeferTest, AValueWithoutATotalOrderEndsIt)
{
  Tag p = sym("p");
  const Tag odd[] = {f64(std::nan("")), tuple({u8(1), sym("a")})};
  for (const Tag &o : odd) {
    TearDown();
    SetUp();
    for (U8 k = 0; k < 10; k++)
      add(u8(k), p, f64(k / 2.0));
    EXPECT_TRUE(deferred_->bulk);
    add(u8(99), p, o);
    EXPECT_EQ(deferred_->bulk, nullptr);
    for (int i = 0; i < 4; i++)
      EXPECT_EQ(index(deferred_, i)->count, index(plain_, i)->count) << i;
    expect_same();
  }
  for (Tag t : odd)
    tag_clean(&t);
}

// Deferral is for an empty database only, and a journal opened while
// indexes wait gives them their facts before the next change.
TEST_F(FactsDeferTest, OnlyAnEmptyDatabaseAndNoJournal)
{
  EXPECT_FALSE(facts_defer_indexes(deferred_));
  Tag s = sym("s"), p = sym("p"), o = sym("o");
  add(s, p, o);
  Facts *other = facts_new();
  ASSERT_TRUE(facts_add_tags(other, &s, &p, &o));
  EXPECT_FALSE(facts_defer_indexes(other));
  EXPECT_EQ(other->bulk, nullptr);
  facts_delete(other);
  FILE *fp = tmpfile();
  ASSERT_TRUE(fp);
  Str path;
  str_init_1(&path, nullptr, "test.facts");
  deferred_->log = log_new();
  ASSERT_TRUE(log_open(deferred_->log, fp, &path));
  Tag o2 = sym("o2");
  add(s, p, o2);
  EXPECT_EQ(deferred_->bulk, nullptr);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(index(deferred_, i)->count, 2u) << i;
  expect_same();
  fclose(fp);
}

namespace {

Tag ident_tag (const char *module, const char *name)
{
  Tag t{};
  t.type = TAG_IDENT;
  t.data.ident = {module ? sym_1(module) : nullptr, sym_1(name)};
  return t;
}

} // namespace

// While the indexes wait, a replacement of the fact of a pair of
// symbols, strings or identifiers (which looks the pair's first fact
// up, as a load does for its names) does what it does on the database
// filed one fact at a time, through additions, removals and more facts
// than the first room holds, and leaves the index waiting while each
// pair has one fact at most; several leave the look-up to the index.
TEST_F(FactsDeferTest, PairLookUpsAnswerWithoutTheIndex)
{
  std::vector<Tag> names = {sym("a"), sym("b"), str("a"), str("c"),
                            ident_tag("M", "f"), ident_tag(nullptr, "f")};
  // The objects share the names' cells: only they are cleaned.
  std::vector<Tag> objects = names;
  objects.push_back(u64(7));
  objects.push_back(u8(3));
  auto any = [&] (std::vector<Tag> &from) -> const Tag & {
    return from[random_() % from.size()];
  };
  auto replace = [&] (const Tag &s, const Tag &p, const Tag &o) {
    Fact *a = facts_replace_tags(deferred_, &s, &p, &o);
    Fact *b = facts_replace_tags(plain_, &s, &p, &o);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->id, b->id);
  };
  for (int step = 0; step < 3000; step++) {
    if (random_() % 3)
      replace(any(names), any(names), any(objects));
    else
      remove(any(names), any(names), any(objects));
  }
  for (const Tag &s : names)
    for (const Tag &p : names)
      replace(s, p, objects[6]);
  for (int k = 0; k < 300; k++) {
    Tag name = sym(("n" + std::to_string(k)).c_str());
    replace(name, names[k % 2], objects[k % objects.size()]);
    replace(name, names[k % 2], name);
  }
  EXPECT_TRUE(deferred_->bulk);
  EXPECT_EQ(deferred_->index_spo->count, 0u);
  expect_same();
  TearDown();
  SetUp();
  Tag s = sym("twin"), p = sym("p");
  add(s, p, u64(1));
  add(s, p, u8(1));
  replace(s, p, objects[7]);
  EXPECT_NE(deferred_->index_spo->count, 0u);
  expect_same();
  for (Tag &t : objects)
    tag_clean(&t);
}
