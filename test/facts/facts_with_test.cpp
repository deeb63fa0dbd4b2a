/*
 * Runs queries against a small database of facts and compares what they return, as text and in
 * order, with expected lists. A pattern gives a subject, predicate and object, and its open places
 * are variables; a FactsCursor walks the matches of one pattern, a FactsWithCursor the solutions
 * of several joined ones. Stepping binds the variables to the current fact's values. Reaching the
 * end, or cleaning the cursor early, unbinds them and gives back the references taken, so the
 * tests check bindings and reference counts as well as results. A second fixture adds a small
 * graph of people for the joins.
 */
#include <string>
#include <vector>
#include "capture.h"
#include "values.h"

namespace {

class FactsWithTest : public Captured {
protected:
  Facts *facts_ = nullptr;
  void SetUp () override
  {
    Captured::SetUp();
    facts_ = facts_new();
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // null database.
    ASSERT_TRUE(facts_);
  }
  void TearDown () override
  {
    // The reverse of SetUp: the database goes while the base fixture still stands.
    facts_delete(facts_);
    Captured::TearDown();
  }
  // Takes over its arguments and cleans them once the fact is in. The database keeps its own
  // copies, so callers can pass temporaries such as str("v1"). A failed assertion returns from
  // this helper, not from the calling test.
  void add (Tag s, Tag p, Tag o)
  {
    ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &o));
    tag_clean(&s);
    tag_clean(&p);
    tag_clean(&o);
  }
  // "s p o" of a fact whose places are symbols or U8s.
  static std::string text (const Tag *t)
  {
    if (t->type == TAG_PSYM)
      return std::string(t->data.psym->ptr, t->data.psym->size);
    // The quotes keep a Str apart from a symbol of the same letters in the expected lists.
    if (t->type == TAG_STR)
      return "\"" + std::string(t->data.str.ptr, t->data.str.size) + "\"";
    // Whatever is neither symbol nor Str is read as a U8, so a test that adds another type of
    // value must extend this first.
    return std::to_string(t->data.u8);
  }
  static std::string text (const Fact *f)
  {
    return text(f->subject) + " " + text(f->predicate) + " " +
      text(f->object);
  }
  std::vector<std::string> walk (FactsCursor *cursor)
  {
    std::vector<std::string> seen;
    Fact *f;
    // The end is a step that succeeds and stores NULL. A failed step also stops the loop, and
    // shows up as a list that is too short.
    while (facts_cursor_next(cursor, &f) && f)
      seen.push_back(text(f));
    return seen;
  }
};

TEST_F(FactsWithTest, AllUnboundWalksEveryFactInSpoOrder)
{
  // Insertion order differs from sorted order on purpose: b p 1 goes in first and must come out
  // last.
  add(sym("b"), sym("p"), u8(1));
  add(sym("a"), sym("q"), u8(2));
  add(sym("a"), sym("p"), u8(3));
  TestVar s, p, o;
  FactsCursor cursor;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &s.tag, &p.tag, &o.tag));
  Fact *f;
  ASSERT_TRUE(facts_cursor_next(&cursor, &f));
  ASSERT_TRUE(f);
  EXPECT_EQ(text(f), "a p 3");
  EXPECT_TRUE(s.var->bound);
  EXPECT_EQ(text(&s.value()), "a");
  EXPECT_EQ(text(&o.value()), "3");
  // One reference is the test's own, the other the cursor's while it walks.
  EXPECT_EQ(s.var->ref_count, 2);
  std::vector<std::string> rest = walk(&cursor);
  EXPECT_EQ(rest, (std::vector<std::string>{"a q 2", "b p 1"}));
  // After the end the variables are unbound and released.
  EXPECT_FALSE(s.var->bound);
  EXPECT_FALSE(o.var->bound);
  EXPECT_EQ(s.var->ref_count, 1);
  // f still holds the first fact, as walk() steps with its own pointer, so the NULL below proves
  // that a step past the end succeeds and stores again.
  ASSERT_TRUE(facts_cursor_next(&cursor, &f));
  EXPECT_EQ(f, nullptr);
}

