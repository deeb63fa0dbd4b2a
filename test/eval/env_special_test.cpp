// and, or, if, let, while and unwind_protect evaluated from program
// text, and the copy of the stack trace.
#include <cstring>
#include "control_fixture.h"

namespace {

class Special : public ControlTest {
protected:
  // Whether a name is bound in any frame.
  bool bound (const char *name)
  {
    return env_frames_get(env_, sym_1(name)) != nullptr;
  }
};

struct Case {
  const char *text;
  const char *value;
};

TEST_F(Special, AndOrIfChooseByTruth)
{
  const Case cases[] = {
    {"and 1 2", "2"},
    // The second operand is not evaluated: no report for x.
    {"and 0 x", "false"},
    {"and 1 void", "false"},
    {"and [] \"\"", "\"\""},
    {"or [] 5", "[]"},
    {"or 0 0.0", "false"},
    {"or false :b", ":b"},
    {"if 0.0 then 1 else 2 end", "2"},
    {"if \"\" then 1 else 2 end", "1"},
    {"if false then 1 else 2 end", "2"},
    {"if %{} then 1 else 2 end", "1"},
    {"if 0 then 1 end", "void"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, AFailingFirstOperandOfOrCountsAsFalse)
{
  EXPECT_EQ(run("or x 5"), "5");
  // The failure's own report still appears.
  EXPECT_NE(err().find("env_eval_ident: unbound ident: x\n"),
            std::string::npos);
  expect_stacks_empty();
  // The second operand's failure is a failure.
  EXPECT_EQ(run("or 0 x"), "<failed>");
  EXPECT_NE(err().find("unbound ident: x"), std::string::npos);
  EXPECT_EQ(run("and x 1"), "<failed>");
  err();
  EXPECT_EQ(run("if x then 1 else 2 end"), "<failed>");
  err();
  expect_stacks_empty();
}

TEST_F(Special, ConditionsAreSilencedAndTheFlagRestored)
{
  // A type mismatch in the condition is not reported.
  EXPECT_EQ(run("if 1 = \"1\" then 1 else 2 end"), "<failed>");
  EXPECT_EQ(run("or 1 = \"1\" 3"), "3");
  // Only the failed calls are reported, not the mismatch.
  EXPECT_EQ(err().find("type mismatch"), std::string::npos);
  EXPECT_FALSE(env_->silence_errors);
  // The flag is put back as it was, set or not.
  env_->silence_errors = true;
  EXPECT_EQ(run("if 1 then 1 else 2 end"), "1");
  EXPECT_TRUE(env_->silence_errors);
  env_->silence_errors = false;
  // Outside the condition, mismatches are reported.
  EXPECT_EQ(run("if 1 then 1 = \"1\" else 2 end"), "<failed>");
  EXPECT_EQ(err().rfind("env_eval_equal_tag: type mismatch: 1 != \"1\"\n",
                        0), 0u);
  // A return out of a condition leaves the flag as it was.
  EXPECT_EQ(run("block :b do if return 7 then 1 else 2 end end"), "7");
  EXPECT_EQ(run("block :b do or return 8 1 end"), "8");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, LetBindsForItsBodyOnly)
{
  EXPECT_EQ(run("let %{a: 1, b: 2} a + b"), "3");
  EXPECT_FALSE(bound("a"));
  EXPECT_FALSE(bound("b"));
  // Values are evaluated; inner lets hide outer bindings.
  bind("x", u8(5));
  EXPECT_EQ(run("let %{a: x} let %{a: a + 1} a"), "6");
  // A binding made in the body goes with the let's frame.
  EXPECT_EQ(run("let %{} do\n  c = 4\n  c\nend"), "4");
  EXPECT_FALSE(bound("c"));
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, LetRefusesWhatIsNotAMapOfSymbols)
{
  const Case cases[] = {
    {"let %{\"a\" => 1} 1", "env_let: binding key is not a symbol: \"a\"\n"},
    {"let [1] 1", "env_let: unsupported associative tag type: List: [1]\n"},
    {"let {:a, 1} 1",
     "env_let: unsupported associative tag type: Tuple: {:a, 1}\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.text), "<failed>");
    // cfn_apply then reports the failed builtin with addresses.
    EXPECT_EQ(err().rfind(c.value, 0), 0u) << c.text;
  }
  // A failing body fails the let and leaves nothing bound.
  EXPECT_EQ(run("let %{a: 1} y"), "<failed>");
  err();
  EXPECT_FALSE(bound("a"));
  expect_stacks_empty();
}

TEST_F(Special, LetFrameIsDroppedWhenAReturnLeavesIt)
{
  EXPECT_EQ(run("block :b do\n  let %{a: 1} do\n    return a + 1\n  end\n"
                "end"), "2");
  EXPECT_FALSE(bound("a"));
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, WhileGivesItsLastCompleteBody)
{
  const Case cases[] = {
    {"while 0 do 1 end", "void"},
    {"do\n  i = 0\n  while 3 - i do\n    i = i + 1\n    i * 10\n  end\nend",
     "30"},
    // break from the body: the interrupted evaluation left nothing.
    {"do\n  i = 0\n  while 1 do\n    i = i + 1\n"
     "    if 3 - i then i else break end\n  end\nend", "void"},
    // continue skips the rest of the body and tests again.
    {"do\n  i = 0\n  s = 0\n  while 4 - i do\n    i = i + 1\n"
     "    if i - 2 then void else continue end\n    s = s + i\n  end\nend",
     "8"},
    // The condition is evaluated afresh each time.
    {"do\n  i = 0\n  while 2 - i do\n    i = i + 1\n  end\n  i\nend", "2"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, BreakAndContinueCrossCalls)
{
  // A break from a function called in the body leaves the loop, after
  // the call has cleaned up.
  EXPECT_EQ(run("do\n  stop = fn () do break end\n  i = 0\n"
                "  while 1 do\n    i = i + 1\n"
                "    if 3 - i then i else stop() end\n  end\n  i\nend"),
            "3");
  // Nested loops: break leaves the inner one only.
  EXPECT_EQ(run("do\n  i = 0\n  n = 0\n  while 3 - i do\n    i = i + 1\n"
                "    while 1 do\n      n = n + 1\n      break\n    end\n"
                "  end\n  n\nend"), "3");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

// Jumps out of the condition, whose Bool is taken without a cast:
// the loop puts back the call depth and what the test held.
TEST_F(Special, JumpsOutOfAWhileCondition)
{
  Sw depth = env_->stacktrace_depth;
  const Case cases[] = {
    {"do\n  i = 0\n  while if 3 - i then i < 5 else break end do\n"
     "    i = i + 1\n  end\n  i\nend", "3"},
    {"do\n  i = 0\n  while if (i = i + 1) < 4 then continue else false end"
     " do\n    1\n  end\n  i\nend", "4"},
    {"block :b do\n  while if 1 then return 7 else true end do 1 end\nend",
     "7"},
    {"do\n  i = 0\n  while i < 3 do\n    i = i + 1\n  end\n  i\nend", "3"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(run(c.text), c.value) << c.text;
    EXPECT_EQ(env_->stacktrace_depth, depth) << c.text;
  }
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, WhileFailures)
{
  EXPECT_EQ(run("while x do 1 end"), "<failed>");
  EXPECT_NE(err().find("unbound ident: x"), std::string::npos);
  EXPECT_EQ(run("while 1 do y end"), "<failed>");
  EXPECT_NE(err().find("unbound ident: y"), std::string::npos);
  // A return from the body passes the loop's record.
  EXPECT_EQ(run("block :b do\n  while 1 do\n    return [[1]]\n  end\nend"),
            "[[1]]");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, UnwindProtectRunsTheCleanupEveryWay)
{
  // Normal end: the protected value, then the cleanup.
  EXPECT_EQ(run("unwind_protect 1 show(:c)"), "1");
  EXPECT_EQ(out(), ":c\n");
  // A return through it: the cleanup runs before the block has the
  // value.
  EXPECT_EQ(run("block :b do\n  unwind_protect do\n    return [1]\n  end"
                " show(:c)\n  2\nend"), "[1]");
  EXPECT_EQ(out(), ":c\n");
  // Two nested: inner cleanup first.
  EXPECT_EQ(run("block :b do\n  unwind_protect do\n    unwind_protect do\n"
                "      return 3\n    end show(:inner)\n  end show(:outer)\n"
                "end"), "3");
  EXPECT_EQ(out(), ":inner\n:outer\n");
  EXPECT_EQ(err(), "");
  // A failing protected form: the cleanup runs, the result fails.
  EXPECT_EQ(run("unwind_protect x show(:c)"), "<failed>");
  EXPECT_EQ(out(), ":c\n");
  err();
  // A failing cleanup is ignored.
  EXPECT_EQ(run("unwind_protect 1 y"), "1");
  EXPECT_NE(err().find("unbound ident: y"), std::string::npos);
  // A return out of the cleanup itself goes on outward; the protected
  // value is released.
  EXPECT_EQ(run("block :b do\n  unwind_protect [1, 2] do\n    return 4\n"
                "  end\nend"), "4");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

TEST_F(Special, TheStackTraceCopyIsTheCallersOwn)
{
  // Seen from inside the builtin's call: its own entry.
  EXPECT_EQ(run("stacktrace()"), "[[:tyx_stacktrace]]");
  Tag entry = sym("e");
  List *trace = list_new(nullptr);
  trace->tag = entry;
  env_->stacktrace = trace;
  List *copy = nullptr;
  ASSERT_EQ(env_stacktrace(env_, &copy), &copy);
  env_->stacktrace = nullptr;
  list_delete_all(trace);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, trace);
  EXPECT_EQ(copy->tag.data.psym, sym_1("e"));
  list_delete_all(copy);
  ASSERT_EQ(env_stacktrace(env_, &copy), &copy);
  EXPECT_EQ(copy, nullptr);
}

} // namespace
