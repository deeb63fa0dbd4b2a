// Code read and printed back: blocks, functions, macros, native
// functions, match, quote and unquote.
#include <cstring>
#include <string>
#include "capture.h"

namespace {

class Code : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    buf_init_alloc(&in_, 1 << 12);
    buf_init_alloc(&out_, 1 << 12);
  }
  void TearDown () override
  {
    buf_clean(&in_);
    buf_clean(&out_);
    Captured::TearDown();
  }
  Buf * text (const std::string &t)
  {
    buf_empty(&in_);
    buf_write_1(&in_, t.c_str());
    return &in_;
  }
  // The value printed, checked against its size twin.
  std::string print (const Tag *tag)
  {
    buf_empty(&out_);
    out_.pretty = Pretty{};
    Pretty pretty = {};
    Sw r = buf_inspect_tag(&out_, tag);
    EXPECT_GT(r, 0);
    EXPECT_EQ(buf_inspect_tag_size(&pretty, tag), r);
    return buf_text(&out_);
  }
  // A match call, through its own printer.
  std::string print_match (const Tag *tag)
  {
    buf_empty(&out_);
    out_.pretty = Pretty{};
    EXPECT_EQ(tag->type, TAG_PCALL);
    Sw r = buf_inspect_match(&out_, tag->data.pcall);
    EXPECT_GT(r, 0);
    return buf_text(&out_);
  }
  // Reads the whole text as one form and prints it.
  std::string round (const std::string &t, Tag *dest)
  {
    Sw r = buf_parse_tag(text(t), dest);
    EXPECT_EQ(r, static_cast<Sw>(t.size())) << t;
    if (r <= 0) {
      *dest = Tag{};
      return std::string();
    }
    return dest->type == TAG_PCALL ? print_match(dest) : print(dest);
  }
  Buf in_;
  Buf out_;
};