TEST_F(FactsWithTest, IdOrderWalksInInsertionOrder)
{
  add(sym("b"), sym("p"), u8(1));
  add(sym("a"), sym("q"), u8(2));
  add(sym("c"), sym("p"), u8(3));
  TestVar s, p, o;
  FactsCursor cursor;
  // This form takes three variables rather than tags: id order has no fixed places to narrow the
  // walk.
  ASSERT_TRUE(facts_with_0_id(facts_, &cursor, s.var, p.var, o.var));
  EXPECT_EQ(walk(&cursor),
            (std::vector<std::string>{"b p 1", "a q 2", "c p 3"}));
  EXPECT_EQ(s.var->ref_count, 1);
}

TEST_F(FactsWithTest, PlannerPicksAContiguousRange)
{
  add(sym("a"), sym("p"), u8(1));
  add(sym("a"), sym("p"), u8(2));
  add(sym("a"), sym("q"), u8(1));
  add(sym("b"), sym("p"), u8(1));
  add(sym("b"), sym("q"), u8(3));
  Tag a = sym("a"), p = sym("p"), one = u8(1), nine = u8(9);
  TestVar x, y;
  // The expected order tells which index served the pattern. With the predicate alone fixed, facts
  // come by object and then subject: a p 1, b p 1, a p 2. With the object alone fixed they come by
  // subject and then predicate: a p 1, a q 1, b p 1.
  struct {
    Tag *s, *p, *o;
    std::vector<std::string> expected;
  } cases[] = {
    {&a, &p, &one, {"a p 1"}},
    {&a, &p, &nine, {}},
    {&x.tag, &p, &one, {"a p 1", "b p 1"}},
    {&a, &x.tag, &one, {"a p 1", "a q 1"}},
    {&a, &p, &x.tag, {"a p 1", "a p 2"}},
    {&x.tag, &y.tag, &one, {"a p 1", "a q 1", "b p 1"}},
    {&x.tag, &p, &y.tag, {"a p 1", "b p 1", "a p 2"}},
    {&a, &x.tag, &y.tag, {"a p 1", "a p 2", "a q 1"}},
  };
  // The cases can share x and y because each walk runs to its end and unbinds them; a variable
  // left bound would narrow the next query to its value.
  for (auto &c : cases) {
    FactsCursor cursor;
    ASSERT_TRUE(facts_with_tags(facts_, &cursor, c.s, c.p, c.o));
    EXPECT_EQ(walk(&cursor), c.expected)
      << text(c.s) << " " << text(c.p) << " " << text(c.o);
  }
  // A bound variable stands for its value.
  x.var->value = sym("b");
  // Bound by hand, x limits the three facts with object 1 to the one whose subject is b.
  x.var->bound = true;
  FactsCursor cursor;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &x.tag, &y.tag, &one));
  EXPECT_EQ(walk(&cursor), (std::vector<std::string>{"b p 1"}));
  // The cursor did not bind x, so its end must leave x bound.
  EXPECT_TRUE(x.var->bound);
}

