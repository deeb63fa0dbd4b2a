// Quote evaluation: the forms a quote gives back, its failures, and the
// quote counters after failures and long jumps.
#include "control_fixture.h"

namespace {

class QuoteEval : public ControlTest {
protected:
  void SetUp () override
  {
    ControlTest::SetUp();
    if (! env_)
      return;
    Tag v = {};
    ASSERT_TRUE(eval("x = 3", &v)) << err();
    tag_clean(&v);
    ASSERT_TRUE(eval("rest = [2, 3]", &v)) << err();
    tag_clean(&v);
  }

  void expect_levels_zero ()
  {
    EXPECT_EQ(env_->quote_level, 0u);
    EXPECT_EQ(env_->unquote_level, 0u);
  }
};

TEST_F(QuoteEval, RebuildsTheFormWithTheOutermostUnquotesEvaluated)
{
  const struct {
    const char *text, *value;
  } cases[] = {
    {"quote x", "x"},
    {"quote f(unquote x, y)", "f(3, y)"},
    {"quote [1 | unquote rest]", "[1,\n 2,\n 3]"},
    {"quote [unquote x | unquote x]", "[3 | 3]"},
    {"quote {unquote x, {:a, unquote x + 1}}", "{3, {:a, 4}}"},
    {"quote (U8[]) {1, unquote x}", "(U8[]) {1, 3}"},
    {"quote %TYX.Op{sym: unquote :s}", "%TYX.Op{sym: :s}"},
    {"quote %Time{tv_sec: unquote x, tv_nsec: x}",
     "%Time{tv_sec: 3, tv_nsec: x}"},
    {"quote cow [unquote x]", "cow [3]"},
    // A nested quote keeps its unquotes' forms, markers dropped.
    {"quote quote unquote x", "quote x"},
    {"quote [quote [unquote x], unquote x]", "[quote [x],\n 3]"},
    // A quote inside an unquoted expression keeps the unquotes that
    // are its own.
    {"quote unquote quote unquote unquote x", "unquote unquote x"},
    // Braces come back in the long form.
    {"quote { 1; unquote x }", "do\n  1\n  3\nend"},
    // Keys keep their places: no sorting again.
    {"quote %{unquote :a => 1, b: 2}", "%{b: 2,\n  a: 1}"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(err(), "");
  expect_levels_zero();
}

TEST_F(QuoteEval, AFailedUnquoteFailsTheWholeQuote)
{
  const struct {
    const char *text, *report;
  } cases[] = {
    {"quote [1, unquote (1 + :a)]", "tag_add: invalid tag type"},
    {"quote %{a: [unquote (1 + :a)]}", "tag_add: invalid tag type"},
    {"quote %Time{tv_sec: 1, tv_nsec: unquote (1 + :a)}",
     "env_eval_quote_time: env_eval_quote_tag: tv_nsec\n"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(run(c.text), "<failed>") << c.text;
    EXPECT_NE(err().find(c.report), std::string::npos) << c.text;
    expect_levels_zero();
  }
}

// A jump out of an unquoted expression releases the partial form (the
// sanitizer build sees a leak otherwise) and the counters go back.
TEST_F(QuoteEval, AJumpOutOfAnUnquoteUnwindsTheWalk)
{
  EXPECT_EQ(run("block :b do\n"
                "  quote [1, {unquote x, %{a: [unquote"
                " (return_from :b :out)]}}]\n"
                "end"), ":out");
  EXPECT_EQ(err(), "");
  expect_levels_zero();
  expect_stacks_empty();
  EXPECT_EQ(run("quote [unquote x]"), "[3]");
}

TEST_F(QuoteEval, RefusesUnquotesOutsideAQuoteAndUnknownTypes)
{
  Tag u = form("unquote x");
  Tag dest;
  EXPECT_FALSE(env_eval_quote_unquote(env_, &u.data.unquote, &dest));
  EXPECT_EQ(err(), "env_eval_quote_unquote: unquote outside of a quote\n");
  tag_clean(&u);
  for (TagType type : {7u, 8u}) {
    Tag bad = {};
    bad.type = type;
    EXPECT_FALSE(env_eval_quote_tag(env_, &bad, &dest));
    EXPECT_EQ(err(), "env_eval_quote_tag: invalid tag type\n");
  }
  expect_levels_zero();
}

} // namespace