TEST_F(Code, Blocks)
{
  const struct { const char *text; bool short_form; Uw count;
                 const char *printed; } cases[] = {
    {"do end", false, 0, "do end"},
    {"{}", true, 0, "{}"},
    {"{ 1; 2 }", true, 2, "{ 1; 2 }"},
    {"{ :a }", true, 1, "{ :a }"},
    {"do\n1\n2\nend", false, 2, "do\n  1\n  2\nend"},
    {"do\n  1\n\n  2 # two\n  ;3\nend", false, 3, "do\n  1\n  2\n  3\nend"},
    {"do # first\n  :a\nend", false, 1, "do\n  :a\nend"},
    {"{ do\n  1\nend; {} }", true, 2, "{ do\n    1\n  end; {} }"},
  };
  for (const auto &c : cases) {
    Tag tag = {};
    EXPECT_EQ(round(c.text, &tag), c.printed) << c.text;
    ASSERT_EQ(tag.type, TAG_DO_BLOCK) << c.text;
    EXPECT_EQ(tag.data.do_block.short_form, c.short_form) << c.text;
    EXPECT_EQ(tag.data.do_block.count, c.count) << c.text;
    tag_clean(&tag);
    // Printed text reads back to the same print.
    Tag again = {};
    EXPECT_EQ(round(c.printed, &again), c.printed);
    tag_clean(&again);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(Code, BlockErrors)
{
  Block block;
  Buf *buf = text("{ 1 2 }");
  EXPECT_EQ(buf_parse_do_block(buf, &block), 0);
  EXPECT_EQ(buf->rpos, 0u);
  std::string e = err();
  EXPECT_EQ(e.rfind("buf_parse_do_block_inner: line ", 0), 0u) << e;
  EXPECT_NE(e.find(": missing separator: \n"), std::string::npos) << e;
  // No block start, and a block that never ends.
  EXPECT_EQ(buf_parse_do_block(text("done"), &block), 0);
  EXPECT_EQ(buf_parse_do_block(text("(1)"), &block), 0);
  buf = text("do\n  1\n");
  EXPECT_LT(buf_parse_do_block(buf, &block), 0);
  EXPECT_EQ(buf->rpos, 0u);
  err();
}

TEST_F(Code, BlockPrinter)
{
  Block empty = {};
  EXPECT_EQ(buf_inspect_do_block_inner(&out_, &empty), 0);
  EXPECT_EQ(buf_text(&out_), "");
  Tag tag = {};
  ASSERT_GT(buf_parse_tag(text("do\n  1\n  2\nend"), &tag), 0);
  // A block printed at a base column indents from there.
  buf_empty(&out_);
  out_.pretty.base_column = 4;
  Pretty pretty = out_.pretty;
  Sw r = buf_inspect_do_block(&out_, &tag.data.do_block);
  EXPECT_EQ(buf_text(&out_), "do\n      1\n      2\n    end");
  EXPECT_EQ(r, buf_inspect_do_block_size(&pretty, &tag.data.do_block));
  EXPECT_EQ(out_.pretty.base_column, 4);
  buf_empty(&out_);
  out_.pretty.base_column = 0;
  EXPECT_EQ(buf_inspect_do_block_inner(&out_, &tag.data.do_block), 4);
  EXPECT_EQ(buf_text(&out_), "\n1\n2");
  tag.data.do_block.short_form = true;
  buf_empty(&out_);
  EXPECT_EQ(buf_inspect_do_block_inner(&out_, &tag.data.do_block), 5);
  EXPECT_EQ(buf_text(&out_), " 1; 2");
  tag_clean(&tag);
}

TEST_F(Code, Functions)
{
  Tag tag = {};
  EXPECT_EQ(round("fn (1) { :a }", &tag), "fn (1) { :a }");
  ASSERT_EQ(tag.type, TAG_PCALLABLE);
  const Callable *callable = tag.data.pcallable;
  ASSERT_EQ(callable->type, CALLABLE_FN);
  const Fn *fn = &callable->data.fn;
  EXPECT_FALSE(fn->macro);
  EXPECT_EQ(fn->module, nullptr);
  EXPECT_EQ(fn->frame, nullptr);
  ASSERT_NE(fn->clauses, nullptr);
  EXPECT_EQ(fn->clauses->next, nullptr);
  EXPECT_EQ(fn->clauses->arity, 1);
  EXPECT_TRUE(fn->clauses->body.short_form);
  EXPECT_EQ(fn->clauses->body.count, 1u);
  tag_clean(&tag);

  EXPECT_EQ(round("macro (1) do :a end", &tag), "macro (1) do\n  :a\nend");
  ASSERT_EQ(tag.type, TAG_PCALLABLE);
  EXPECT_TRUE(tag.data.pcallable->data.fn.macro);
  EXPECT_FALSE(tag.data.pcallable->data.fn.clauses->body.short_form);
  tag_clean(&tag);

  // Several clauses, in source order; the print reads back.
  const std::string two = "fn {\n  (0) { 1 }\n  (:n) { :n }\n}";
  EXPECT_EQ(round(two, &tag), two);
  fn = &tag.data.pcallable->data.fn;
  ASSERT_NE(fn->clauses->next, nullptr);
  EXPECT_EQ(fn->clauses->pattern->tag.data.u8, 0);
  EXPECT_EQ(fn->clauses->next->pattern->tag.data.psym, sym_1("n"));
  EXPECT_EQ(fn->clauses->next->next, nullptr);
  tag_clean(&tag);

  // Patterns: commas may be left out; none at all is arity 0.
  Fn f;
  EXPECT_EQ(buf_parse_fn(text("fn (1 :b, 3) { 1 }"), &f), 18);
  EXPECT_EQ(f.clauses->arity, 3);
  fn_clean(&f);
  EXPECT_EQ(buf_parse_fn(text("fn () do end"), &f), 12);
  EXPECT_EQ(f.clauses->arity, 0);
  EXPECT_EQ(f.clauses->pattern, nullptr);
  fn_clean(&f);
  // A one-clause function leaves white space after it unread.
  Buf *buf = text("fn (1) { 1 }  \n2");
  EXPECT_EQ(buf_parse_fn(buf, &f), 12);
  EXPECT_EQ(buf->rpos, 12u);
  fn_clean(&f);
  EXPECT_EQ(err(), "");
}

TEST_F(Code, ModulePrefixOfAModuleNotSeenYet)
{
  // The module names are interned by this test only: the keyword is
  // known before its module is.
  Fn f;
  for (const char *t : {"Zork20a.fn (x) { x }",
                        "Zork20a.Deep.macro (x) { x }"}) {
    ASSERT_EQ(buf_parse_fn(text(t), &f), static_cast<Sw>(strlen(t))) << t;
    ASSERT_NE(f.module, nullptr);
    EXPECT_EQ(std::string(f.module->ptr, f.module->size),
              std::string(t, strchr(t, ' ') - t - (f.macro ? 6 : 3)));
    fn_clean(&f);
  }
  // Other names after an unknown module stay no function form.
  EXPECT_EQ(buf_parse_fn(text("Zork20b.fnx (x) { x }"), &f), 0);
  EXPECT_EQ(buf_parse_fn(text("Zork20b.f (x) { x }"), &f), 0);
  EXPECT_EQ(err(), "");
}

TEST_F(Code, NotFunctions)
{
  Fn f;
  // The keyword must be followed by white space.
  EXPECT_EQ(buf_parse_fn(text("fn(1) { 1 }"), &f), 0);
  EXPECT_EQ(buf_parse_fn(text("fnord (1) { 1 }"), &f), 0);
  EXPECT_EQ(err(), "");
  // A clause without a body reports and is no match for the literal.
  Callable *callable = nullptr;
  Buf *buf = text("fn (1) 2");
  EXPECT_EQ(buf_parse_pcallable(buf, &callable), 0);
  EXPECT_EQ(callable, nullptr);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(err().rfind("buf_parse_fn_clause: invalid program\n", 0), 0u);
}

TEST_F(Code, FunctionPrinter)
{
  Tag tag = {};
  ASSERT_GT(buf_parse_tag(text("fn (1) { 1 }"), &tag), 0);
  Fn *fn = &tag.data.pcallable->data.fn;
  // Captured bindings: newest first, one per line under the first.
  fn->frame = frame_new(nullptr);
  Tag one, two;
  tag_init_u8(&one, 1);
  tag_init_u8(&two, 2);
  frame_binding_new(fn->frame, sym_1("a"), &one);
  frame_binding_new(fn->frame, sym_1("b"), &two);
  EXPECT_EQ(print(&tag), "fn (1) { 1 } [b: 2,\n              a: 1]");
  // In another module than the current one the keyword has its module.
  fn->module = sym_1("Foo");
  fn->macro = true;
  EXPECT_EQ(print(&tag), "Foo.macro (1) { 1 } [b: 2,\n"
            "                     a: 1]");
  env_->current_defmodule = sym_1("Foo");
  EXPECT_EQ(print(&tag), "macro (1) { 1 } [b: 2,\n                 a: 1]");
  env_->current_defmodule = nullptr;
  fn->module = nullptr;
  fn->macro = false;
  // A recursive closure prints its own name for itself.
  fn->name.sym = sym_1("f");
  Var *var = var_new(&g_sym_Tag);
  ASSERT_NE(var, nullptr);
  Tag self;
  self.type = TAG_PCALLABLE;
  self.data.pcallable = tag.data.pcallable;
  var->bound = true;
  var->value = self;
  // The binding holds the variable itself, not a copy of its value.
  Tag *slot = frame_binding_new_void(fn->frame, sym_1("f"));
  ASSERT_NE(slot, nullptr);
  slot->type = TAG_PVAR;
  slot->data.pvar = var;
  EXPECT_EQ(print(&tag),
            "fn (1) { 1 } [f: f,\n              b: 2,\n              a: 1]");
  var->value = Tag{};
  tag_clean(&tag);
  // A callable without a body is refused by both.
  Callable *empty = callable_new();
  EXPECT_EQ(buf_inspect_callable(&out_, empty), -1);
  EXPECT_EQ(err(), "buf_inspect_callable: CALLABLE_VOID\n");
  Pretty pretty = {};
  EXPECT_EQ(buf_inspect_callable_size(&pretty, empty), -1);
  EXPECT_EQ(err(), "buf_inspect_callable_size: CALLABLE_VOID\n");
  callable_delete(empty);
}

// The binding list after a one-clause function becomes its frame,
// newest binding first; anything but name-value pairs is refused.
TEST_F(Code, FunctionBindings)
{
  Tag tag = {};
  EXPECT_EQ(round("fn (x) { x } [a: 1, b: 2]", &tag),
            "fn (x) { x } [b: 2,\n              a: 1]");
  tag_clean(&tag);
  Callable *callable = nullptr;
  EXPECT_EQ(buf_parse_pcallable(text("fn (x) { x } [a: 1, 2]"), &callable),
            0);
  EXPECT_EQ(callable, nullptr);
  EXPECT_EQ(err(), "buf_parse_fn: invalid binding: 2\n");
}

TEST_F(Code, NativeFunctionPrinter)
{
  List *types = list_new(list_new(nullptr));
  tag_init_psym(&types->tag, &g_sym_U8);
  tag_init_psym(&list_next(types)->tag, &g_sym_Str);
  Callable *callable = callable_new();
  callable->type = CALLABLE_CFN;
  ASSERT_TRUE(cfn_init(&callable->data.cfn, sym_1("c_name"), types,
                       &g_sym_U8));
  EXPECT_EQ(callable->data.cfn.arity, 2);
  Tag tag;
  tag.type = TAG_PCALLABLE;
  tag.data.pcallable = callable;
  EXPECT_EQ(print(&tag), "cfn U8 \"c_name\" (U8, Str)");
  callable->data.cfn.name.module = sym_1("Foo");
  EXPECT_EQ(print(&tag), "Foo.cfn U8 \"c_name\" (U8, Str)");
  list_delete_all(callable->data.cfn.arg_types);
  callable->data.cfn.arg_types = nullptr;
  callable->data.cfn.name.module = nullptr;
  EXPECT_EQ(print(&tag), "cfn U8 \"c_name\" ()");
  tag_clean(&tag);
  // An improper list in parentheses shows its tail.
  buf_empty(&out_);
  List *pair = list_new(nullptr);
  tag_init_u8(&pair->tag, 1);
  tag_init_u8(&pair->next, 2);
  EXPECT_EQ(buf_inspect_list_paren(&out_, pair), 7);
  EXPECT_EQ(buf_text(&out_), "(1 | 2)");
  list_delete_all(pair);
}

// A native's argument types read as the general reader reads a list in
// parentheses, whichever way they are spelled: the same symbols, the
// same bytes read.
TEST_F(Code, NativeArgumentTypes)
{
  const char *lists[] = {
    "(Tag, Tag, Result)", "(TYX.Op, U8, Result)", "(A1,B2)",
    "(Foo.Bar.Baz,   S32)", "(Tag , Tag)", "(Tag,\n  Tag)", "()",
    "(Char*, Tag)", "(U8[], S32)", "(A.b)", "(:tag)", "(Tag, 1)",
    "(Tag", "(Tag,)"};
  for (const char *list : lists) {
    List *general = nullptr;
    Sw want = buf_parse_plist_paren(text(list), &general);
    std::string form = std::string("cfn Tag \"f\" ") + list + " 1";
    Cfn cfn;
    Sw r = buf_parse_cfn(text(form), &cfn);
    if (want <= 0) {
      EXPECT_LE(r, 0) << list;
      continue;
    }
    ASSERT_EQ(r, static_cast<Sw>(form.size()) - 2) << list;
    const List *a = cfn.arg_types, *b = general;
    for (; a && b; a = list_next(a), b = list_next(b)) {
      EXPECT_EQ(a->tag.type, b->tag.type) << list;
      if (a->tag.type == TAG_PSYM && b->tag.type == TAG_PSYM)
        EXPECT_EQ(a->tag.data.psym, b->tag.data.psym) << list;
    }
    EXPECT_TRUE(! a && ! b) << list;
    list_delete_all(general);
    cfn_clean(&cfn);
  }
  err();
}

// A native's C name is read as a string literal is, escapes and long
// texts included, and interned: the same symbol, the same bytes read.
TEST_F(Code, NativeNamesReadAsStrings)
{
  const std::string long_name(5000, 'n');
  const std::string names[] = {
    "\"tag_add\"", "\"t\\x61g_add\"", "\"\"", "\"\"\"tag_sub\"\"\"",
    "\"" + long_name + "\"", "\"open", "tag_add"};
  for (const std::string &name : names) {
    Str general;
    Sw want = buf_parse_str(text(name + " "), &general);
    std::string form = "cfn Tag " + name + " (Tag, Result)";
    Cfn cfn;
    Sw r = buf_parse_cfn(text(form), &cfn);
    if (want <= 0) {
      EXPECT_LE(r, 0) << name;
      continue;
    }
    ASSERT_EQ(r, static_cast<Sw>(form.size())) << name;
    EXPECT_EQ(cfn.c_name, str_to_sym(&general)) << name;
    str_clean(&general);
    cfn_clean(&cfn);
  }
  err();
}

TEST_F(Code, SecurityLevel)
{
  auto at_level = [this] (U8 level, const char *t) {
    Buf *buf = buf_new_alloc(1024);
    buf_file_open_w(buf, stderr);
    env_->err = buf;
    securelevel(level);
    Tag tag = {};
    buf_parse_tag(text(t), &tag);
  };
  EXPECT_DEATH(at_level(1, "cfn "),
               "buf_parse_cfn: cannot parse Cfn with securelevel > 0");
  EXPECT_DEATH(at_level(1, "cfn_macro U8"),
               "buf_parse_cfn: cannot parse Cfn with securelevel > 0");
  EXPECT_DEATH(at_level(2, "fn whatever"),
               "buf_parse_fn: cannot parse Fn with securelevel > 1");
  EXPECT_DEATH(at_level(3, "macro "),
               "buf_parse_fn: cannot parse Fn with securelevel > 1");
}

TEST_F(Code, Match)
{
  Tag tag = {};
  const std::string printed =
    "match 1 do\n  0 \xE2\x86\x92\n    :zero\n  :n \xE2\x86\x92\n"
    "    :other\n    :more\nend";
  EXPECT_EQ(round("match 1 do\n  0 -> :zero\n  :n \xE2\x86\x92 :other\n"
                  "  :more\nend", &tag), printed);
  ASSERT_EQ(tag.type, TAG_PCALL);
  const Call *call = tag.data.pcall;
  EXPECT_EQ(call->ident.module, &g_sym_TYX);
  EXPECT_EQ(call->ident.sym, &g_sym_match);
  ASSERT_EQ(call_arity(call), 2u);
  const Tag *map = &list_next(call->arguments)->tag;
  ASSERT_EQ(map->type, TAG_MAP);
  ASSERT_EQ(map->data.map.count, 2u);
  for (Uw i = 0; i < 2; i++)
    ASSERT_EQ(map->data.map.value[i].type, TAG_DO_BLOCK);
  tag_clean(&tag);
  // The printed match reads back as the same match.
  EXPECT_EQ(round(printed, &tag), printed);
  tag_clean(&tag);
  // A body ending in the symbol :end does not end the match.
  EXPECT_EQ(round("match :x do\n  0 -> :end\n  1 -> 2\nend", &tag),
            "match :x do\n  0 \xE2\x86\x92\n    :end\n  1 \xE2\x86\x92\n"
            "    2\nend");
  tag_clean(&tag);
  // An empty last body.
  const std::string nested = "match 1 do\n  0 -> 1\n  1 -> end";
  Buf *buf = text(nested);
  ASSERT_EQ(buf_parse_tag(buf, &tag), static_cast<Sw>(nested.size()));
  std::string p = print_match(&tag);
  tag_clean(&tag);
  EXPECT_EQ(round(p, &tag), p);
  tag_clean(&tag);
  EXPECT_EQ(err(), "");
}

TEST_F(Code, MatchErrors)
{
  Call *call = nullptr;
  const struct { const char *text; Sw answer; } cases[] = {
    {"match 1 do end", -1},
    {"match 1 do\n  0 -> 1 -> 2\nend", -1},
    {"match 1 do\n  0 1\nend", -1},
    {"match 1 do\n  0 -> 1\n", -1},
    {"match 1 {\n  0 -> 1\nend", 0},
    {"match(1)", 0},
    {"matchx", 0},
  };
  for (const auto &c : cases) {
    Buf *buf = text(c.text);
    EXPECT_EQ(buf_parse_match(buf, &call), c.answer) << c.text;
    EXPECT_EQ(buf->rpos, 0u) << c.text;
    EXPECT_EQ(call, nullptr);
    err();
  }
  // The printer refuses what is not a match shape.
  Call *bad = call_new();
  EXPECT_EQ(buf_inspect_match(&out_, bad), -1);
  EXPECT_EQ(err(), "buf_inspect_match: invalid arity\n");
  call_delete(bad);
}

TEST_F(Code, QuoteAndUnquote)
{
  Tag tag = {};
  EXPECT_EQ(round("quote 1", &tag), "quote 1");
  ASSERT_EQ(tag.type, TAG_QUOTE);
  EXPECT_EQ(tag.data.quote.tag->type, TAG_U8);
  tag_clean(&tag);
  EXPECT_EQ(round("quote { :a }", &tag), "quote { :a }");
  tag_clean(&tag);
  EXPECT_EQ(round("unquote :x", &tag), "unquote :x");
  ASSERT_EQ(tag.type, TAG_UNQUOTE);
  tag_clean(&tag);
  // A comment may stand between unquote and the form.
  const std::string commented = "unquote # c\n  :x";
  EXPECT_EQ(round(commented, &tag), "unquote :x");
  tag_clean(&tag);
  Quote q;
  EXPECT_EQ(buf_parse_quote(text("quote(1)"), &q), 0);
  Unquote u;
  EXPECT_EQ(buf_parse_unquote(text("unquote(1)"), &u), 0);
  EXPECT_EQ(err(), "");
  Buf *buf = text("quote )");
  EXPECT_EQ(buf_parse_quote(buf, &q), 0);
  EXPECT_EQ(buf->rpos, 0u);
  EXPECT_EQ(err().rfind("buf_parse_quote: buf_parse_tag\n", 0), 0u);
  // A quote that cannot print its form leaves the Buf as it was.
  Tag bad = {};
  bad.type = 7;
  q.tag = &bad;
  buf_empty(&out_);
  buf_write_1(&out_, "x");
  EXPECT_LT(buf_inspect_quote(&out_, &q), 0);
  EXPECT_EQ(buf_text(&out_), "x");
  err();
}

} // namespace