// The queries of a small fixture after thousands of other facts came
// and went around it (the indexes split, merged and evened out), with
// removals in the middle and re-adds: each pattern gives its facts in
// its index's order, and id order puts the re-added facts last.
TEST_F(FactsWithTest, OrderSurvivesManyAddsAndRemoves)
{
  // Other facts sort between the fixture's in every order: subjects
  // "a7", "b7", predicates "p1", "p2", objects 0 to 14.
  auto churn = [&] (char round, bool add_them) {
    // The 3000 facts are distinct, since i / 200 and i % 200 together give back i; a repeat would
    // fail the removal check below. For example, i = 607 gives subject "b7" and object 3.
    for (U64 i = 0; i < 3000; i++) {
      std::string name = std::string(1, "abc"[i % 3]) + std::to_string(i % 200);
      // Spells "p1" or "p2". The two rounds share no fact, so one can be removed while the other
      // is still stored.
      char verb[] = {'p', round, 0};
      Tag s = sym(name.c_str()), p = sym(verb);
      Tag o = u8(static_cast<U8>(i / 200));
      if (add_them)
        ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &o));
      else {
        bool removed = false;
        ASSERT_TRUE(facts_remove_fact_tags(facts_, &s, &p, &o, &removed));
        ASSERT_TRUE(removed);
      }
    }
  };
  churn('1', true);
  add(sym("b"), sym("p"), u8(2));
  add(sym("a"), sym("q"), u8(1));
  churn('2', true);
  add(sym("c"), sym("p"), u8(1));
  add(sym("a"), sym("p"), u8(3));
  add(sym("b"), sym("q"), u8(2));
  add(sym("a"), sym("p"), u8(1));
  churn('1', false);
  Tag a = sym("a"), b = sym("b"), c = sym("c"), p = sym("p"), q = sym("q"),
    one = u8(1), two = u8(2), three = u8(3);
  bool removed = false;
  // Out of the middle of every order, then back under new ids.
  for (auto f : {std::vector<Tag *>{&c, &p, &one}, {&a, &p, &three}})
    ASSERT_TRUE(facts_remove_fact_tags(facts_, f[0], f[1], f[2], &removed));
  add(sym("a"), sym("p"), u8(3));
  churn('2', false);
  add(sym("c"), sym("p"), u8(1));
  TestVar x, y, z;
  struct {
    Tag *s, *p, *o;
    std::vector<std::string> expected;
  } cases[] = {
    {&x.tag, &y.tag, &z.tag,
     {"a p 1", "a p 3", "a q 1", "b p 2", "b q 2", "c p 1"}},
    {&a, &p, &three, {"a p 3"}},
    {&c, &q, &one, {}},
    {&x.tag, &p, &one, {"a p 1", "c p 1"}},
    {&b, &x.tag, &two, {"b p 2", "b q 2"}},
    {&a, &p, &x.tag, {"a p 1", "a p 3"}},
    {&x.tag, &y.tag, &one, {"a p 1", "a q 1", "c p 1"}},
    {&x.tag, &p, &y.tag, {"a p 1", "c p 1", "b p 2", "a p 3"}},
    {&a, &x.tag, &y.tag, {"a p 1", "a p 3", "a q 1"}},
  };
  for (auto &k : cases) {
    FactsCursor cursor;
    ASSERT_TRUE(facts_with_tags(facts_, &cursor, k.s, k.p, k.o));
    EXPECT_EQ(walk(&cursor), k.expected)
      << text(k.s) << " " << text(k.p) << " " << text(k.o);
  }
  FactsCursor cursor;
  // c p 1 and a p 3 first went in ahead of b q 2 and a p 1. They were removed and added again, a p
  // 3 first, so their new ids put them last in that order.
  ASSERT_TRUE(facts_with_0_id(facts_, &cursor, x.var, y.var, z.var));
  EXPECT_EQ(walk(&cursor), (std::vector<std::string>{
        "b p 2", "a q 1", "b q 2", "a p 1", "a p 3", "c p 1"}));
}

// A walk that goes on after the database changed takes up after the
// fact it returned last: it meets the facts added ahead of it and not
// those removed, even when the changes moved facts between nodes.
TEST_F(FactsWithTest, WalkTakesUpAfterChanges)
{
  for (U8 i = 0; i < 200; i += 2)
    add(u8(i), sym("p"), u8(0));
  TestVar x, y;
  Tag p = sym("p");
  FactsCursor cursor;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &x.tag, &p, &y.tag));
  Fact *f = nullptr;
  // Subjects are even so far, so ten steps return 0, 2 and so on up to 18.
  for (int i = 0; i < 10; i++)
    ASSERT_TRUE(facts_cursor_next(&cursor, &f) && f);
  EXPECT_EQ(text(f), "18 p 0");
  // Odd subjects from 1 to 17 land behind the cursor and must not appear; those from 19 on land
  // ahead of it and must.
  for (U8 i = 1; i < 200; i += 2)
    add(u8(i), sym("p"), u8(0));
  Tag sixty = u8(60), zero = u8(0);
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(facts_, &sixty, &p, &zero, &removed));
  std::vector<std::string> expected;
  for (int i = 19; i < 200; i++)
    if (i != 60)
      expected.push_back(std::to_string(i) + " p 0");
  EXPECT_EQ(walk(&cursor), expected);
}

