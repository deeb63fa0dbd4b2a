// Operator expressions, calls, identifiers, access and conditionals:
// read with a test operator table and printed back, each print checked
// against its size twin.
#include <string>
#include "op_table_fixture.h"

namespace {

// Fixture that reads text from one Buf and prints into another, both reused through a test. text()
// and print() each empty their Buf first, so the parser's position can still be checked in
// buf_.rpos after a read, until the next text replaces it.
class ParseCall : public OpsEnv {
protected:
  void SetUp () override
  {
    OpsEnv::SetUp();
    buf_init_alloc(&buf_, 1 << 12);
    buf_init_alloc(&out_, 1 << 12);
    standard_ops();
  }
  void TearDown () override
  {
    buf_clean(&buf_);
    buf_clean(&out_);
    OpsEnv::TearDown();
  }
  // Replaces the whole input, so the pointer it answers is the same each time and an earlier text
  // is gone. The text goes in as a C string and would end at a NUL byte.
  Buf * text (const std::string &t)
  {
    buf_empty(&buf_);
    buf_write_1(&buf_, t.c_str());
    return &buf_;
  }
  // Reads one form; *count receives the answer.
  Tag read (const std::string &t, Sw *count)
  {
    Tag tag = {};
    *count = buf_parse_tag(text(t), &tag);
    // The caller owns what the tag holds and releases it with tag_clean. Tests skip that for
    // failed reads and for small integers and identifiers.
    return tag;
  }
  // Prints a value and checks the twin's count.
  std::string print (const Tag *tag)
  {
    buf_empty(&out_);
    // Both printers must start from the same blank Pretty: a column or indentation left by an
    // earlier print would make the written form and the computed size disagree.
    out_.pretty = Pretty{};
    Pretty p = {};
    Sw size = buf_inspect_tag_size(&p, tag);
    Sw r = buf_inspect_tag(&out_, tag);
    // The answers are compared even when printing fails, so both must fail with the same number.
    EXPECT_EQ(size, r);
    // A failed print comes back as text such as "<-1>", which then shows up in the caller's string
    // comparison.
    return r < 0 ? "<" + std::to_string(r) + ">" : buf_text(&out_);
  }
  // Reads a whole form and prints it back.
  std::string round (const std::string &t)
  {
    Sw count;
    Tag tag = read(t, &count);
    // The count must cover the entire text: a reader that stopped early, as after the "1" of "1 +
    // 2", is reported here even if the part it read prints well.
    EXPECT_EQ(count, static_cast<Sw>(t.size())) << t;
    std::string printed = count > 0 ? print(&tag) : "";
    if (count > 0)
      tag_clean(&tag);
    return printed;
  }
  // Answers nullptr, after recording a failure, when the tag is not a call. name() and arg()
  // dereference the answer, so they are for tags expected to be calls.
  static const Call * call (const Tag *t)
  {
    EXPECT_EQ(t->type, (TagType) TAG_PCALL);
    return t->type == TAG_PCALL ? t->data.pcall : nullptr;
  }
  // Counts from 0 and follows the list links without checking for the end, so i must be below the
  // number of arguments.
  static const Tag * arg (const Tag *t, Uw i)
  {
    const List *l = call(t)->arguments;
    while (i--)
      l = list_next(l);
    return &l->tag;
  }
  static std::string name (const Tag *t)
  {
    const Sym *s = call(t)->ident.sym;
    return std::string(s->ptr, s->size);
  }
  Buf buf_;
  Buf out_;
};

TEST_F(ParseCall, PrecedenceAndGrouping)
{
  Sw n;
  Tag t = read("1 + 2 * 3", &n);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(name(&t), "+");
  EXPECT_EQ(call(&t)->ident.module, nullptr);
  // The u8 member can be read directly because a small literal such as 1 is read as a TAG_U8.
  EXPECT_EQ(arg(&t, 0)->data.u8, 1);
  EXPECT_EQ(name(arg(&t, 1)), "*");
  tag_clean(&t);
  t = read("1 * 2 + 3", &n);
  EXPECT_EQ(name(&t), "+");
  EXPECT_EQ(name(arg(&t, 0)), "*");
  tag_clean(&t);
  t = read("(1 + 2) * 3", &n);
  EXPECT_EQ(n, 11);
  EXPECT_EQ(name(&t), "*");
  // Source brackets survive as a call named "()" with one argument, so the sum is one level
  // further down: "*" holds "()", which holds "+".
  EXPECT_EQ(name(arg(&t, 0)), "()");
  EXPECT_EQ(name(arg(arg(&t, 0), 0)), "+");
  tag_clean(&t);
  // Left grouping of equal precedence, right grouping for "=" and "^".
  t = read("1 - 2 - 3", &n);
  // Read as (1 - 2) - 3: the first argument is itself a "-" and the second is the plain 3.
  EXPECT_EQ(name(arg(&t, 0)), "-");
  EXPECT_EQ(arg(&t, 1)->data.u8, 3);
  tag_clean(&t);
  t = read("a = b = c", &n);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(name(&t), "=");
  EXPECT_EQ(arg(&t, 0)->type, (TagType) TAG_IDENT);
  EXPECT_EQ(name(arg(&t, 1)), "=");
  tag_clean(&t);
  // Read as (2 ^ (3 ^ 4)) * 5: the tighter "^" groups to the right before "*" takes the result as
  // its left side.
  t = read("2 ^ 3 ^ 4 * 5", &n);
  EXPECT_EQ(name(&t), "*");
  EXPECT_EQ(name(arg(&t, 0)), "^");
  EXPECT_EQ(name(arg(arg(&t, 0), 1)), "^");
  tag_clean(&t);
  // Read as a = ((1 + (2 * 3)) == 7), four precedences in one form, with "=" the loosest.
  t = read("a = 1 + 2 * 3 == 7", &n);
  EXPECT_EQ(name(&t), "=");
  EXPECT_EQ(name(arg(&t, 1)), "==");
  EXPECT_EQ(name(arg(arg(&t, 1), 0)), "+");
  tag_clean(&t);
}

TEST_F(ParseCall, ExpressionsPrintBack)
{
  for (const char *t : {"1 + 2 * 3", "(1 + 2) * 3", "1 - 2 - 3",
                        "a = b = c", "2 ^ 3 ^ 4", "1 * 2 + 3 * 4",
                        "- a + b", "- (1 + 2) * 3", "! x",
                        "f(1, 2) + g()", "x[1][2] * 2", "a.b.c + 1"})
    EXPECT_EQ(round(t), t);
}

TEST_F(ParseCall, WhereExpressionsEnd)
{
  // A newline before an operator ends the form, while one after it does not. A comment takes its
  // newline with it, so "+ 3" still joins in the fifth case. When an operand or argument is
  // missing, the reader falls back to the shorter form before it: "f(a, )" gives just "f". Without
  // spaces "a+b" is a single identifier, hence its print without them.
  const struct { const char *text; Sw count; const char *printed; }
  cases[] = {
    {"1 + 2\n+ 3", 5, "1 + 2"},
    {"1 +\n2", 5, "1 + 2"},
    {"1 + )", 1, "1"},
    {"a+b", 3, "a+b"},
    {"1 + 2 # two\n+ 3", 15, "1 + 2 + 3"},
    {"x [1]", 1, "x"},
    {"f (a)", 1, "f"},
    {"f(a, )", 1, "f"},
    {"f(a b)", 1, "f"},
    {"a . b", 1, "a"},
    {"1 + 2 ! 3", 1, "1"},
  };
  for (const auto &c : cases) {
    Sw n;
    Tag t = read(c.text, &n);
    EXPECT_EQ(n, c.count) << c.text;
    if (n > 0) {
      EXPECT_EQ(print(&t), c.printed) << c.text;
      tag_clean(&t);
    }
  }
  // Falling back to a shorter form is an ordinary outcome and must leave no message.
  EXPECT_EQ(err(), "");
}

TEST_F(ParseCall, NoOperatorsBeforeLoading)
{
  // With the environment marked as not loaded, operators are not recognised: "1 + 2" stops after
  // the 1 and "- a" is no form. A name followed directly by its bracket is still a call, so "+(1,
  // 2)" reads in full.
  env_->loaded = false;
  Sw n;
  Tag t = read("1 + 2", &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.type, (TagType) TAG_U8);
  t = read("- a", &n);
  EXPECT_EQ(n, 0);
  t = read("+(1, 2)", &n);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(name(&t), "+");
  tag_clean(&t);
}

TEST_F(ParseCall, PrefixOperators)
{
  Sw n;
  Tag t = read("- a + b", &n);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(name(&t), "-");
  // A null link after the first argument shows the call has one operand. That operand is the whole
  // "a + b", so the prefix applies to the sum and not to "a" alone.
  EXPECT_EQ(call(&t)->arguments->next.data.plist, nullptr);
  EXPECT_EQ(name(arg(&t, 0)), "+");
  tag_clean(&t);
  // "-a" is neither a prefix expression nor a number.
  t = read("-a", &n);
  EXPECT_EQ(n, 0);
  t = read("!x", &n);
  EXPECT_EQ(t.type, (TagType) TAG_IDENT);
  EXPECT_EQ(n, 2);
}

TEST_F(ParseCall, OperatorOfAModuleNotSeenYet)
{
  // The module name is interned by this test only: the operator reads
  // as it would once the name is known.
  for (int pass = 0; pass < 2; pass++) {
    Sw n;
    // Pass 0 meets the module name before it is interned and pass 1 after, and both must answer
    // alike. Each text has a module name of its own, since sharing one would let an earlier read
    // intern it for the next.
    Tag t = read("a Zork20c.- b", &n);
    EXPECT_EQ(n, 13) << pass;
    if (n > 0) {
      EXPECT_EQ(name(&t), "-");
      tag_clean(&t);
    }
    // A prefix operator with no operand fails, as "-" alone does.
    read("Zork20d.-", &n);
    EXPECT_EQ(n, -1) << pass;
    t = read("Zork20e.- 1", &n);
    EXPECT_EQ(n, 11) << pass;
    if (n > 0)
      tag_clean(&t);
  }
}

TEST_F(ParseCall, CallsAndIdentifiers)
{
  Sw n;
  Tag t = read("f(a, b)", &n);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(call_arity(call(&t)), 2u);
  tag_clean(&t);
  t = read("f()", &n);
  // A call without arguments has a null list, not a list holding an empty node.
  EXPECT_EQ(call(&t)->arguments, nullptr);
  tag_clean(&t);
  t = read("Foo.bar", &n);
  ASSERT_EQ(t.type, (TagType) TAG_IDENT);
  // Symbols are interned, so comparing pointers compares names.
  EXPECT_EQ(t.data.ident.module, sym_1("Foo"));
  EXPECT_EQ(t.data.ident.sym, sym_1("bar"));
  t = read("TYX.Facts.Dump.get", &n);
  // The module takes everything up to the last dot, leaving "get" as the symbol.
  EXPECT_EQ(t.data.ident.module, sym_1("TYX.Facts.Dump"));
  t = read("_\"a b\"", &n);
  EXPECT_EQ(n, 6);
  // The underscore and quotes are only notation: the symbol is the bare text, and the printer puts
  // them back because of the space in it.
  EXPECT_EQ(t.data.ident.sym, sym_1("a b"));
  EXPECT_EQ(print(&t), "_\"a b\"");
  Ident id;
  // A module name alone is not an identifier: the answer is 0, meaning no match, rather than an
  // error.
  EXPECT_EQ(buf_parse_ident(text("Foo"), &id), 0);
  EXPECT_EQ(buf_parse_ident_cast(text("(Ident) x"), &id), 9);
  EXPECT_EQ(id.sym, sym_1("x"));
  EXPECT_EQ(buf_parse_ident_cast(text("(Ident) 1"), &id), 0);
  EXPECT_EQ(buf_.rpos, 0u);
  // The length limit from both sides: 1025 characters are an error that consumes nothing, 1024 are
  // read.
  std::string big(1025, 'a');
  EXPECT_EQ(buf_parse_ident(text(big), &id), -1);
  EXPECT_EQ(buf_.rpos, 0u);
  EXPECT_EQ(buf_parse_ident(text(big.substr(1)), &id), 1024);
  // Comment lines inside an argument list are skipped like white space.
  t = read("f(1,\n# one\n  # two\n2 # three\n)", &n);
  EXPECT_EQ(n, 30);
  EXPECT_EQ(print(&t), "f(1, 2)");
  tag_clean(&t);
}

TEST_F(ParseCall, AccessIndexAndCast)
{
  Sw n;
  Tag t = read("x[1][2]", &n);
  EXPECT_EQ(call(&t)->ident.module, &g_sym_TYX);
  // Repeated indexes fold into one "[]" call whose second argument lists them, here 1 and 2,
  // instead of one call inside another. Access does the same with its keys below.
  EXPECT_EQ(name(&t), "[]");
  EXPECT_EQ(arg(&t, 1)->type, (TagType) TAG_PLIST);
  EXPECT_EQ(list_length(arg(&t, 1)->data.plist), 2);
  EXPECT_EQ(print(&t), "x[1][2]");
  tag_clean(&t);
  t = read("a.b.c", &n);
  EXPECT_EQ(name(&t), "access");
  EXPECT_EQ(list_length(arg(&t, 1)->data.plist), 2);
  EXPECT_EQ(print(&t), "a.b.c");
  tag_clean(&t);
  t = read("Mod.a.b", &n);
  // A leading module name belongs to the identifier, so this is key "b" of Mod.a, not keys "a" and
  // "b" of Mod.
  EXPECT_EQ(arg(&t, 0)->data.ident.module, sym_1("Mod"));
  EXPECT_EQ(print(&t), "Mod.a.b");
  tag_clean(&t);
  // A space is accepted after the dot but not before it: "a . b" reads only "a".
  t = read("a. b", &n);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(print(&t), "a.b");
  tag_clean(&t);
  t = read("(U8) x + 1", &n);
  // The cast binds tighter than "+", so it is the first operand of the sum and covers only x.
  EXPECT_EQ(name(&t), "+");
  EXPECT_EQ(call(arg(&t, 0))->ident.module, &g_sym_U8);
  EXPECT_EQ(name(arg(&t, 0)), "cast");
  EXPECT_EQ(arg(arg(&t, 0), 0)->data.psym, &g_sym_U8);
  EXPECT_EQ(print(&t), "(U8) x + 1");
  tag_clean(&t);
  t = read("(U8*) p", &n);
  EXPECT_EQ(call(&t)->ident.module, &g_sym_Pointer);
  tag_clean(&t);
  // Spaces may pad the inside of the brackets, but array sizes are part of the type name and must
  // follow it directly. A null sym marks the texts that are refused, where only the answer is
  // checked.
  const struct { const char *text; Sw count; const char *sym; } types[] = {
    {"(U8)", 4, "U8"}, {"( U8 )", 6, "U8"}, {"(U8[2][3])", 10, "U8[2][3]"},
    {"(U8[])", 6, "U8[]"}, {"(U8[2] [3])", 0, nullptr},
    {"(U8[x])", 0, nullptr}, {"(U8", 0, nullptr}};
  for (const auto &c : types) {
    const Sym *s = nullptr;
    EXPECT_EQ(buf_parse_paren_sym(text(c.text), &s), c.count) << c.text;
    if (c.sym)
      EXPECT_EQ(s, sym_1(c.sym)) << c.text;
  }
}

TEST_F(ParseCall, Conditionals)
{
  Sw n;
  Tag t = read("if c then a else b end", &n);
  EXPECT_EQ(n, 22);
  EXPECT_EQ(call(&t)->ident.module, &g_sym_TYX);
  EXPECT_EQ(name(&t), "if_then_else");
  EXPECT_EQ(arg(&t, 1)->type, (TagType) TAG_DO_BLOCK);
  EXPECT_EQ(arg(&t, 2)->type, (TagType) TAG_DO_BLOCK);
  // The printer has one layout for conditionals, so the "then" spelling comes back as a do block.
  EXPECT_EQ(print(&t), "if c do\n  a\nelse\n  b\nend");
  tag_clean(&t);
  t = read("if c\na\nend", &n);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(arg(&t, 1)->data.do_block.count, 1u);
  // A missing else part is stored as a void third argument, which the printer leaves out.
  EXPECT_EQ(arg(&t, 2)->type, (TagType) TAG_VOID);
  EXPECT_EQ(print(&t), "if c do\n  a\nend");
  tag_clean(&t);
  t = read("if x == 1 do\n  a; b\n  # note\n  c\nelse\n  d\n  e\nend", &n);
  // Both ";" and newlines separate forms, and the comment line is not counted: a, b and c make 3.
  EXPECT_EQ(arg(&t, 1)->data.do_block.count, 3u);
  EXPECT_EQ(arg(&t, 2)->data.do_block.count, 2u);
  EXPECT_EQ(print(&t), "if x == 1 do\n  a\n  b\n  c\nelse\n  d\n  e\nend");
  tag_clean(&t);
  EXPECT_EQ(round("if a do\n  if b do\n    c\n  end\nend"),
            "if a do\n  if b do\n    c\n  end\nend");
  // The keyword is recognised even with a bracket right after it, so this is a conditional lacking
  // its body, and not a call to something named "if".
  t = read("if(c)", &n);
  EXPECT_EQ(n, -1);
  EXPECT_EQ(buf_.rpos, 0u);
  // A then-part that does not read fails the conditional: no void
  // branch, nothing consumed.
  for (const char *text : {"if c x", "if c then", "if c a b\nend",
                           "if c )", "if c then a else b"}) {
    t = read(text, &n);
    EXPECT_EQ(n, -1) << text;
    EXPECT_EQ(buf_.rpos, 0u) << text;
  }
  // The keyword has to end where the word does: a longer name starting with "if" is an ordinary
  // identifier.
  t = read("iffy", &n);
  EXPECT_EQ(t.type, (TagType) TAG_IDENT);
}

TEST_F(ParseCall, SpecialOperators)
{
  def_special("sp", 2);
  Sw n;
  Tag t = read("sp a 1 + 2", &n);
  // The arity given to def_special tells the reader how many forms follow the name. Each is a full
  // expression, so the two are "a" and "1 + 2".
  EXPECT_EQ(n, 10);
  EXPECT_EQ(call_arity(call(&t)), 2u);
  EXPECT_EQ(name(arg(&t, 1)), "+");
  EXPECT_EQ(print(&t), "sp a 1 + 2");
  tag_clean(&t);
  Call *c = nullptr;
  EXPECT_EQ(buf_parse_special_operator(text("sp a)"), &c), 0);
  EXPECT_EQ(buf_.rpos, 0u);
  EXPECT_EQ(err(), "");
  // Once the first operand is read and the second is not there, the answer is an error with a
  // report, unlike the silent 0 above. The position returns to the start in both cases.
  EXPECT_EQ(buf_parse_special_operator(text("sp a )"), &c), -1);
  EXPECT_EQ(err(), "buf_parse_special_operator: sp: buf_parse_tag = 0\n");
  EXPECT_EQ(buf_.rpos, 0u);
  // Declared special without an arity.
  Tag ident = {};
  ident.type = TAG_IDENT;
  ident.data.ident = {&g_sym_TYX, sym_1("nosize")};
  Tag is_a = sym("is_a"), special = sym("special_operator");
  // Records the operator as special and nothing more, so the arity lookup fails first and the
  // reader then adds its own message.
  ASSERT_TRUE(facts_add_tags(env_->facts, &ident, &is_a, &special));
  EXPECT_EQ(buf_parse_special_operator(text("nosize a"), &c), -1);
  EXPECT_EQ(err(), "env_special_operator_arity: arity not found for special"
            " operator nosize\n"
            "buf_parse_special_operator: nosize: arity not found\n");
}

// A thread without a current environment reads and prints as if
// nothing were defined: no operator, no special operator, and every
// identifier with its module.
TEST_F(ParseCall, WithoutACurrentEnvironmentNothingIsDefined)
{
  def_special("sp", 1);
  Sw n;
  Tag t = read("sp a", &n);
  EXPECT_EQ(n, 4);
  tag_clean(&t);
  Tag id = {};
  id.type = TAG_IDENT;
  id.data.ident = {&g_sym_TYX, sym_1("x")};
  EXPECT_EQ(print(&id), "x");
  // The pointer is kept so that the fixture gets its environment back before TearDown. The checks
  // up to the restore are EXPECTs, since a failed ASSERT would return with the global still null.
  Env *env = g_tyx_env_global;
  g_tyx_env_global = nullptr;
  t = read("1 + 2", &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.type, (TagType) TAG_U8);
  t = read("sp a", &n);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(t.type, (TagType) TAG_IDENT);
  EXPECT_EQ(print(&id), "TYX.x");
  g_tyx_env_global = env;
  EXPECT_EQ(err(), "");
}

// Calls built by hand, without "()" calls, print with the parentheses
// that precedence needs and never for equal precedence.
TEST_F(ParseCall, PrinterAddsParenthesesByPrecedence)
{
  // Builds a two-argument call. The list and the tags given pass to the call, so cleaning the
  // outermost tag releases the whole tree and the local list tag is not cleaned.
  auto op = [](const char *name, Tag a, Tag b) {
    Call *c = call_new();
    c->ident.sym = sym_1(name);
    Tag l = list({a, b});
    c->arguments = l.data.plist;
    Tag t = {};
    t.type = TAG_PCALL;
    t.data.pcall = c;
    return t;
  };
  auto id = [](const char *name) {
    Tag t = {};
    t.type = TAG_IDENT;
    t.data.ident.sym = sym_1(name);
    return t;
  };
  Tag t = op("+", u8(1), op("*", u8(2), u8(3)));
  EXPECT_EQ(print(&t), "1 + 2 * 3");
  tag_clean(&t);
  // The looser "+" sits under "*" with no "()" call between them, so the printer has to supply the
  // brackets itself.
  t = op("*", op("+", u8(1), u8(2)), u8(3));
  EXPECT_EQ(print(&t), "(1 + 2) * 3");
  tag_clean(&t);
  t = op("-", id("a"), op("-", id("b"), id("c")));
  EXPECT_EQ(print(&t), "a - b - c");
  tag_clean(&t);
  t = op("f", u8(1), u8(2));
  EXPECT_EQ(print(&t), "f(1, 2)");
  tag_clean(&t);
  Call *f = call_new();
  f->ident = {sym_1("Mod"), sym_1("f")};
  Tag ft = {};
  ft.type = TAG_PCALL;
  ft.data.pcall = f;
  EXPECT_EQ(print(&ft), "Mod.f()");
  // TYX is left out of the printed name, whereas Mod was written before the dot.
  f->ident.module = &g_sym_TYX;
  EXPECT_EQ(print(&ft), "f()");
  tag_clean(&ft);
  // Access keys must be symbols.
  Call *a = call_new();
  a->ident = {&g_sym_TYX, &g_sym_access};
  Tag args = list({id("x"), u8(1)});
  a->arguments = args.data.plist;
  Tag at = {};
  at.type = TAG_PCALL;
  at.data.pcall = a;
  Pretty p = {};
  EXPECT_EQ(buf_inspect_tag_size(&p, &at), -1);
  EXPECT_EQ(err(), "buf_inspect_call_access: invalid key: 1\n");
  buf_empty(&out_);
  EXPECT_EQ(buf_inspect_tag(&out_, &at), -1);
  // What was written before the bad key stays in the output: a failed print does not take it back.
  EXPECT_EQ(buf_text(&out_), "x");
  EXPECT_EQ(err(), "buf_inspect_call_access: invalid key: 1\n");
  tag_clean(&at);
}

TEST_F(ParseCall, CastsAndInterpolationsPrint)
{
  // The value of a cast does not repeat the cast's type.
  Call *c = call_new();
  ASSERT_TRUE(call_init_call_cast(c, &g_sym_U16));
  // The cast's arguments are the type and then the value, and the value's node already exists, so
  // it is filled in place.
  Tag *value = &c->arguments->next.data.plist->tag;
  value->type = TAG_U16;
  value->data.u16 = 1;
  Tag t = {};
  t.type = TAG_PCALL;
  t.data.pcall = c;
  EXPECT_EQ(print(&t), "(U16) 1");
  // The global must be null once printing ends, or it would carry over into later prints.
  EXPECT_EQ(g_buf_inspect_type, nullptr);
  tag_clean(&t);
  // "str" of text pieces and casts to Str.
  Call *x = call_new();
  ASSERT_TRUE(call_init_call_cast(x, &g_sym_Str));
  Tag *xv = &x->arguments->next.data.plist->tag;
  xv->type = TAG_IDENT;
  xv->data.ident.sym = sym_1("x");
  Tag xt = {};
  xt.type = TAG_PCALL;
  xt.data.pcall = x;
  // An interpolated string is a "str" call with one argument, a list of pieces. Text pieces print
  // escaped, and a cast to Str prints as #{x} without showing the cast.
  Tag pieces = list({str("a \"b\" "), xt});
  Call *si = call_new();
  si->ident.sym = &g_sym_str;
  si->arguments = list({pieces}).data.plist;
  // Only the pointer is replaced: t is still expected to be a TAG_PCALL from its first use.
  t.data.pcall = si;
  EXPECT_EQ(print(&t), "\"a \\\"b\\\" #{x}\"");
  tag_clean(&t);
}

// Printed forms that read back as what was printed: a cast of a
// variable of any type, which "(S) ?" (a variable of type S) would not
// give; a type name in brackets at the end of the input, inside a cell
// or a quote; and an interpolated form holding a string, whose quotes
// are escaped in the literal around it.
TEST_F(ParseCall, PrintedFormsReadBack)
{
  // The count can be shorter than the text: in "cow (S)\"" the closing quote stays unread, so 7 of
  // 8 characters are taken.
  const struct { const char *text; Sw count; const char *printed; } cases[] = {
    {"(S)?", 4, "S.cast(S, ?)"},
    {"(S) ?", 5, "(S) ?"},
    {"(S)", 3, "(S)"},
    {"(U8)", 4, "(U8)"},
    {"(Ptr)", 5, "(Ptr)"},
    {"cow (S)\"", 7, "cow (S)"},
    {"quote (S)\"", 9, "quote (S)"},
    {"\"#{[\\\"c\\\"]}\"", 12, "\"#{[\\\"c\\\"]}\""},
    {"\"a#{[\\\"x\\\\\\\\y\\\", 1]}b\"", 22,
     "\"a#{[\\\"x\\\\\\\\y\\\",\n     1]}b\""},
  };
  for (const auto &c : cases) {
    Sw count;
    Tag tag = read(c.text, &count);
    // Stops the test on a wrong count, since the tag is printed and cleaned next.
    ASSERT_EQ(count, c.count) << c.text;
    std::string printed = print(&tag);
    tag_clean(&tag);
    EXPECT_EQ(printed, c.printed) << c.text;
    // The print must be read in full and print the same again, even where it differs from the
    // source: "(S)?" becomes "S.cast(S, ?)", which then stays as it is.
    EXPECT_EQ(round(printed), printed);
  }
}

} // namespace
