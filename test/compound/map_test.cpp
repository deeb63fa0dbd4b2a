/*
 * Checks tuples, association lists and maps, the three ways of holding keyed values. Maps keep
 * keys and values in two parallel arrays, which the list constructors sort by key; lookups return
 * the first key that compares equal, whatever its number type. Path lookups go from one container
 * to the next, so an association list can lead into a map. Values written to a destination are the
 * caller's to release, and values built by the helpers are released with value_free once the
 * containers hold their own.
 */
#include <string>
#include "capture.h"
#include "values.h"

namespace {

class TupleTest : public Captured {};
// Declared early because a TupleTest case uses it before its definition among the map tests.
Tag inner_map ();
class MapTest : public Captured {};

TEST_F(TupleTest, InitCopyAndClean)
{
  Tuple t;
  ASSERT_TRUE(tuple_init(&t, 2));
  EXPECT_EQ(t.tag[0].type, TAG_VOID);
  EXPECT_EQ(t.tag[1].type, TAG_VOID);
  tuple_clean(&t);
  // A count of 2 with no items behind it must not be walked when cleaned.
  Tuple empty = {2, nullptr};
  tuple_clean(&empty);
  Tag a = str("a"), b = u8(2);
  // The tuple copies its items: a is still released on its own at the end, after both tuples.
  ASSERT_TRUE(tuple_init_2(&t, &a, &b));
  Tuple copy;
  ASSERT_TRUE(tuple_init_copy(&copy, &t));
  EXPECT_NE(copy.tag[0].data.str.ptr, t.tag[0].data.str.ptr);
  EXPECT_EQ(copy.tag[1].data.u8, 2);
  tuple_clean(&t);
  tuple_clean(&copy);
  tag_clean(&a);
  // A Tuple value copies and releases its items.
  Tag v = tuple({str("x"), str("y"), u8(3)}), w;
  // The copy must own all three items, as both tags are cleaned one after the other.
  ASSERT_TRUE(tag_init_copy(&w, &v));
  EXPECT_EQ(w.data.tuple.count, 3u);
  tag_clean(&v);
  tag_clean(&w);
}

TEST_F(TupleTest, CastReports)
{
  // The empty list needs no release; only the tuple owns storage.
  Tag l = list({}), t = tuple({u8(1), u8(2)});
  const Sym *tuple_sym = &g_sym_Tuple, *pair = sym_1("Pair");
  Tuple dest;
  EXPECT_EQ(tuple_init_cast(&dest, &tuple_sym, &l), nullptr);
  EXPECT_EQ(err(), "tuple_init_cast: cannot cast List to Tuple\n");
  // For a type name other than Tuple the message adds "aka Tuple" to the name asked for.
  EXPECT_EQ(tuple_init_cast(&dest, &pair, &l), nullptr);
  EXPECT_EQ(err(), "tuple_init_cast: cannot cast List to Pair aka Tuple\n");
  // A tuple does cast to Tuple, and the result is released apart from its source.
  ASSERT_EQ(tuple_init_cast(&dest, &tuple_sym, &t), &dest);
  tuple_clean(&dest);
  value_free(&t);
}

TEST_F(TupleTest, AlistGetFindsTheFirstEqualKey)
{
  // The symbol a appears twice, with 1 and then 2, so the value returned tells which entry was
  // taken.
  Tag alist = list({tuple({sym("a"), u8(1)}), tuple({sym("a"), u8(2)}),
                    tuple({f64(1.0), str("one")})});
  Tag a = sym("a"), b = sym("b"), one = u8(1), dest;
  ASSERT_EQ(alist_get(alist.data.plist, &a, &dest), &dest);
  EXPECT_EQ(dest.data.u8, 1);
  // A missing key gives null without a message; reporting is left to callers such as alist_access.
  EXPECT_EQ(alist_get(alist.data.plist, &b, &dest), nullptr);
  // The U8 1 finds the entry keyed 1.0, since numbers compare by value. The string returned is a
  // copy, released below.
  ASSERT_EQ(alist_get(alist.data.plist, &one, &dest), &dest);
  EXPECT_EQ(std::string(dest.data.str.ptr), "one");
  tag_clean(&dest);
  EXPECT_EQ(err(), "");
  value_free(&alist);
}

TEST_F(TupleTest, AlistAccessWalksKeyPaths)
{
  // [{:a, %{b: 1}}, {:cookie, "secret=1"}]
  Tag alist = list({tuple({sym("a"), inner_map()}),
                    tuple({sym("cookie"), str("secret=1")})});
  Tag ab = list({sym("a"), sym("b")}), cb = list({sym("c"), sym("b")});
  Tag dest;
  // The first key yields the inner map, the second is looked up in that map and gives 1.
  ASSERT_EQ(alist_access(alist.data.plist, ab.data.plist, &dest), &dest);
  EXPECT_EQ(dest.data.u8, 1);
  // [{:a, [{:b, 2}]}] with [:a, :b] gives 2.
  Tag nested = list({tuple({sym("a"), list({tuple({sym("b"), u8(2)})})})});
  ASSERT_EQ(alist_access(nested.data.plist, ab.data.plist, &dest), &dest);
  EXPECT_EQ(dest.type, TAG_U8);
  EXPECT_EQ(dest.data.u8, 2);
  value_free(&nested);
  // A failed lookup names the key and the container's type only.
  EXPECT_EQ(alist_access(alist.data.plist, cb.data.plist, &dest), nullptr);
  std::string e = err();
  EXPECT_EQ(e, "alist_access: alist_get(List, :c)\n");
  // Stored values may be private, so the message must not print the container's contents.
  EXPECT_EQ(e.find("secret"), std::string::npos);
  // An item that is not a pair makes the whole list unfit, and this is reported before any key is
  // looked up.
  Tag not_alist = list({u8(1)});
  EXPECT_EQ(alist_access(not_alist.data.plist, ab.data.plist, &dest), nullptr);
  EXPECT_EQ(err(), "alist_access: not an associative list\n");
  for (Tag *t : {&alist, &ab, &cb, &not_alist})
    value_free(t);
}

TEST_F(MapTest, EmptyMap)
{
  Map m;
  // No entries means no arrays at all: both pointers are null, and cleaning accepts that.
  ASSERT_TRUE(map_init(&m, 0));
  EXPECT_EQ(m.count, 0u);
  EXPECT_EQ(m.key, nullptr);
  EXPECT_EQ(m.value, nullptr);
  map_clean(&m);
}

TEST_F(MapTest, FromListsSortsByKeyAndKeepsDuplicates)
{
  Tag keys = list({sym("b"), sym("a")}), values = list({u8(2), u8(1)});
  Map m;
  // The keys arrive as b, a with values 2, 1. Sorting moves each value along with its key, giving
  // a: 1, b: 2.
  ASSERT_TRUE(map_init_from_lists(&m, keys.data.plist, values.data.plist));
  EXPECT_EQ(m.key[0].data.psym, sym_1("a"));
  EXPECT_EQ(m.value[0].data.u8, 1);
  EXPECT_EQ(m.key[1].data.psym, sym_1("b"));
  map_clean(&m);
  Tag dup = list({sym("a"), sym("a")}), dup_values = list({u8(1), u8(2)});
  // Both entries stay in the map, and a lookup returns the first one, 1.
  ASSERT_TRUE(map_init_from_lists(&m, dup.data.plist, dup_values.data.plist));
  EXPECT_EQ(m.count, 2u);
  Tag a = sym("a"), dest;
  ASSERT_TRUE(map_get(&m, &a, &dest));
  EXPECT_EQ(dest.data.u8, 1);
  map_clean(&m);
  Tag three = list({u8(1), u8(2), u8(3)});
  // Two keys against three values are refused instead of being cut to the shorter length.
  EXPECT_EQ(map_init_from_lists(&m, keys.data.plist, three.data.plist),
            nullptr);
  EXPECT_EQ(err(),
            "map_init_from_lists: keys and values length do not match\n");
  for (Tag *t : {&keys, &values, &dup, &dup_values, &three})
    value_free(t);
}

// Sizes on both sides of the point where sorting switches from
// insertion to merging, with keys that repeat and numbers of several
// types that compare by value: keys come out ordered, and equal keys
// in the order given (the value is the position given).
TEST_F(MapTest, SortIsOrderedAndStable)
{
  for (Uw count : {0u, 1u, 2u, 15u, 16u, 17u, 33u, 100u, 257u}) {
    Map m;
    ASSERT_TRUE(map_init(&m, count));
    // A fixed seed gives the same keys on every run. With only 23 possible keys, the larger sizes
    // are sure to hold repeats.
    Uw seed = 12345;
    for (Uw i = 0; i < count; i++) {
      seed = seed * 1103515245 + 12345;
      U8 k = static_cast<U8>((seed >> 16) % 23);
      // Every third key is an S64 and the others are U8, so equal keys often differ in type.
      m.key[i] = i % 3 ? u8(k) : s64(k);
      m.value[i] = u32(static_cast<U32>(i));
    }
    map_sort(&m);
    for (Uw i = 1; i < count; i++) {
      S8 c = compare_tag(m.key + i - 1, m.key + i);
      EXPECT_LE(c, 0) << count << " " << i;
      // Between equal keys the recorded positions must rise; a sort that swapped them would fail
      // here.
      if (! c)
        EXPECT_LT(m.value[i - 1].data.u32, m.value[i].data.u32)
          << count << " " << i;
    }
    map_clean(&m);
  }
}

TEST_F(MapTest, LookupComparesNumbersByValue)
{
  Tag keys = list({u8(1), sym("x")}), values = list({str("one"), u8(9)});
  Map m;
  ASSERT_TRUE(map_init_from_lists(&m, keys.data.plist, values.data.plist));
  Tag one = f64(1.0), missing = sym("missing"), dest;
  ASSERT_TRUE(map_get(&m, &one, &dest));
  EXPECT_EQ(std::string(dest.data.str.ptr), "one");
  // map_get hands out a copy, so the string is released here while the map keeps its own.
  tag_clean(&dest);
  // Starting from 9 shows that the index is really written. The number sorts before the symbol, so
  // it stands at 0.
  Uw i = 9;
  ASSERT_TRUE(map_index(&m, &one, &i));
  EXPECT_EQ(i, 0u);
  // map_get is silent about a missing key, while map_get_type below reports it by name.
  EXPECT_EQ(map_get(&m, &missing, &dest), nullptr);
  EXPECT_EQ(err(), "");
  const Sym *type;
  ASSERT_TRUE(map_get_type(&m, &one, &type));
  EXPECT_EQ(type, &g_sym_Str);
  EXPECT_EQ(map_get_type(&m, &missing, &type), nullptr);
  EXPECT_EQ(err(), "map_get_type: :missing: key not found\n");
  EXPECT_EQ(map_get_var_type(&m, &missing, &type), nullptr);
  std::string e = err();
  EXPECT_NE(e.find(":missing"), std::string::npos);
  // The message names the key that was not found but must not show the values the map holds.
  EXPECT_EQ(e.find("one"), std::string::npos);
  map_clean(&m);
  value_free(&keys);
  value_free(&values);
}

// A lookup finds the first equal key wherever it stands in a map that
// is not sorted: on each of the positions a turn of the scan covers and
// past them, among keys of other number types equal by value, and
// behind a key of another type.
TEST_F(MapTest, LookupFindsTheFirstEqualKeyAtEveryPosition)
{
  for (Uw count : {1u, 3u, 4u, 5u, 8u, 11u}) {
    for (Uw at = 0; at < count; at++) {
      Map m;
      // One slot more than count, for a second 7 at the end: a scan that returned the last match
      // would be caught.
      ASSERT_TRUE(map_init(&m, count + 1));
      for (Uw i = 0; i < count; i++) {
        U8 k = static_cast<U8>(100 + i);
        // The key 7 stands at position at, as S64 on odd positions and U8 on even ones. The
        // fillers turn by i % 3 between a symbol, a U8 and an S64 of 100 + i, none of which equals
        // 7. For at = 4 the keys are k, 101, 102, k, 7.
        m.key[i] = i == at ? (i % 2 ? s64(7) : u8(7))
          : i % 3 == 0 ? sym("k") : i % 3 == 1 ? u8(k) : s64(k);
        m.value[i] = u32(static_cast<U32>(i));
      }
      m.key[count] = u8(7);
      m.value[count] = u32(static_cast<U32>(count));
      // 99 lies outside every map built here, so an index left unwritten would not pass for a
      // match.
      Uw i = 99;
      // All three number types must lead to the same position, including the F64, which no stored
      // key uses.
      for (Tag key : {u8(7), s64(7), f64(7.0)}) {
        ASSERT_TRUE(map_index(&m, &key, &i)) << count << " " << at;
        EXPECT_EQ(i, at) << count << " " << at;
      }
      Tag absent = u8(6);
      EXPECT_EQ(map_index(&m, &absent, &i), nullptr);
      map_clean(&m);
    }
  }
}

TEST_F(MapTest, PutBuildsANewMap)
{
  Tag keys = list({sym("a")}), values = list({u8(1)});
  Map src, dest;
  ASSERT_TRUE(map_init_from_lists(&src, keys.data.plist, values.data.plist));
  Tag a = sym("a"), b = sym("b"), two = u8(2);
  // The key exists, so its value is replaced in the new map and the count stays at 1.
  ASSERT_EQ(map_put(&src, &a, &two, &dest), &dest);
  EXPECT_EQ(dest.count, 1u);
  EXPECT_EQ(dest.value[0].data.u8, 2);
  map_clean(&dest);
  ASSERT_EQ(map_put(&src, &b, &two, &dest), &dest);
  ASSERT_EQ(dest.count, 2u);
  EXPECT_EQ(dest.key[0].data.psym, sym_1("a"));
  EXPECT_EQ(dest.value[0].data.u8, 1);
  EXPECT_EQ(dest.key[1].data.psym, sym_1("b"));
  EXPECT_EQ(dest.value[1].data.u8, 2);
  map_clean(&dest);
  ASSERT_EQ(src.count, 1u);
  // The source still holds its old value after both puts.
  EXPECT_EQ(src.value[0].data.u8, 1);
  // A new key lands in its sorted place.
  Tag zero = u8(0);
  ASSERT_TRUE(map_put(&src, &zero, &two, &dest));
  // Numbers sort before symbols, so the new key 0 stands ahead of a.
  EXPECT_EQ(dest.key[0].type, TAG_U8);
  map_clean(&dest);
  map_clean(&src);
  value_free(&keys);
  value_free(&values);
}

// A key added to a sorted map of several keys lands in its place, at
// either end or between two keys; a map whose keys are out of order
// (filled by hand) comes back sorted whole.
TEST_F(MapTest, PutPlacesANewKeyInOrder)
{
  const U8 keys[] = {10, 20, 30, 40, 50};
  // at is the index the new key should have in the result: 35 goes after 10, 20 and 30, so at 3.
  struct Case { U8 key; Uw at; } cases[] = {
    {5, 0}, {15, 1}, {35, 3}, {45, 4}, {60, 5}};
  Map src;
  ASSERT_TRUE(map_init(&src, 5));
  for (Uw i = 0; i < 5; i++) {
    src.key[i] = u8(keys[i]);
    src.value[i] = u8(static_cast<U8>(i));
  }
  for (const Case &c : cases) {
    Tag key = u8(c.key), value = u8(99);
    Map dest;
    ASSERT_TRUE(map_put(&src, &key, &value, &dest));
    ASSERT_EQ(dest.count, 6u);
    // i walks the result and j the source. j stays put where the new key stands, so the old keys
    // after it are compared one place further on; each old value equals its source index.
    for (Uw i = 0, j = 0; i < 6; i++) {
      if (i == c.at) {
        EXPECT_EQ(dest.key[i].data.u8, c.key);
        EXPECT_EQ(dest.value[i].data.u8, 99);
        continue;
      }
      EXPECT_EQ(dest.key[i].data.u8, keys[j]) << int(c.key);
      EXPECT_EQ(dest.value[i].data.u8, j) << int(c.key);
      j++;
    }
    map_clean(&dest);
  }
  // Out of order: 30, 10, then 20 added.
  src.key[0] = u8(30);
  // The source keys are now 30, 10, 30, 40, 50. Inserting 20 at one place would not be enough, so
  // the result must be sorted as a whole, with both 30s kept.
  src.key[1] = u8(10);
  Tag key = u8(20), value = u8(99);
  Map dest;
  ASSERT_TRUE(map_put(&src, &key, &value, &dest));
  const U8 sorted[] = {10, 20, 30, 30, 40, 50};
  for (Uw i = 0; i < 6; i++)
    EXPECT_EQ(dest.key[i].data.u8, sorted[i]);
  map_clean(&dest);
  map_clean(&src);
}

// %{b: 1} as a value, built from lists.
Tag inner_map ()
{
  Tag keys = list({sym("b")}), values = list({u8(1)});
  Tag inner{};
  inner.type = TAG_MAP;
  map_init_from_lists(&inner.data.map, keys.data.plist, values.data.plist);
  // The map holds its own copies, so the lists can go before it is returned; the caller owns the
  // result.
  value_free(&keys);
  value_free(&values);
  return inner;
}

TEST_F(MapTest, AccessWalksNestedMaps)
{
  // %{a: %{b: 1}}
  Tag keys = list({sym("a")}), values = list({inner_map()});
  Map m;
  ASSERT_TRUE(map_init_from_lists(&m, keys.data.plist, values.data.plist));
  Tag ab = list({sym("a"), sym("b")}), x = list({sym("x")}),
    xb = list({sym("x"), sym("b")}), dest;
  ASSERT_EQ(map_access(&m, ab.data.plist, &dest), &dest);
  EXPECT_EQ(dest.type, TAG_U8);
  EXPECT_EQ(dest.data.u8, 1);
  // A missing last key counts as success and gives Void.
  ASSERT_EQ(map_access(&m, x.data.plist, &dest), &dest);
  EXPECT_EQ(dest.type, TAG_VOID);
  // A missing key with more of the path to follow is an error, because there is no container to go
  // on with.
  EXPECT_EQ(map_access(&m, xb.data.plist, &dest), nullptr);
  EXPECT_EQ(err(), "map_access: map_get(Map, :x)\n");
  map_clean(&m);
  for (Tag *t : {&keys, &values, &ab, &x, &xb})
    value_free(t);
}

TEST_F(MapTest, FromAlistAndCast)
{
  Tag alist = list({tuple({sym("b"), u8(2)}), tuple({sym("a"), u8(1)})});
  Map m;
  ASSERT_TRUE(map_init_from_alist(&m, alist.data.plist));
  EXPECT_EQ(m.key[0].data.psym, sym_1("a"));
  Tag mt{};
  mt.type = TAG_MAP;
  // mt only borrows the map, so m alone is cleaned.
  mt.data.map = m;
  const Sym *map_sym = &g_sym_Map;
  Map copy;
  ASSERT_TRUE(map_init_cast(&copy, &map_sym, &mt));
  EXPECT_EQ(copy.count, 2u);
  map_clean(&copy);
  // The cast does not turn a list of pairs into a map; map_init_from_alist is the way to do that.
  EXPECT_EQ(map_init_cast(&copy, &map_sym, &alist), nullptr);
  EXPECT_EQ(err(), "map_init_cast: cannot cast List to Map\n");
  map_clean(&m);
  // The first item is a proper pair, so the whole list has to be checked, not just its head.
  Tag bad = list({tuple({sym("a"), u8(1)}), u8(2)});
  EXPECT_EQ(map_init_from_alist(&m, bad.data.plist), nullptr);
  // Finding the text at position 0 checks the start of the message only; what follows the prefix
  // is left open.
  EXPECT_EQ(err().rfind("map_init_from_alist: not an alist: ", 0), 0u);
  value_free(&alist);
  value_free(&bad);
}

} // namespace