// A walk keeps its place by value: removing the fact it returned last,
// whose record and values are then reused by facts outside the
// pattern, neither leaves the pattern nor loses the facts after it.
// The values of the removed fact are released once the walk ends.
TEST_F(FactsWithTest, WalkSurvivesRemovalsOfItsFacts)
{
  Tag k = sym("k"), p = sym("p");
  auto remove = [&] (const char *object) {
    Tag o = str(object);
    bool removed = false;
    EXPECT_TRUE(facts_remove_fact_tags(facts_, &k, &p, &o, &removed));
    EXPECT_TRUE(removed) << object;
    tag_clean(&o);
  };
  // Tells whether the database still holds the value, be it for a stored fact or for a cursor.
  auto interned = [&] (const char *object) {
    Tag o = str(object), *found = nullptr;
    facts_find_tag(facts_, &o, &found);
    tag_clean(&o);
    return found != nullptr;
  };
  // With next_too, the step at v1 removes v1 and v2, so the walk goes on at v3, which takes v4
  // with it.
  struct {
    bool next_too;              // also remove the fact after the current
    std::vector<std::string> expected;
  } cases[] = {
    {false, {"k p \"v1\"", "k p \"v2\"", "k p \"v3\"", "k p \"v4\""}},
    {true, {"k p \"v1\"", "k p \"v3\""}},
  };
  for (auto &c : cases) {
    for (const char *o : {"v1", "v2", "v3", "v4"})
      add(sym("k"), sym("p"), str(o));
    TestVar x;
    FactsCursor cursor;
    ASSERT_TRUE(facts_with_tags(facts_, &cursor, &k, &p, &x.tag));
    std::vector<std::string> seen;
    Fact *f;
    for (int i = 0; facts_cursor_next(&cursor, &f) && f; i++) {
      // The text and the object are copied before the removal, after which f may no longer be
      // read.
      seen.push_back(text(f));
      std::string object(f->object->data.str.ptr, f->object->data.str.size);
      remove(object.c_str());
      // Turns "v1" into "v2". The test for v4 is needed because there is no v5 to remove.
      if (c.next_too && object != "v4")
        remove(("v" + std::to_string(object[1] - '0' + 1)).c_str());
      // A new fact outside the pattern, there to take up what the removal freed.
      add(sym("a"), sym("r"), str(("n" + std::to_string(i)).c_str()));
    }
    EXPECT_EQ(seen, c.expected) << "next_too " << c.next_too;
    for (const char *o : {"v1", "v2", "v3", "v4"})
      EXPECT_FALSE(interned(o)) << o;
  }
  // A walk stopped early gives its values back on clean.
  add(sym("k"), sym("p"), str("v1"));
  add(sym("k"), sym("p"), str("v2"));
  TestVar x;
  FactsCursor cursor;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &k, &p, &x.tag));
  Fact *f;
  ASSERT_TRUE(facts_cursor_next(&cursor, &f) && f);
  remove("v1");
  // The fact is gone, but the cursor still holds the values of the fact it returned last; the
  // clean lets go of v1, while v2 stays through its own stored fact.
  EXPECT_TRUE(interned("v1"));
  facts_cursor_clean(&cursor);
  EXPECT_FALSE(interned("v1"));
  EXPECT_TRUE(interned("v2"));
}

TEST_F(FactsWithTest, TypedVariableSkipsOtherTypes)
{
  add(sym("a"), sym("name"), str("Ann"));
  add(sym("b"), sym("name"), u8(7));
  add(sym("c"), sym("name"), str("Cy"));
  Tag name = sym("name");
  // The variable accepts Str values alone, so the fact with object 7 matches the pattern but is
  // not returned.
  TestVar s, o(&g_sym_Str);
  FactsCursor cursor;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &s.tag, &name, &o.tag));
  EXPECT_EQ(walk(&cursor),
            (std::vector<std::string>{"a name \"Ann\"", "c name \"Cy\""}));
}

