// The facts builtins and the queries they run, called as the module
// library binds them and from C.
#include <cstddef>
#include "control_fixture.h"

namespace {

class TyxFacts : public ControlTest {
protected:
  void SetUp () override
  {
    ControlTest::SetUp();
    if (! env_)
      return;
    for (const char *text : {"facts_add_tags(env_db(), :k, :p, 1)",
                             "facts_add_tags(env_db(), :k, :p, 2)",
                             "facts_add_tags(env_db(), :k, :p, 3)",
                             "s = ?"})
      ASSERT_EQ(run(text), text[0] == 's' ? "?" : "true") << err();
  }
};

struct Case {
  const char *text;
  const char *value;
};

TEST_F(TyxFacts, EachShapeOfQueryGivesItsValue)
{
  const Case cases[] = {
    {"facts_with(env_db(), [[:k, :p, s]], fn (f) { f.object })", "3"},
    {"facts_with_tags(env_db(), :k, ?, ?, fn (f) { f.object })", "3"},
    {"facts_first_with(env_db(), [[s, :p, 2]], fn (f) { f.subject })",
     ":k"},
    {"facts_collect_with_tags(env_db(), ?, :p, ?, fn (f) { f.object })",
     "[1,\n 2,\n 3]"},
    // Three bound places match at most once.
    {"facts_collect_with_tags(env_db(), :k, :p, 2, fn (f) { f.id > 0 })",
     "[true]"},
    {"facts_with_tuple(env_db(), {:k, :p, ?, :more}, fn (f) { f.object })",
     "3"},
    {"facts_with_macro env_db() [[:k, :p, s]] do s * 10 end", "30"},
    // No match: the callback or body never runs.
    {"facts_with(env_db(), [[:none, :p, s]], fn (f) { show(1) })", "void"},
    {"facts_with_tags(env_db(), :none, ?, ?, fn (f) { show(1) })", "void"},
    {"facts_first_with(env_db(), [[:none, :p, s]], fn (f) { show(1) })",
     "void"},
    {"facts_first_with_tags(env_db(), :none, ?, ?, fn (f) { show(1) })",
     "void"},
    {"facts_collect_with(env_db(), [[:none, :p, s]], fn (f) { show(1) })",
     "[]"},
    {"facts_collect_with_tags(env_db(), :none, ?, ?, fn (f) { show(1) })",
     "[]"},
    {"facts_with_macro env_db() [[:none, :p, s]] do show(1) end", "void"},
    // The variables are free again once a query returns.
    {"s", "?"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text << "\n" << err();
  EXPECT_EQ(out(), "");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(TyxFacts, TheFirstMatchFormsCallOnce)
{
  EXPECT_EQ(run("facts_first_with_tags(env_db(), :k, :p, ?,"
                " fn (f) { show(f.object)\n f.object })"), "1");
  EXPECT_EQ(out(), "1\n");
  // A failed call fails the query; later matches are not tried.
  EXPECT_EQ(run("facts_first_with(env_db(), [[:k, :p, s]],"
                " fn (f) { show(f.object)\n f.object + :a })"), "<failed>");
  EXPECT_EQ(out(), "1\n");
  EXPECT_NE(err().find("tag_add: invalid tag type"), std::string::npos);
  EXPECT_EQ(run("s"), "?");
  expect_stacks_empty();
}

// The one FactW struct is emptied after each call.
TEST_F(TyxFacts, ACallbackThatKeepsItsArgumentFindsItEmpty)
{
  EXPECT_EQ(run("facts_collect_with_tags(env_db(), :k, :p, 1,"
                " fn (f) { f })"),
            "[%FactW{subject: void,\n        predicate: void,\n"
            "        object: void,\n        id: (U64) 0}]");
  // Later queries, one inside another's callback among them, neither
  // fill a kept struct nor share theirs.
  run("kept = facts_first_with_tags(env_db(), :k, :p, 1, fn (f) { f })");
  ASSERT_EQ(run("kept.object"), "void");
  EXPECT_EQ(run("facts_collect_with_tags(env_db(), :k, :p, ?, fn (f) {\n"
                "  {f.object, kept.object,\n"
                "   facts_first_with_tags(env_db(), :k, :p, ?,"
                " fn (g) { g.object }),\n"
                "   f.object} })"),
            "[{1, void, 1, 1},\n {2, void, 1, 2},\n {3, void, 1, 3}]");
  EXPECT_EQ(err(), "");
}

// A return out of a body leaves no variable bound, no transaction open
// and nothing on the stacks (nor, in the sanitizer build, anything
// allocated).
TEST_F(TyxFacts, AReturnOutOfAQueryReleasesIt)
{
  const Case cases[] = {
    {"facts_with_macro env_db() [[:k, :p, s]] do return_from :b [s] end",
     "[1]"},
    {"facts_with_transaction env_db() do\n"
     "  facts_add_tags(env_db(), :t, :p, 1)\n  return_from :b :t\nend",
     ":t"},
  };
  for (const Case &c : cases) {
    std::string text = std::string("block :b do\n") + c.text + "\nend";
    EXPECT_EQ(run(text.c_str()), c.value) << c.text << "\n" << err();
    EXPECT_EQ(run("s"), "?") << c.text;
    EXPECT_EQ(env_->facts->transaction, nullptr) << c.text;
    expect_stacks_empty();
  }
  EXPECT_EQ(err(), "");
}

TEST_F(TyxFacts, ATransactionEndsEvenWhenItsBodyFails)
{
  EXPECT_EQ(run("facts_with_transaction env_db() do\n"
                "  facts_add_tags(env_db(), :t, :p, 1)\n  :t + 1\nend"),
            "<failed>");
  EXPECT_EQ(env_->facts->transaction, nullptr);
  EXPECT_EQ(run("facts_collect_with_tags(env_db(), :t, :p, ?,"
                " fn (f) { f.object })"), "[1]");
  err();
  EXPECT_EQ(run("facts_with_transaction 1 do 2 end"), "<failed>");
  const char *report = "pfacts_init_cast: cannot cast to Facts*\n"
    "env_facts_with_transaction: expected Facts*\n";
  EXPECT_EQ(err().compare(0, strlen(report), report), 0);
}

TEST_F(TyxFacts, RefusedArguments)
{
  const Case cases[] = {
    {"facts_with_macro env_db() %{a: 1} do 1 end",
     "env_facts_with_macro: spec is not a List\n"},
    {"facts_with_macro 1 [[s, :p, 1]] do 1 end",
     "pfacts_init_cast: cannot cast to Facts*\n"
     "env_facts_with_macro: pfacts_init_cast Facts*\n"},
    {"facts_with_tuple(env_db(), {:k, :p}, fn (f) { 1 })",
     "tyx_facts_with_tuple: tuple count < 3\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.text), "<failed>") << c.text;
    EXPECT_EQ(err().compare(0, strlen(c.value), c.value), 0) << c.text;
  }
  expect_stacks_empty();
}

TEST_F(TyxFacts, TheDatabaseAndItsFacts)
{
  Facts *a = nullptr, *b = nullptr;
  Sw count = env_->facts->ref_count;
  ASSERT_TRUE(tyx_env_db(&a));
  ASSERT_TRUE(tyx_env_db(&b));
  EXPECT_EQ(a, env_->facts);
  EXPECT_EQ(b, env_->facts);
  EXPECT_EQ(env_->facts->ref_count, count + 2);
  facts_delete(a);
  facts_delete(b);
  // A Fact struct reads the stored record and leaves it stored.
  Tag s = sym("k"), p = sym("p"), o = u8(2);
  Fact *fact = nullptr;
  ASSERT_TRUE(facts_find_fact_by_tags(env_->facts, &s, &p, &o, &fact));
  ASSERT_TRUE(fact);
  void *address = fact;
  Tag st = {}, part = {};
  ASSERT_TRUE(tyx_fact_from_ptr(&st, &address));
  ASSERT_EQ(st.type, TAG_PSTRUCT);
  const Fact *read = static_cast<const Fact *>(st.data.pstruct->data);
  ASSERT_TRUE(tyx_fact_object(read, &part));
  EXPECT_EQ(print(part), "2");
  tag_clean(&part);
  tag_clean(&st);
  fact = nullptr;
  ASSERT_TRUE(facts_find_fact_by_tags(env_->facts, &s, &p, &o, &fact));
  EXPECT_TRUE(fact);
  Fact empty = {};
  ASSERT_TRUE(tyx_fact_subject(&empty, &part));
  EXPECT_EQ(part.type, TAG_VOID);
  address = nullptr;
  EXPECT_FALSE(tyx_fact_from_ptr(&st, &address));
  EXPECT_EQ(err(), "tyx_fact_from_ptr: NULL fact\n");
}

// The struct types of the module library lay out the native records.
TEST_F(TyxFacts, FactStructTypesMatchTheRecords)
{
  auto offset = [] (const char *type, const char *member) {
    const Sym *t = sym_1(type), *m = sym_1(member);
    Uw dest = ~0ul;
    return tyx_offsetof(&t, &m, &dest) ? dest : ~0ul;
  };
  EXPECT_EQ(offset("FactW", "subject"), offsetof(FactW, subject));
  EXPECT_EQ(offset("FactW", "predicate"), offsetof(FactW, predicate));
  EXPECT_EQ(offset("FactW", "object"), offsetof(FactW, object));
  EXPECT_EQ(offset("FactW", "id"), offsetof(FactW, id));
  EXPECT_EQ(offset("Fact", "subject"), offsetof(Fact, subject));
  EXPECT_EQ(offset("Fact", "predicate"), offsetof(Fact, predicate));
  EXPECT_EQ(offset("Fact", "object"), offsetof(Fact, object));
  EXPECT_EQ(offset("Fact", "id"), offsetof(Fact, id));
  EXPECT_EQ(err(), "");
}

// Above level 1 each change to the environment's own facts ends the
// process, as the database's own functions do. The child is a fresh
// start of this program: the cleaning flag, which lets removals pass,
// is process-wide and an earlier test may have set it here.
TEST_F(TyxFacts, ChangesAboveLevelOneEndTheProcess)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const Case cases[] = {
    {"facts_add_tags(env_db(), :a, :b, :c)",
     "facts_add_tags: cannot add tags to env facts with securelevel > 1"},
    {"facts_remove_tags(env_db(), :k, :p, 1)",
     "facts_remove_fact_tags: cannot remove tags from env facts with"
     " securelevel > 1"},
    {"facts_replace_tags(env_db(), :k, :p, 4)",
     "facts_remove_fact: cannot remove fact from env facts with"
     " securelevel > 1"},
  };
  for (const Case &c : cases) {
    EXPECT_DEATH({ err_to_stderr(); securelevel(2); run(c.text); }, c.value)
      << c.text;
    // At level 1 the same change passes.
    EXPECT_EXIT({ securelevel(1); _exit(run(c.text) == "true" ? 0 : 1); },
                testing::ExitedWithCode(0), "") << c.text;
  }
}

// Above level 2 even a native callback is refused before it runs.
TEST_F(TyxFacts, CallbacksAreRefusedAboveLevelTwo)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Tag callback = {};
  ASSERT_TRUE(eval("cfn Tag \"tyx_identity\" (Tag, Result)", &callback))
    << err();
  Tag s = sym("k"), p = sym("p"), o = u8(1), dest;
  EXPECT_DEATH({ err_to_stderr(); securelevel(3);
                 env_facts_with_tags(env_, env_->facts, &s, &p, &o,
                                     callback.data.pcallable, &dest); },
               "^env_eval_call_callable_args: cannot eval with"
               " securelevel > 2\n$");
  tag_clean(&callback);
}

} // namespace
