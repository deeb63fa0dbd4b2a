// Reading in time linear in the text: forms nested deep, numbers that
// intern nothing, and operator trees that keep their shape.
#include <functional>
#include <pthread.h>
#include <string>
#include "op_table_fixture.h"

namespace {

class ReadOnce : public OpsEnv {
protected:
  void SetUp () override
  {
    OpsEnv::SetUp();
    buf_init_alloc(&in_, 1 << 12);
    buf_init_alloc(&out_, 1 << 12);
    standard_ops();
  }
  void TearDown () override
  {
    buf_clean(&in_);
    buf_clean(&out_);
    OpsEnv::TearDown();
  }
public:
  // A Buf over the text, grown to hold it.
  Buf * text (const std::string &t)
  {
    if (t.size() >= in_.size) {
      buf_clean(&in_);
      buf_init_alloc(&in_, t.size() + 1);
    }
    buf_empty(&in_);
    buf_write_1(&in_, t.c_str());
    return &in_;
  }
protected:
  // The value printed, checked against its size twin.
  std::string print (const Tag *tag)
  {
    Pretty pretty = {};
    Sw size = buf_inspect_tag_size(&pretty, tag);
    if (size <= 0 || static_cast<Uw>(size) >= out_.size) {
      buf_clean(&out_);
      buf_init_alloc(&out_, (size > 0 ? size : 0) + 1);
    }
    buf_empty(&out_);
    out_.pretty = Pretty{};
    Sw r = buf_inspect_tag(&out_, tag);
    EXPECT_EQ(r, size);
    return buf_text(&out_);
  }
  // A call tree in prefix form: "(op a b)", anything else printed.
  std::string tree (const Tag *tag)
  {
    if (tag->type != TAG_PCALL)
      return print(tag);
    const Call *call = tag->data.pcall;
    std::string s = "(" + std::string(call->ident.sym->ptr,
                                      call->ident.sym->size);
    for (const List *l = call->arguments; l; l = list_next(l))
      s += " " + tree(&l->tag);
    return s + ")";
  }
  static Uw symbol_count ()
  {
    Uw n = 0;
    for (const SymList *node = g_sym_list; node; node = node->next)
      n++;
    return n;
  }
  static std::string repeat (const std::string &s, Uw n)
  {
    std::string r;
    for (Uw i = 0; i < n; i++)
      r += s;
    return r;
  }
  Buf in_;
  Buf out_;
};

// Reading a form again for each alternative doubles the time with each
// level: a thousand levels would never end.
TEST_F(ReadOnce, FormsNestedAThousandDeep)
{
  const Uw depth = 1000;
  std::function<std::string (Uw)> fn_if = [&] (Uw n) -> std::string {
    return n ? "fn (x) { if x then " + fn_if(n - 1) + " else x end }" : "x";
  };
  const struct { const char *what; std::string text; } cases[] = {
    {"list", repeat("[", depth) + "1" + repeat("]", depth)},
    {"map", repeat("%{a: ", depth) + "1" + repeat("}", depth)},
    {"tuple", repeat("{1, ", depth) + "2" + repeat("}", depth)},
    {"parentheses", repeat("(", depth) + "1" + repeat(")", depth)},
    {"operators", repeat("(1 + ", depth) + "2" + repeat(")", depth)},
    {"blocks", repeat("{ ", depth) + "1" + repeat(" }", depth)},
    {"match", repeat("match x do 1 -> ", depth) + "1" +
     repeat(" end", depth)},
    {"if in fn", fn_if(depth)},
  };
  // On a thread of its own with a roomy stack, so that builds with
  // larger frames (the sanitizers) stay clear of the stack guard.
  struct Run {
    ReadOnce *test;
    Env *env;
    const decltype(cases) *table;
  } run = {this, env_, &cases};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 64 << 20), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, [] (void *p) -> void * {
      Run *r = static_cast<Run *>(p);
      env_global_set(r->env);
      for (const auto &c : *r->table) {
        Tag tag = {};
        EXPECT_EQ(buf_parse_tag(r->test->text(c.text), &tag),
                  static_cast<Sw>(c.text.size())) << c.what;
        tag_clean(&tag);
      }
      return nullptr;
    }, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(err(), "");
}

// Function forms whose patterns have no brackets run to the first ")",
// and each "- fn b" of a chain is a pattern that tries the function
// forms after it: each is tried once (one report each), not once per
// form before it, which doubled the time with each link.
TEST_F(ReadOnce, ChainsOfFunctionFormsTryEachFormOnce)
{
  const Uw links = 40;
  const struct { std::string text; const char *report; } cases[] = {
    {"a" + repeat(" - fn b", links), "buf_parse_fn_clause: invalid pattern"},
    {"a" + repeat(" - fn b", links) + ")\n",
     "buf_parse_fn_clause: invalid program"},
  };
  for (const auto &c : cases) {
    Tag tag = {};
    EXPECT_GT(buf_parse_tag(text(c.text), &tag), 0);
    tag_clean(&tag);
    std::string e = err();
    Uw reports = 0;
    for (Uw at = e.find(c.report); at != std::string::npos;
         at = e.find(c.report, at + 1))
      reports++;
    EXPECT_EQ(reports, links) << c.report << e.substr(0, 2000);
  }
}