TEST_F(FactsWithTest, RepeatedVariableIsNoConstraint)
{
  add(sym("a"), sym("p"), sym("a"));
  add(sym("a"), sym("p"), sym("b"));
  Tag p = sym("p");
  TestVar x;
  FactsCursor cursor;
  // x stands for both subject and object, yet a p b is returned although its two ends differ.
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &x.tag, &p, &x.tag));
  Fact *f;
  facts_cursor_next(&cursor, &f);
  facts_cursor_next(&cursor, &f);
  ASSERT_TRUE(f);
  EXPECT_EQ(text(f), "a p b");
  EXPECT_EQ(text(&x.value()), "b");  // the later place wins
  facts_cursor_clean(&cursor);
  EXPECT_FALSE(x.var->bound);
  EXPECT_EQ(x.var->ref_count, 1);
}

TEST_F(FactsWithTest, TupleMustHoldThreeValues)
{
  Tag t = tuple({sym("a"), sym("b")});
  FactsCursor cursor;
  EXPECT_EQ(facts_with_tuple(facts_, &cursor, &t.data.tuple), nullptr);
  // The tuple's text comes with the tuple printer; the report names it.
  std::string e = err();
  // Finding the text at position 0 makes this a test of how the report starts.
  EXPECT_EQ(e.rfind("facts_with_tuple: Tuple count != 3: ", 0), 0u) << e;
  EXPECT_EQ(e.back(), '\n');
  value_free(&t);
}

class JoinTest : public FactsWithTest {
protected:
  void SetUp () override
  {
    FactsWithTest::SetUp();
    add(sym("ann"), sym("knows"), sym("bob"));
    add(sym("ann"), sym("knows"), sym("cy"));
    add(sym("bob"), sym("age"), u8(30));
    add(sym("cy"), sym("age"), u8(40));
    // eve has no age, so a join of knows with age must leave dan out.
    add(sym("dan"), sym("knows"), sym("eve"));
  }
  // Pairs the fact stored at each solution, that of the last triple in these tests, with the value
  // of v. The value is read inside the loop because the end unbinds v.
  std::vector<std::string> solutions (FactsWithCursor *cursor,
                                      const TestVar &v)
  {
    std::vector<std::string> seen;
    Fact *f;
    while (facts_with_cursor_next(cursor, &f) && f)
      seen.push_back(text(f) + " / " + text(&v.value()));
    return seen;
  }
};

TEST_F(JoinTest, SharedVariableJoinsTwoTriples)
{
  TestVar who, friend_, age;
  // friend_ must have one value in both triples: bob with 30 and cy with 40 qualify.
  Tag spec = list({list({who.tag, sym("knows"), friend_.tag}),
                   list({friend_.tag, sym("age"), age.tag})});
  FactsWithCursor cursor;
  ASSERT_TRUE(facts_with_list(facts_, &cursor, spec.data.plist));
  EXPECT_EQ(solutions(&cursor, who),
            (std::vector<std::string>{"bob age 30 / ann", "cy age 40 / ann"}));
  EXPECT_EQ(cursor.facts_count, 0u);
  facts_with_cursor_clean(&cursor);  // after the end: nothing to do
  EXPECT_FALSE(who.var->bound);
  EXPECT_EQ(friend_.var->ref_count, 1);
  value_free(&spec);
}

TEST_F(JoinTest, FirstTripleWithoutMatchesEndsAtOnce)
{
  TestVar x, y;
  Tag spec = list({list({x.tag, sym("likes"), y.tag}),
                   list({y.tag, sym("age"), u8(30)})});
  FactsWithCursor cursor;
  ASSERT_TRUE(facts_with_list(facts_, &cursor, spec.data.plist));
  // A pointer that is not NULL shows that the step itself stores the NULL.
  Fact *f = reinterpret_cast<Fact *>(1);
  ASSERT_TRUE(facts_with_cursor_next(&cursor, &f));
  EXPECT_EQ(f, nullptr);
  value_free(&spec);
}

