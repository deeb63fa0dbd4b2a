/*
 * Checks the hash table: adding, replacing, lookup, iteration and reference counting. A value's
 * hash picks the bucket and the table's compare function orders the chain inside it and decides
 * equality. Tests swap in their own pair of functions to force collisions or to key a table by
 * part of a value, and they do so before the first add, because stored values are placed by them.
 */
#include <vector>
#include "capture.h"
#include "values.h"

namespace {

class HtTest : public Captured {};

// Orders tuples by their first item only: a table keyed by part of
// its values.
S8 by_key (const Tag *a, const Tag *b)
{
  U8 x = a->data.tuple.tag[0].data.u8, y = b->data.tuple.tag[0].data.u8;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The hash uses the same item as by_key, since values that compare equal must land in the same
// bucket.
Uw key_hash (const Tag *t) { return t->data.tuple.tag[0].data.u8; }

Uw constant_hash (const Tag *) { return 12; }

TEST_F(HtTest, EqualValueReplacesStoredOne)
{
  Ht ht;
  ASSERT_TRUE(ht_init(&ht, &g_sym_Tuple, 4));
  ht.compare = by_key;
  ht.hash = key_hash;
  Tag a = tuple({u8(1), str("one")}), b = tuple({u8(1), str("uno")});
  EXPECT_TRUE(ht_add(&ht, &a));
  EXPECT_TRUE(ht_add(&ht, &b));
  EXPECT_EQ(ht.count, 1u);
  // The second item differs from both stored tuples and plays no part in the lookup.
  Tag key = tuple({u8(1), u8(0)});
  Tag *found = nullptr;
  ASSERT_EQ(ht_get(&ht, &key, &found), &found);
  EXPECT_EQ(std::string(found->data.tuple.tag[1].data.str.ptr), "uno");
  EXPECT_TRUE(ht_has(&ht, &key));
  value_free(&a);
  value_free(&b);
  value_free(&key);
  ht_clean(&ht);
}

TEST_F(HtTest, ChainsAreSortedAndIterated)
{
  Ht ht;
  ASSERT_TRUE(ht_init(&ht, &g_sym_Tag, 3));
  ht.hash = constant_hash;  // a multiple of the size: bucket 0
  Tag key = u8(1);
  EXPECT_FALSE(ht_has(&ht, &key));
  for (U8 v : {3, 1, 2}) {
    Tag t = u8(v);
    ht_add(&ht, &t);
  }
  HtIterator i;
  ASSERT_TRUE(ht_iterator_init(&i, &ht));
  std::vector<int> seen;
  Tag *t;
  while (ht_iterator_next(&i, &t))
    seen.push_back(t->data.u8);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(err(), "ht_iterator_next: reached end\n");
  // 1.0 equals the stored U8 1 by value; the constant hash sends both to one bucket, where the
  // comparison finds it.
  Tag one_f = f64(1.0);
  EXPECT_TRUE(ht_has(&ht, &one_f));
  EXPECT_EQ(ht_iterator_init(nullptr, &ht), nullptr);
  EXPECT_EQ(err(), "ht_iterator_init: invalid argument\n");
  EXPECT_EQ(ht_iterator_next(&i, nullptr), nullptr);
  EXPECT_EQ(err(), "ht_iterator_next: invalid argument\n");
  ht_clean(&ht);
}

TEST_F(HtTest, EmptyIteratorAndReferenceCount)
{
  // The table is on the heap because the last ht_delete frees it.
  Ht *ht = static_cast<Ht *>(calloc(1, sizeof(Ht)));
  ASSERT_TRUE(ht_init(ht, &g_sym_Tag, 8));
  HtIterator i;
  Tag *t;
  ht_iterator_init(&i, ht);
  EXPECT_EQ(ht_iterator_next(&i, &t), nullptr);
  EXPECT_EQ(err(), "ht_iterator_next: reached end\n");
  Tag s = str("kept");
  ht_add(ht, &s);
  // The table must hold its own value, as s is released straight after the add.
  tag_clean(&s);
  EXPECT_EQ(ht_new_ref(ht), ht);
  // The count goes from 2 to 1, so the contents stay.
  ht_delete(ht);
  EXPECT_EQ(ht->ref_count, 1);
  EXPECT_EQ(ht->count, 1u);
  ht_delete(ht);  // frees it; the sanitizer build checks nothing leaks
  Ht dead = {};
  EXPECT_EQ(ht_new_ref(&dead), nullptr);
  EXPECT_EQ(err(), "ht_new_ref: invalid reference count\n");
  ht_delete(&dead);
  EXPECT_EQ(err(), "ht_delete: invalid reference count\n");
}

} // namespace
