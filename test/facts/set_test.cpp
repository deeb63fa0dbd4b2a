/*
 * Exercises the hash set in its variants for unsigned integers, tags and facts: adding, looking
 * up, removing, walking with a cursor, resizing and emptying. Each test initialises a set on the
 * stack, checks the item pointers that adding returns, and cleans the set at the end. Two helpers
 * build identifier and big integer tags for a table of value pairs, where one value is stored and
 * a separately built one is asked for.
 */
#include "capture.h"
#include "values.h"

namespace {

class SetTest : public Captured {};

TEST_F(SetTest, AddTwiceKeepsOneItem)
{
  Set__uw set;
  ASSERT_TRUE(set_init__uw(&set, 8));
  SetItem__uw *a = set_add__uw(&set, 42);
  ASSERT_TRUE(a);
  // Adding a value already present hands back the existing item, so the count stays at 1.
  EXPECT_EQ(set_add__uw(&set, 42), a);
  EXPECT_EQ(set.count, 1u);
  // Starts as the opposite of the expected answer, so a lookup that never wrote it would fail. The
  // return value is the address of found for a miss and a hit alike; the answer is in found
  // itself.
  bool found = true;
  EXPECT_EQ(set_has__uw(&set, 7, &found), &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(set_has__uw(&set, 42, &found), &found);
  EXPECT_TRUE(found);
  set_clean__uw(&set);
}

TEST_F(SetTest, CollisionsChainOrderAndRemoval)
{
  Set__uw set;
  ASSERT_TRUE(set_init__uw(&set, 4));
  // Hashes 1, 5 and 9 fall into bucket 1.
  SetItem__uw *a = set_add_h__uw(&set, 100, 1);
  SetItem__uw *b = set_add_h__uw(&set, 200, 5);
  // An item counts as a collision when its bucket already holds another: 100 adds none, 200 makes
  // 1, 300 makes 2.
  EXPECT_EQ(set.collisions, 1u);
  SetItem__uw *c = set_add_h__uw(&set, 300, 9);
  EXPECT_EQ(set.collisions, 2u);
  // The head stays first, later items go right behind it.
  SetCursor__uw cursor;
  set_cursor_init__uw(&set, &cursor);
  EXPECT_EQ(set_cursor_next__uw(&cursor), a);
  EXPECT_EQ(set_cursor_next__uw(&cursor), c);
  EXPECT_EQ(set_cursor_next__uw(&cursor), b);
  EXPECT_EQ(set_cursor_next__uw(&cursor), nullptr);
  // Removal lowers the counter while other items remain in the bucket: without b, a and c leave 1;
  // without a, c alone leaves 0.
  EXPECT_TRUE(set_remove_item__uw(&set, b));
  EXPECT_EQ(set.collisions, 1u);
  EXPECT_FALSE(set_remove_item__uw(&set, nullptr));
  EXPECT_TRUE(set_remove_item__uw(&set, a));
  EXPECT_EQ(set.collisions, 0u);
  // The last item of its bucket: collisions unchanged.
  EXPECT_TRUE(set_remove_item__uw(&set, c));
  EXPECT_EQ(set.collisions, 0u);
  EXPECT_EQ(set.count, 0u);
  set_cursor_init__uw(&set, &cursor);
  EXPECT_EQ(set_cursor_next__uw(&cursor), nullptr);
  set_clean__uw(&set);
}

TEST_F(SetTest, CursorReturnsEveryItemOnce)
{
  Set__uw set;
  ASSERT_TRUE(set_init__uw(&set, 16));
  for (Uw i = 0; i < 100; i++)
    set_add__uw(&set, i * 7);
  // Indexed by value / 7, as the stored values are 0, 7, 14 up to 693. A second visit to an item
  // would find its slot already true.
  bool seen[100] = {};
  SetCursor__uw cursor;
  set_cursor_init__uw(&set, &cursor);
  Uw n = 0;
  while (SetItem__uw *item = set_cursor_next__uw(&cursor)) {
    ASSERT_EQ(item->data % 7, 0u);
    EXPECT_FALSE(seen[item->data / 7]);
    seen[item->data / 7] = true;
    n++;
  }
  EXPECT_EQ(n, 100u);
  // Resizing keeps the elements; remove_all leaves a usable set.
  ASSERT_EQ(set_resize__uw(&set, 3), &set);
  EXPECT_EQ(set.count, 100u);
  EXPECT_EQ(set.max, 3u);
  bool found = false;
  set_has__uw(&set, 693, &found);
  EXPECT_TRUE(found);
  set_remove_all__uw(&set);
  EXPECT_EQ(set.count, 0u);
  EXPECT_EQ(set.collisions, 0u);
  EXPECT_TRUE(set_add__uw(&set, 1));
  set_clean__uw(&set);
}

TEST_F(SetTest, TagsAreCopiedAndTypesKeepValuesApart)
{
  Set__tag set;
  ASSERT_TRUE(set_init__tag(&set, 8));
  Tag s = str("hello");
  SetItem__tag *item = set_add__tag(&set, &s);
  ASSERT_TRUE(item);
  // The item has a string buffer of its own, which is why s can be cleaned while the set still
  // holds the item.
  EXPECT_NE(item->data.data.str.ptr, s.data.str.ptr);
  EXPECT_EQ(item->usage, 0u);
  tag_clean(&s);
  Tag one = u8(1), one_s64 = s64(1);
  set_add__tag(&set, &one);
  bool found = true;
  set_has__tag(&set, &one_s64, &found);
  EXPECT_FALSE(found);
  EXPECT_TRUE(set_remove__tag(&set, &one));
  EXPECT_FALSE(set_remove__tag(&set, &one));
  set_clean__tag(&set);
}

Tag ident (const char *module, const char *name)
{
  Tag t{};
  t.type = TAG_IDENT;
  t.data.ident.module = module ? sym_1(module) : nullptr;
  t.data.ident.sym = sym_1(name);
  return t;
}

Tag integer (const char *digits)
{
  Tag t{};
  t.type = TAG_INTEGER;
  // The number comes as text because values such as 99999999999999999999 do not fit in 64 bits.
  // The caller releases the tag, as the case loop does with value_free.
  integer_init_1(&t.data.integer, digits);
  return t;
}

// A value is found again from an equal one built apart (its own
// buffers), whichever way the set hashes its kind, and stays apart
// from an equal number of another type.
TEST_F(SetTest, TagsAreFoundByValueAcrossKinds)
{
  struct Case {
    const char *what;
    Tag stored, asked;
    // Whether asked must find the item made from stored, and so whether adding asked returns that
    // item or makes another.
    bool same;
  } cases[] = {
    {"str", str("/about"), str("/about"), true},
    {"str past a word", str("0123456789abcdefXYZ"),
     str("0123456789abcdefXYZ"), true},
    {"sym", sym("httpd_route"), sym("httpd_route"), true},
    {"ident", ident("HTTPd", "main"), ident("HTTPd", "main"), true},
    {"tuple", tuple({str("GET"), str("/")}), tuple({str("GET"), str("/")}),
     true},
    {"list", list({sym("a"), u8(1)}), list({sym("a"), u8(1)}), true},
    {"digested kind", integer("123456789012345678901234567890"),
     integer("123456789012345678901234567890"), true},
    {"digested kind inside", tuple({str("n"), integer("99999999999999999999")}),
     tuple({str("n"), integer("99999999999999999999")}), true},
    // Numbers of two types compare equal yet are kept apart.
    {"fixed widths", u8(7), u32(7), false},
    {"fixed and float", u8(1), f64(1.0), false},
    {"fixed and big integer", u64(7), integer("7"), false},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new set for each case, so a hit can come only from that case's own stored value.
    Set__tag set;
    ASSERT_TRUE(set_init__tag(&set, 8));
    SetItem__tag *item = set_add__tag(&set, &c.stored);
    ASSERT_TRUE(item);
    EXPECT_EQ(set_get__tag(&set, &c.asked), c.same ? item : nullptr);
    EXPECT_EQ(set_add__tag(&set, &c.asked) == item, c.same);
    set_clean__tag(&set);
    value_free(&c.stored);
    value_free(&c.asked);
  }
}

TEST_F(SetTest, FactsHashByValuesNotIds)
{
  Set__fact set;
  ASSERT_TRUE(set_init__fact(&set, 8));
  Tag a = u8(1), b = u8(2), c = u8(3), a2 = u8(1);
  // f2 points to another tag of equal value, a2, and has id 9 instead of 1. Neither makes it a
  // different fact, so adding it returns the item of f1, whose id stays 1.
  Fact f1 = {&a, &b, &c, 1}, f2 = {&a2, &b, &c, 9};
  SetItem__fact *item = set_add__fact(&set, &f1);
  EXPECT_EQ(set_add__fact(&set, &f2), item);
  EXPECT_EQ(item->data.id, 1u);
  EXPECT_EQ(set_get__fact(&set, &f2), item);
  set_clean__fact(&set);
}

} // namespace
