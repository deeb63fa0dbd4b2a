// The call path under its caches and shortcuts: one call site
// evaluated again after definitions change, local bindings over module
// definitions, fixed-width operators against the natives themselves,
// and a long list built one element at a time.
#include <string>
#include "control_fixture.h"

namespace {

class CallPath : public ControlTest {
protected:
  // Evaluates a text for its effect.
  void run_ok (const char *text)
  {
    Tag value;
    ASSERT_TRUE(eval(text, &value)) << text << "\n" << err();
    tag_clean(&value);
  }

  // Redefines the binary `-` of the operator table as addition.
  void minus_adds ()
  {
    run_ok("defoperator %TYX.Op{sym: :-, arity: (U8) 2, special: false,"
           " precedence: (U8) 10, associativity: (U8) 1,"
           " callable: cfn Tag \"tag_add\" (Tag, Tag, Result)}");
  }

  // The value of a form already read, printed.
  std::string run_form (const Tag &form)
  {
    Tag value;
    if (! env_eval_tag(env_, &form, &value))
      return "<failed>";
    std::string s = print(value);
    tag_clean(&value);
    return s;
  }
};

// One form, so one call site, evaluated on each side of a change.
TEST_F(CallPath, AChangedDefinitionIsSeenByTheNextCallOfTheSameSite)
{
  run_ok("def f = fn (x) { x + 1 }");
  Tag site = form("f(4)");
  EXPECT_EQ(run_form(site), "5");
  EXPECT_EQ(run_form(site), "5");
  run_ok("def f = fn (x) { x * 10 }");
  EXPECT_EQ(run_form(site), "40");
  tag_clean(&site);

  // An operator table change: the same `-` site now adds.
  Tag minus = form("5 - 3");
  EXPECT_EQ(run_form(minus), "2");
  minus_adds();
  EXPECT_EQ(run_form(minus), "8");
  tag_clean(&minus);
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

// A local binding shadows a module function from the next call of the
// same site on, also for a name that no frame had bound before, which
// the frames are not searched for until a binding of it is made.
TEST_F(CallPath, ALocalBindingShadowsAModuleFunction)
{
  const std::string names[] = {"g", "call_path_fresh_name"};
  Tag sites[2];
  for (int i = 0; i < 2; i++) {
    const std::string &n = names[i];
    run_ok(("def " + n + " = fn () { :module }").c_str());
    sites[i] = form((n + "()").c_str());
    EXPECT_EQ(run_form(sites[i]), ":module") << n;
    run_ok((n + " = fn () { :local }").c_str());
    EXPECT_EQ(run_form(sites[i]), ":local") << n;
  }
  run_ok("def h = fn (g) { g() }");
  EXPECT_EQ(run("h(fn () { :argument })"), ":argument");
  EXPECT_EQ(run_form(sites[0]), ":local");
  tag_clean(&sites[0]);
  tag_clean(&sites[1]);
  EXPECT_EQ(err(), "");
}

// Operands found outside the frames go the general way.
TEST_F(CallPath, OperandsDefinedInAModule)
{
  run_ok("def call_path_operand = 7");
  EXPECT_EQ(run("call_path_operand + 1"), "8");
  EXPECT_EQ(run("1 - call_path_operand"), "-6");
  EXPECT_EQ(err(), "");
}

// Defined as a special operator after a first call as a function, the
// name takes its forms unevaluated from the next call on.
TEST_F(CallPath, ASpecialOperatorDefinedAfterFirstUse)
{
  run_ok("def m = fn (x) { x }");
  Tag site = form("m(1 + 2)");
  EXPECT_EQ(run_form(site), "3");
  run_ok("defspecial_operator m = fn (x) { x }");
  EXPECT_EQ(run_form(site), "1 + 2");
  tag_clean(&site);
  EXPECT_EQ(err(), "");
}

// An assignment of an operator's result, computed in place when both
// operands are fixed-width and the general way otherwise, as a dropped
// statement and as the block's value; a result past 64 bits is an
// Integer, held by the binding and by the value alike.
TEST_F(CallPath, AssignmentsOfOperatorResults)
{
  const struct { const char *text; const char *value; } cases[] = {
    {"do\n  x = 2\n  y = x + 3\n  y\nend", "5"},
    {"do\n  x = 2\n  x = x * 3\nend", "6"},
    {"do\n  x = 3\n  y = x < 4\nend", "true"},
    {"do\n  x = 1.5\n  y = x + 1\n  y\nend", "(F64) 2.5"},
    {"do\n  x = (U64) 18446744073709551615\n  y = x + 1\n  y\nend",
     "18446744073709551616"},
    {"do\n  x = (U64) 18446744073709551615\n  y = x + 1\nend",
     "18446744073709551616"},
    {"do\n  x = (U64) 18446744073709551615\n  y = x + x\n  z = y + 0\n"
     "  y = 0\n  z\nend", "36893488147419103230"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  // One assignment site on each side of an operator table change.
  bind("x", form("5"));
  Tag site = form("y = x - 3");
  EXPECT_EQ(run_form(site), "2");
  minus_adds();
  EXPECT_EQ(run_form(site), "8");
  EXPECT_EQ(run("y"), "8");
  tag_clean(&site);
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

// Jumps out of a function call at each stage (its arguments, its
// matching, its body) leave no record, frame, block or call depth
// behind.
TEST_F(CallPath, JumpsOutOfAFunctionCallAtEachStage)
{
  Sw depth = env_->stacktrace_depth;
  run_ok("def id = fn (x) { x }");
  run_ok("def leave = fn { (0) { 0 } (n) { break } }");
  const struct { const char *text; const char *value; } cases[] = {
    {"do\n  i = 0\n  while true do\n    i = i + 1\n"
     "    id(if i < 3 then i else break end)\n  end\n  i\nend", "3"},
    {"do\n  i = 0\n  while true do\n    i = i + 1\n"
     "    id(leave(i - 2))\n  end\n  i\nend", "1"},
    {"block :b do\n  id(id(return 7))\nend", "7"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(run(c.text), c.value) << c.text;
    EXPECT_EQ(env_->stacktrace_depth, depth) << c.text;
  }
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

// Calls on fixed-width arguments, which are made in place and matched
// against clauses of constants and names: the first matching clause in
// order (one of another shape first sends the call the general way), a
// constant body, a name bound beside a constant, and arguments that are
// not fixed-width, past 64 bits or failing.
TEST_F(CallPath, ClausesChosenForFixedWidthArguments)
{
  run_ok("def pick = fn { (0) { :zero } (n, 0) { :n_zero } (n) { n - 1 }"
         " (a, b) { {a, b} } }");
  run_ok("def shaped = fn { ([a]) { :list } (0) { :zero } (n) { n } }");
  run_ok("def konst = fn { (0) { :zero } (1) { 1.5 } (n, 2) { true }"
         " (n) { void } }");
  // Clauses of one pattern each, read once for a call site.
  run_ok("def only = fn { (0) { :zero } (1) { :one } (-1) { :minus } }");
  const struct { const char *text; const char *value; } cases[] = {
    {"pick(0)", ":zero"}, {"pick(5 - 5)", ":zero"}, {"pick(7)", "6"},
    {"pick(3, 0)", ":n_zero"}, {"pick(3, 1 - 1)", ":n_zero"},
    {"pick(-1, 2 * 3)", "{-1, 6}"}, {"pick(255 + 1)", "255"},
    {"pick((U64) 18446744073709551615 + 1)", "18446744073709551615"},
    {"pick((S8) -128)", "-129"}, {"pick(2.5)", "(F64) 1.5"},
    {"pick(\"a\", 0)", ":n_zero"}, {"pick(0, 1, 2)", "<failed>"},
    {"pick(1 mod 0)", "<failed>"},
    {"shaped(0)", ":zero"}, {"shaped([4])", ":list"}, {"shaped(2 + 2)", "4"},
    {"konst(1 - 1)", ":zero"}, {"konst(1)", "(F64) 1.5"},
    {"konst(9, 1 + 1)", "true"}, {"konst(9)", "void"},
    {"konst((U16) 0)", ":zero"}, {"konst((S64) 1)", "(F64) 1.5"},
    {"only(1 - 1)", ":zero"}, {"only((U64) 1)", ":one"},
    {"only(0 - 1)", ":minus"}, {"only(3 - 1)", "<failed>"},
    {"only([1])", "<failed>"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(run(c.text), c.value) << c.text;
  EXPECT_NE(err().find("no clause matching"), std::string::npos);
  expect_stacks_empty();
}

// One call site of a function whose body is a constant, on either side
// of a redefinition and under a frame binding of its name; jumps
// through such calls and through calls on fixed-width arguments leave
// the call depth and the stacks as they were, their clean-ups run.
TEST_F(CallPath, ConstantBodiesRedefinedShadowedAndJumpedThrough)
{
  Sw depth = env_->stacktrace_depth;
  run_ok("def leaf = fn { (0) { :old } (n) { :other } }");
  run_ok("def via = fn () { leaf(1 - 1) }");
  Tag site = form("leaf(2 - 2)");
  EXPECT_EQ(run_form(site), ":old");
  EXPECT_EQ(run("via()"), ":old");
  run_ok("def leaf = fn { (0) { :new } (n) { :other } }");
  EXPECT_EQ(run_form(site), ":new");
  EXPECT_EQ(run("via()"), ":new");
  run_ok("shadow = fn (leaf) { via() }");
  EXPECT_EQ(run("shadow(fn (x) { :frame })"), ":frame");
  EXPECT_EQ(run("via()"), ":new");
  tag_clean(&site);
  run_ok("def out = fn { (0) { return_from :top :bottom }"
         " (n) { 1 + out(n - 1) } }");
  run_ok("def cut = fn { (0) { break } (n) { cut(n - 1) } }");
  // Operator calls between protect records: each clean-up runs in
  // stack order, after the landings below it and before those above.
  run_ok("def deep = fn { (0) { return_from :top :bottom }"
         " (n) { 1 + guard(n) } }");
  run_ok("def guard = fn (n) { unwind_protect (deep(n - 1)) (puts(n)) }");
  const struct { const char *text; const char *value; } cases[] = {
    {"block :top do out(5) end", ":bottom"},
    {"block :top do deep(3) end", ":bottom"},
    {"block :top do\n  unwind_protect (out(3)) (puts(:cleaned))\nend",
     ":bottom"},
    {"do\n  i = 0\n  while true do\n    i = i + 1\n"
     "    unwind_protect (cut(i + 2)) (puts(i))\n  end\n  i\nend", "1"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(run(c.text), c.value) << c.text;
    EXPECT_EQ(env_->stacktrace_depth, depth) << c.text;
  }
  EXPECT_EQ(out(), "1\n2\n3\n:cleaned\n1\n");
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

// Operands of every fixed width, at their limits, through the
// operators of the language and through the natives called directly.
TEST_F(CallPath, FixedWidthOperatorsAgreeWithTheNatives)
{
  auto cell = [] (TagType type, auto value) {
    Tag t = {};
    t.type = type;
    memcpy(&t.data, &value, sizeof(value));
    return t;
  };
  const Tag values[] = {
    cell(TAG_U8, U8{255}), cell(TAG_U16, U16{65535}),
    cell(TAG_U32, U32{4294967295u}), cell(TAG_U64, U64_MAX),
    cell(TAG_UW, Uw{0}), cell(TAG_S8, S8{-128}), cell(TAG_S16, S16_MIN),
    cell(TAG_S32, S32_MIN), cell(TAG_S64, S64_MIN),
    cell(TAG_S64, S64_MAX), cell(TAG_SW, Sw{-1}), cell(TAG_U8, U8{0}),
  };
  using Arith = Tag * (*) (const Tag *, const Tag *, Tag *);
  using Compare = Bool * (*) (const Tag *, const Tag *, Bool *);
  const struct { const char *text; Arith arith; Compare compare; } ops[] = {
    {"x + y", tag_add, nullptr}, {"x - y", tag_sub, nullptr},
    {"x * y", tag_mul, nullptr}, {"x == y", nullptr, tag_eq},
    {"x != y", nullptr, tag_not_eq}, {"x < y", nullptr, tag_lt},
    {"x <= y", nullptr, tag_lte}, {"x > y", nullptr, tag_gt},
    {"x >= y", nullptr, tag_gte},
  };
  bind("x", values[0]);
  bind("y", values[0]);
  for (const auto &op : ops) {
    Tag site = form(op.text);
    for (const Tag &x : values)
      for (const Tag &y : values) {
        Tag *bx = frame_get_w(env_->frame, sym_1("x"));
        Tag *by = frame_get_w(env_->frame, sym_1("y"));
        *bx = x;
        *by = y;
        Tag expected = {};
        if (op.arith)
          ASSERT_TRUE(op.arith(&x, &y, &expected));
        else {
          expected.type = TAG_BOOL;
          ASSERT_TRUE(op.compare(&x, &y, &expected.data.bool_));
        }
        Tag value;
        ASSERT_TRUE(env_eval_tag(env_, &site, &value)) << op.text;
        EXPECT_EQ(value.type, expected.type)
          << op.text << " on " << print(x) << ", " << print(y);
        EXPECT_EQ(compare_tag(&value, &expected), 0)
          << op.text << " on " << print(x) << ", " << print(y) << ": "
          << print(value) << " != " << print(expected);
        tag_clean(&value);
        tag_clean(&expected);
      }
    tag_clean(&site);
  }
  EXPECT_EQ(err(), "");
}

// Functions built of fixed-width operators and calls of such functions
// are compiled once for the present definitions; each case runs them
// compiled, then again with a first form of `void` in every body, which
// no compiled function has: value, output and reports (the stack trace
// included) must be the same. Bodies are marked `{%`.
TEST_F(CallPath, CompiledFunctionsAnswerAsTheGeneralRoute)
{
  const struct { const char *defs; const char *calls[4]; } cases[] = {
    // Clauses in order, constants, a redefinition between two runs.
    {"def cf = fn { (0) {% 0 } (1) {% 1 } (n) {% cf(n - 1) + cf(n - 2) } }",
     {"cf(15)", "cf((U64) 10)", "cf(-3 + 5)", "cf(0)"}},
    // Results past 64 bits: the operators and the calls take the
    // general route from there.
    {"def cp = fn { (0) {% 1 } (n) {% 4611686018427387904 * cp(n - 1) } }\n"
     "def cq = fn { (0) {% 1 } (n) {% cq(n - 1) * 3 } }\n"
     "def cr = fn { (0) {% 0 } (n) {% cr(n - 1) - 9223372036854775807 } }",
     {"cp(3)", "cq(50)", "cr(3)", "cq(255 + 1 - 250)"}},
    // No clause matching beneath a compiled call, its trace; an
    // argument that is not fixed-width; a width that overflows.
    {"def cg = fn { (0) {% 0 } (1) {% 1 } }\n"
     "def ch = fn { (n) {% cg(n - 3) + 1 } }\n"
     "def ci = fn { (n) {% n } }\n"
     "def cj = fn { (n) {% ci(n < 3) } }\n"
     "def ck = fn { (x) {% (U8) 250 + x } }",
     {"ch(4)", "ch(9)", "cj(1)", "ck((U8) 10)"}},
    // One function calling another, each redefined or shadowed.
    {"def cm = fn { (0) {% 0 } (n) {% cm(n - 1) + cn(n) } }\n"
     "def cn = fn { (n) {% n * 2 } }",
     {"cm(5)", "do\n  def cn = fn { (n) { n * 3 } }\n  cm(5)\nend",
      "do\n  shadow = fn (cn) { cm(2) }\n  shadow(fn (x) { 100 })\nend",
      "cm(2)"}},
    // A parameter of a compiled function named as a callee of its
    // callee: there the name is the parameter, compiled first or not.
    {"def cs = fn { (0) {% 0 } (n) {% ct(n - 1) } }\n"
     "def ct = fn { (n) {% n * 5 } }\n"
     "def cu = fn { (ct) {% cs(ct) + 1 } }",
     {"cs(3)", "cu(4)", "cs(2)", "cu(0)"}},
  };
  auto variant = [] (const char *defs, bool compiled) {
    std::string s = defs;
    for (size_t at; (at = s.find("{%")) != std::string::npos; )
      s.replace(at, 2, compiled ? "{" : "{\n  void\n ");
    return s;
  };
  for (const auto &c : cases) {
    std::string results[2];
    for (int compiled = 1; compiled >= 0; compiled--) {
      std::string defs = variant(c.defs, compiled);
      write_lib("compiled.tyx", defs);
      std::string path = lib_path("compiled.tyx");
      Str s;
      str_init_1(&s, nullptr, path.c_str());
      ASSERT_TRUE(env_load(env_, &s)) << defs << "\n" << err();
      std::string &r = results[compiled];
      for (const char *call : c.calls)
        if (call) {
          // Twice: the first call may compile, the second runs compiled.
          for (int i = 0; i < 2; i++)
            r += run(call) + "\n" + out() + err() + "\n";
        }
    }
    EXPECT_EQ(results[1], results[0]) << c.defs;
  }
  expect_stacks_empty();
}

// Rebinding a name to a list built on its own old value takes the old
// list over: a long list builds in linear time, and whole.
TEST_F(CallPath, AListBuiltOneElementAtATime)
{
  write_lib("build.tyx", R"(
l = []
i = 0
while i < 100000 do
  l = [i | l]
  i = i + 1
end
m = [:head | l]
)");
  std::string path = lib_path("build.tyx");
  Str s;
  str_init_1(&s, nullptr, path.c_str());
  ASSERT_TRUE(env_load(env_, &s)) << err();
  const Tag *l = frame_get(env_->frame, sym_1("l"));
  ASSERT_TRUE(l);
  ASSERT_EQ(l->type, TAG_PLIST);
  Sw expected = 99999;
  for (const List *node = l->data.plist; node; node = list_next(node)) {
    Uw value = 0;
    const Sym *type = &g_sym_Uw;
    ASSERT_TRUE(uw_init_cast(&value, &type, &node->tag));
    ASSERT_EQ(static_cast<Sw>(value), expected);
    expected--;
  }
  EXPECT_EQ(expected, -1);
  // A list built on another name's list copies it.
  const Tag *m = frame_get(env_->frame, sym_1("m"));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->type, TAG_PLIST);
  EXPECT_EQ(list_length(m->data.plist), 100001);
  EXPECT_EQ(list_length(l->data.plist), 100000);
  EXPECT_EQ(err(), "");
}

// A bare name's cached route, and the reader's answer for a name, hold
// while other names are defined and follow the definitions of the name
// itself: in the first search module that defines it, and as a special
// operator.
TEST_F(CallPath, RoutesAndSpecialAnswersFollowTheDefinitionsOfTheirName)
{
  run_ok("defmodule CallPathB do\n  def pick = fn () { :b }\nend");
  run_ok("defmodule CallPathA do\n  def other = fn () { :other }\nend");
  List *saved = env_->search_modules;
  List *search = list_new_psym(sym_1("CallPathA"),
                               list_new_psym(sym_1("CallPathB"), nullptr));
  ASSERT_TRUE(search);
  env_->search_modules = search;
  Tag site = form("pick()");
  EXPECT_EQ(run_form(site), ":b");
  EXPECT_EQ(run_form(site), ":b");
  run_ok("def CallPathB.unrelated = fn () { :unrelated }");
  EXPECT_EQ(run_form(site), ":b");
  run_ok("def CallPathA.pick = fn () { :a }");
  EXPECT_EQ(run_form(site), ":a");
  run_ok("def CallPathB.pick = fn () { :b2 }");
  EXPECT_EQ(run_form(site), ":a");
  tag_clean(&site);

  Ident sp = {nullptr, sym_1("call_path_sp")};
  Ident qualified = {sym_1("CallPathA"), sym_1("call_path_sp")};
  bool special = true;
  ASSERT_TRUE(env_ident_is_special_operator(env_, &sp, &special));
  EXPECT_FALSE(special);
  run_ok("def CallPathA.call_path_unrelated = 1");
  special = true;
  ASSERT_TRUE(env_ident_is_special_operator(env_, &sp, &special));
  EXPECT_FALSE(special);
  run_ok("defspecial_operator CallPathA.call_path_sp ="
         " cfn Tag \"tag_paren\" (Tag, Result)");
  ASSERT_TRUE(env_ident_is_special_operator(env_, &sp, &special));
  EXPECT_TRUE(special);
  EXPECT_EQ(env_special_operator_arity(env_, &sp), 1);
  EXPECT_EQ(env_special_operator_arity(env_, &qualified), 1);
  Tag name = mident("CallPathA", "call_path_sp");
  Tag p_is_a = sym("is_a");
  Tag o_special = sym("special_operator");
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(env_->facts, &name, &p_is_a,
                                     &o_special, &removed));
  EXPECT_TRUE(removed);
  special = true;
  ASSERT_TRUE(env_ident_is_special_operator(env_, &sp, &special));
  EXPECT_FALSE(special);
  env_->search_modules = saved;
  list_delete_all(search);
  EXPECT_EQ(err(), "");
  expect_stacks_empty();
}

} // namespace