TEST_F(JoinTest, GroupWithSeveralPairsAndEarlyClean)
{
  TestVar x, y;
  // (x knows y, x knows cy): one group, two triples.
  Tag spec = list({list({x.tag, sym("knows"), y.tag, sym("knows"),
                         sym("cy")})});
  // Five items make two triples, as each pair after the first three reuses the subject: x knows y
  // and x knows cy.
  FactsSpec raw = facts_spec_new_list(spec.data.plist);
  ASSERT_TRUE(raw);
  EXPECT_EQ(facts_spec_count_facts(raw), 2u);
  FactsSpecCursor sc;
  Fact t;
  facts_spec_cursor_init(&sc, raw);
  ASSERT_TRUE(facts_spec_cursor_next(&sc, &t));
  // The pattern points into the caller's list.
  EXPECT_EQ(t.subject, &spec.data.plist->tag.data.plist->tag);
  ASSERT_TRUE(facts_spec_cursor_next(&sc, &t));
  EXPECT_EQ(text(t.object), "cy");
  EXPECT_FALSE(facts_spec_cursor_next(&sc, &t));
  FactsWithCursor cursor;
  ASSERT_TRUE(facts_with(facts_, &cursor, raw));
  // The cursor does not need the array once opened, but the tags it pointed at belong to spec,
  // which therefore lives until the end of the test.
  free(raw);
  Fact *f;
  ASSERT_TRUE(facts_with_cursor_next(&cursor, &f));
  ASSERT_TRUE(f);
  EXPECT_EQ(text(f), "ann knows cy");
  EXPECT_EQ(text(&y.value()), "bob");
  // Stop early: the clean releases the open levels.
  facts_with_cursor_clean(&cursor);
  EXPECT_FALSE(x.var->bound);
  EXPECT_EQ(x.var->ref_count, 1);
  EXPECT_EQ(y.var->ref_count, 1);
  value_free(&spec);
}

TEST_F(JoinTest, InvalidSpecs)
{
  FactsWithCursor cursor;
  EXPECT_EQ(facts_with_list(facts_, &cursor, nullptr), nullptr);
  EXPECT_EQ(err(), "facts_with_list: facts_spec_new_list\n");
  // A group needs 3, 5, 7 or more odd items; the last case has 4, a predicate without its object.
  struct { Tag spec; const char *report; } cases[] = {
    {list({u8(1)}), "facts_spec_new_list: invalid spec: not a List of List\n"},
    {list({list({u8(1), u8(2)})}),
     "facts_spec_new_list: invalid spec: list length < 3\n"},
    {list({list({u8(1), u8(2), u8(3), u8(4)})}),
     "facts_spec_new_list: invalid spec: list length != 3 + 2 * n\n"},
  };
  for (auto &c : cases) {
    EXPECT_EQ(facts_spec_new_list(c.spec.data.plist), nullptr);
    EXPECT_EQ(err(), c.report);
    value_free(&c.spec);
  }
  // A pattern without triples: no levels, the first step stores NULL.
  Tag *empty[] = {nullptr, nullptr};
  ASSERT_TRUE(facts_with(facts_, &cursor, empty));
  Fact *f = reinterpret_cast<Fact *>(1);
  ASSERT_TRUE(facts_with_cursor_next(&cursor, &f));
  EXPECT_EQ(f, nullptr);
  // A group with a predicate but no object.
  Tag a = sym("a"), p = sym("p");
  // A NULL ends a group and a second one ends the pattern, so here the first NULL falls where the
  // object is due.
  Tag *broken[] = {&a, &p, nullptr, nullptr};
  EXPECT_EQ(facts_spec_count_facts(broken), 0u);
  EXPECT_EQ(err(), "facts_spec_cursor_next: NULL object\n");
}

TEST_F(JoinTest, SortPutsConstrainedTriplesFirst)
{
  TestVar x, y, z;
  Tag k = sym("knows"), c = sym("cy");
  Tag *spec[] = {&x.tag, &y.tag, &z.tag, nullptr,
                 &x.tag, &k, &c, nullptr,
                 &x.tag, &k, &y.tag, nullptr, nullptr};
  ASSERT_EQ(facts_spec_sort(spec), spec);
  // Sorting happens in place, in groups of four slots. The objects at 2, 6 and 10 show the order:
  // one variable, then two, then three.
  EXPECT_EQ(spec[2], &c);
  EXPECT_EQ(spec[6], &y.tag);
  EXPECT_EQ(spec[10], &z.tag);
}

} // namespace