// Unclosed braces: each "{" is tried as a tuple, then as a block that
// begins with the same failed form, which must not be read again.
TEST_F(ReadOnce, UnclosedBracesFailOnce)
{
  for (Uw depth : {1, 1000}) {
    std::string t = repeat("{", depth) + "x y";
    Tag tag = {};
    EXPECT_LE(buf_parse_tag(text(t), &tag), 0) << depth;
    EXPECT_EQ(in_.rpos, 0u) << depth;
    tag_clean(&tag);
    err();
  }
}

// Negative numbers begin like a name: trying them as operators,
// special operators or access must intern nothing.
TEST_F(ReadOnce, NumbersInternNothing)
{
  std::string numbers = "[";
  for (Uw i = 1; i <= 100000; i++)
    numbers += "-" + std::to_string(i) + (i % 7 ? ", " : ".5, ");
  numbers += "%{a: -1, b: {-2, -3.25}}]";
  // The keys are kept: they are interned before counting.
  sym_1("a");
  sym_1("b");
  Uw before = symbol_count();
  Tag tag = {};
  EXPECT_EQ(buf_parse_tag(text(numbers), &tag),
            static_cast<Sw>(numbers.size()));
  EXPECT_EQ(symbol_count(), before);
  tag_clean(&tag);
}

// Trees that the other tests of operators leave out: right grouping
// under left grouping, prefix operators inside infix ones, operands
// that are literals, and expressions that fail after a fold (the
// whole expression gives way to its first operand) or inside a tighter
// operand (what was read before it stays).
TEST_F(ReadOnce, OperatorTrees)
{
  const struct { const char *text; Sw count; const char *tree; } cases[] = {
    {"1 + 2 * 3 - 4", 13, "(- (+ 1 (* 2 3)) 4)"},
    {"1 * 2 + 3 * 4 - 5 / 6", 21, "(- (+ (* 1 2) (* 3 4)) (/ 5 6))"},
    {"a = b + c = d", 13, "(= a (= (+ b c) d))"},
    {"2 ^ 3 * 4 ^ 5 ^ 6", 17, "(* (^ 2 3) (^ 4 (^ 5 6)))"},
    {"a == b = c == d", 15, "(= (== a b) (== c d))"},
    {"1 + - 2 * 3", 11, "(+ 1 (- (* 2 3)))"},
    {"- 1 * 2 + 3", 11, "(- (+ (* 1 2) 3))"},
    {"1 + 2 + )", 1, "1"},
    {"1 * 2 + 3 ^ )", 9, "(+ (* 1 2) 3)"},
    {"a = b = )", 5, "(= a b)"},
    {"[1] + {2, 3} * %{a: 1}", 22, "(+ [1] (* {2, 3} %{a: 1}))"},
    {"{1, 2} + {3, 4}", 15, "(+ {1, 2} {3, 4})"},
    {"(1 + 2) * (3 - 4) ^ 5", 21,
     "(* (() (+ 1 2)) (^ (() (- 3 4)) 5))"},
  };
  for (const auto &c : cases) {
    Tag tag = {};
    Sw r = buf_parse_tag(text(c.text), &tag);
    EXPECT_EQ(r, c.count) << c.text;
    if (r > 0) {
      EXPECT_EQ(tree(&tag), c.tree) << c.text;
      tag_clean(&tag);
    }
  }
  EXPECT_EQ(err(), "");
}

// A string element that ends its element is taken as read; one with
// an interpolation reads as the call that joins its pieces, as it does
// alone.
TEST_F(ReadOnce, StringElementsOfLists)
{
  Tag tag = {};
  ASSERT_GT(buf_parse_tag(text("[\"a\", \"b#{1}c\", \"d\" + \"e\"]"), &tag), 0);
  ASSERT_EQ(tag.type, TAG_PLIST);
  const List *l = tag.data.plist;
  EXPECT_EQ(print(&l->tag), "\"a\"");
  l = list_next(l);
  ASSERT_EQ(l->tag.type, TAG_PCALL);
  Tag alone = {};
  ASSERT_GT(buf_parse_tag(text("\"b#{1}c\""), &alone), 0);
  EXPECT_EQ(print(&l->tag), print(&alone));
  tag_clean(&alone);
  l = list_next(l);
  EXPECT_EQ(tree(&l->tag), "(+ \"d\" \"e\")");
  tag_clean(&tag);
  EXPECT_EQ(err(), "");
}

// After an operand the reader looks for an operator only where some
// operator's name begins: an operator defined with a first byte that
// none had is found by the next read, in a list as at the top.
TEST_F(ReadOnce, AnOperatorDefinedLaterIsFound)
{
  const char *texts[] = {"1 @@ 2", "[1 @@ 2, 3]", "\"a\" @@ \"b\""};
  const char *before[] = {"1", "<fail>", "\"a\""};
  const char *after[] = {"(@@ 1 2)", "[(@@ 1 2), 3]", "(@@ \"a\" \"b\")"};
  auto read = [&] (const char *t) {
    Tag tag = {};
    if (buf_parse_tag(text(t), &tag) <= 0)
      return std::string("<fail>");
    std::string s = tag.type == TAG_PLIST ?
      "[" + tree(&tag.data.plist->tag) + ", " +
      tree(&list_next(tag.data.plist)->tag) + "]" : tree(&tag);
    tag_clean(&tag);
    return s;
  };
  for (Uw i = 0; i < 3; i++)
    EXPECT_EQ(read(texts[i]), before[i]) << texts[i];
  err();
  ASSERT_TRUE(def_op("@@", 2, 10, 1));
  for (Uw i = 0; i < 3; i++)
    EXPECT_EQ(read(texts[i]), after[i]) << texts[i];
  EXPECT_EQ(err(), "");
}

} // namespace
