// The control builtins: blocks and returns, break and continue, match,
// identity and quote_cfn, through the language and from C.
#include "control_fixture.h"

namespace {

Buf *volatile g_kept;

class Control : public ControlTest {
protected:
  static bool starts_with (const std::string &s, const std::string &p)
  {
    return s.compare(0, p.size(), p) == 0;
  }
};

struct Case {
  const char *text;
  const char *value;
};

TEST_F(Control, ReturnsLeaveTheBlockTheyTarget)
{
  const Case cases[] = {
    {"block :a do\n  1\n  return 2\n  3\nend", "2"},
    {"block :a do 4 end", "4"},
    // A return leaves only the innermost block, anonymous or not.
    {"block void do\n  block void do\n    return 1\n    2\n  end\n  3\nend",
     "3"},
    {"block :a do\n  block :b do\n    return 1\n  end\n  3\nend", "3"},
    // return_from skips the inner blocks of other names.
    {"block :a do\n  block :b do\n    return_from :a 1\n  end\n  3\nend",
     "1"},
    {"block :a do\n  block :a do\n    return_from :a 1\n  end\n  3\nend",
     "3"},
    // The returned form is evaluated.
    {"block :a do\n  x = 2\n  return x * 3\nend", "6"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Control, ReturnFromRunsTheInnerCleanupsOnTheWay)
{
  // The inner blocks hold temporaries and protected values: released
  // on the way (the sanitizer build sees a leak otherwise).
  EXPECT_EQ(run("block :outer do\n  block :inner do\n"
                "    unwind_protect do\n      [1]\n"
                "      return_from :outer [[2]]\n    end show(:c1)\n"
                "  end\n  show(:not_reached)\nend"), "[[2]]");
  EXPECT_EQ(out(), ":c1\n");
  // A function's body is a block of its name: return leaves the call.
  EXPECT_EQ(run("do\n  f = fn (x) do\n    return x + 1\n    0\n  end\n"
                "  f(1) + f(2)\nend"), "5");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Control, AFailedReturnValueIsReportedAndVoidReturned)
{
  EXPECT_EQ(run("block :a do\n  return x\n  1\nend"), "void");
  std::string e = err();
  EXPECT_NE(e.find("env_eval_ident: unbound ident: x\n"
                   "tyx_return: env_eval_tag(x)\n"), std::string::npos) << e;
  EXPECT_EQ(run("block :a do\n  return_from :a y\nend"), "void");
  e = err();
  EXPECT_NE(e.find("tyx_return: env_eval_tag(y)\n"), std::string::npos);
  expect_stacks_empty();
}

TEST_F(Control, BlockNameMustBeASymOrVoid)
{
  EXPECT_EQ(run("block \"a\" 1"), "<failed>");
  std::string e = err();
  EXPECT_TRUE(starts_with(e, "tyx_block: first argument must be a Sym or"
                          " void\nStacktrace:\n0: :tyx_block(\"a\", 1)\n"))
    << e;
  // A failing body fails the block.
  EXPECT_EQ(run("block :a x"), "<failed>");
  err();
  expect_stacks_empty();
}

TEST_F(Control, ReturnAtTopLevelEndsTheProcess)
{
  EXPECT_EXIT(run("return 3"), ::testing::ExitedWithCode(3), "");
  EXPECT_EXIT(run("return 0"), ::testing::ExitedWithCode(0), "");
  // Not an S32: the status is -1.
  EXPECT_EXIT(run("return :x"), ::testing::ExitedWithCode(255), "");
  // Output still buffered is written before the end.
  EXPECT_EXIT({
      Buf *buf = buf_new_alloc(1024);
      buf_file_open_w(buf, stderr);
      g_kept = env_->out;  // still reachable at the end
      env_->out = buf;
      buf_write_1(buf, "pending");
      run("return 1");
    }, ::testing::ExitedWithCode(1), "^pending$");
}

TEST_F(Control, ReturnFromWithoutABlockAborts)
{
  EXPECT_DEATH({
      err_to_stderr();
      run("return_from :zz 1");
    }, "block_return_from: :zz: no matching block found\n"
       "Stacktrace:\n0: :tyx_return_from\\(:zz, 1\\)");
}

TEST_F(Control, BreakAndContinueOutsideALoopReportAndGoOn)
{
  EXPECT_EQ(run("do\n  break\n  5\nend"), "5");
  EXPECT_EQ(err(), "tyx_break: no loop context\n");
  EXPECT_EQ(run("do\n  continue\n  6\nend"), "6");
  EXPECT_EQ(err(), "tyx_continue: no loop context\n");
  expect_stacks_empty();
}

TEST_F(Control, MatchTriesTheClausesInKeyOrder)
{
  const Case cases[] = {
    // Keys are sorted: the literal 3 comes before the identifier.
    {"match 3 do\n  x -> :ident\n  3 -> :three\nend", ":three"},
    {"match 4 do\n  x -> x + 1\n  3 -> :three\nend", "5"},
    {"match [1, 2, 3] do\n  [a | rest] -> rest\nend", "[2,\n 3]"},
    {"match {1, 2} do\n  {1, b} -> b\n  {a, 2} -> a\nend", "2"},
    {"match 1 + 1 do\n  1 -> :one\n  2 -> :two\nend", ":two"},
    {"match 7 do\n  1 -> :one\nend", "void"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  // Bindings made by the chosen pattern stay.
  EXPECT_EQ(run("match 8 do\n  z -> z\nend"), "8");
  EXPECT_NE(env_frames_get(env_, sym_1("z")), nullptr);
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Control, FailedPatternsAreSilentAndTheFlagRestored)
{
  EXPECT_EQ(run("match 1 do\n  \"a\" -> 1\n  :b -> 2\n  1 -> 3\nend"), "3");
  EXPECT_EQ(err(), "");
  EXPECT_FALSE(env_->silence_errors);
  env_->silence_errors = true;
  EXPECT_EQ(run("match 1 do\n  \"a\" -> 1\nend"), "void");
  EXPECT_TRUE(env_->silence_errors);
  env_->silence_errors = false;
  // The chosen body is not silenced.
  EXPECT_EQ(run("match 1 do\n  1 -> 1 = \"1\"\nend"), "<failed>");
  EXPECT_NE(err().find("type mismatch"), std::string::npos);
  // A failing value fails the match.
  EXPECT_EQ(run("match x do\n  1 -> 1\nend"), "<failed>");
  err();
  expect_stacks_empty();
}

TEST_F(Control, MatchClauseMustBeABlock)
{
  Tag value = u8(1);
  Tag clauses = form("%{1 => 2, 3 => do 4 end}");
  Tag dest;
  EXPECT_EQ(tyx_match(&value, &clauses.data.map, &dest), nullptr);
  EXPECT_EQ(err(), "tyx_match: invalid match: not a Block\n");
  value = u8(3);
  ASSERT_EQ(tyx_match(&value, &clauses.data.map, &dest), &dest);
  EXPECT_EQ(print(dest), "4");
  tag_clean(&clauses);
  expect_stacks_empty();
}

TEST_F(Control, IdentityAndQuoteCfn)
{
  EXPECT_EQ(run("identity(1 + 2)"), "3");
  EXPECT_EQ(run("quote_cfn :x"), ":x");
  Tag value = form("[x]");
  Tag dest;
  // identity copies; the form is not evaluated.
  ASSERT_EQ(tyx_identity(&value, &dest), &dest);
  EXPECT_EQ(print(dest), "[x]");
  EXPECT_NE(dest.data.plist, value.data.plist);
  tag_clean(&dest);
  tag_clean(&value);
  const Sym *s = sym_1("y");
  ASSERT_EQ(tyx_quote_cfn(&s, &dest), &dest);
  EXPECT_EQ(dest.type, TAG_PSYM);
  EXPECT_EQ(dest.data.psym, s);
  EXPECT_EQ(err(), "");
}

TEST_F(Control, ForwardersCallTheSpecialForms)
{
  const Case cases[] = {
    {"and 1 2", "2"},
    {"or 0 3", "3"},
    {"if 1 then 4 else 5 end", "4"},
    {"let %{a: 6} a", "6"},
    {"while 0 do 1 end", "void"},
    {"unwind_protect 7 8", "7"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

} // namespace
