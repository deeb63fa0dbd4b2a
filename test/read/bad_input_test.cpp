// The reader on input it must refuse without harm: text nested deeper
// than the stack allows, and text that arrives a few bytes at a time
// through a small block that refills and compacts under the readers.
#include <pthread.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>
#include "op_table_fixture.h"

namespace {

class BadInput : public OpsEnv {
protected:
  void SetUp () override
  {
    OpsEnv::SetUp();
    standard_ops();
  }
  void expect_read_alike (const std::string &text, bool messages);
  static std::string repeat (const std::string &s, Uw n)
  {
    std::string r;
    for (Uw i = 0; i < n; i++)
      r += s;
    return r;
  }
  static std::string print (const Tag *tag)
  {
    Buf out;
    buf_init_alloc(&out, 4096);
    buf_inspect_tag(&out, tag);
    std::string text = buf_text(&out);
    buf_clean(&out);
    return text;
  }
  // Reads the text from memory: the answer, the value released.
  static Sw read (const std::string &text)
  {
    Buf buf;
    buf_init_const(&buf, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    Tag tag = {};
    Sw r = buf_parse_tag(&buf, &tag);
    if (r > 0)
      tag_clean(&tag);
    return r;
  }
};

// Each construct that nests, ten thousand deep: refused with one report
// of the depth, not a crash; the readers of the levels that give up
// report as they do for any failure, without their excerpts.
const struct { const char *what, *open, *close; } g_nests[] = {
  {"list", "[", "]"},
  {"map", "%{a: ", "}"},
  {"tuple", "{1, ", "}"},
  {"parentheses", "(", ")"},
  {"operands", "(1 + ", ")"},
  {"right grouping", "a = ", ""},
  {"prefix", "- ", ""},
  {"block", "do\n", "\nend"},
  {"call", "f(", ")"},
  {"cast", "(U8) ", ""},
  {"quote", "quote ", ""},
  {"fn", "fn (x) { if x then ", " else x end }"},
  {"array", "", ""},
};

std::string nest (const char *what, const char *open, const char *close,
                  Uw depth)
{
  std::string o = open, c = close, r;
  if (std::string(what) == "array")
    o = "{", c = "}", r = "(U8[]) ";
  for (Uw i = 0; i < depth; i++)
    r += o;
  r += "1";
  for (Uw i = 0; i < depth; i++)
    r += c;
  return r;
}

// The report of a refused level: the depth, or in a build whose frames
// are larger (sanitizers) the stack left, whichever comes first.
bool refused (const std::string &e)
{
  return e.find(": depth > 5000\n") != std::string::npos ||
    e.find(": stack exhausted\n") != std::string::npos;
}

TEST_F(BadInput, NestingDeeperThanTheLimitIsRefused)
{
  for (const auto &n : g_nests) {
    Sw r = read(nest(n.what, n.open, n.close, 10000));
    std::string e = err();
    EXPECT_LE(r, 0) << n.what;
    EXPECT_TRUE(refused(e)) << n.what;
    EXPECT_EQ(e.find("---HERE---"), std::string::npos) << n.what;
  }
}

// On a thread whose stack holds far fewer levels than the limit, the
// reader stops before the stack runs out.
TEST_F(BadInput, NestingIsRefusedBeforeASmallStackRunsOut)
{
  struct Run {
    Env *env;
    std::string text;
    Sw answer;
  } run = {env_, nest("list", "[", "]", 2000), 1};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, [] (void *p) -> void * {
      Run *r = static_cast<Run *>(p);
      env_global_set(r->env);
      r->answer = read(r->text);
      return nullptr;
    }, &run), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(run.answer, -1);
  EXPECT_EQ(err().substr(0, 31), "buf_parse_tag: stack exhausted\n");
}

// The daemon reads at securelevel 2: the same refusal there, in a
// child, since the level is never lowered.
TEST_F(BadInput, NestingIsRefusedAtSecurelevel2)
{
  EXPECT_EXIT({
      securelevel(2);
      bool ok = true;
      for (const auto &n : g_nests)
        if (std::string(n.what) != "fn") {
          ok = ok && read(nest(n.what, n.open, n.close, 10000)) <= 0 &&
            refused(err());
        }
      exit(ok ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// Up to the limit a form reads: the levels a list takes (two each).
TEST_F(BadInput, NestingUpToTheLimitReads)
{
  std::string text = nest("list", "[", "]", 2499);
  EXPECT_EQ(read(text), static_cast<Sw>(text.size()));
  EXPECT_EQ(err(), "");
  EXPECT_LT(read(nest("list", "[", "]", 2501)), 0);
  EXPECT_EQ(err().substr(0, 28), "buf_parse_tag: depth > 5000\n");
}

// A source handing over a few bytes at each refill.
struct Dribble {
  std::string text;
  Uw pos;
  Uw step;
};

Sw dribble_refill (Buf *buf)
{
  Dribble *d = static_cast<Dribble *>(buf->user_ptr);
  Uw n = d->text.size() - d->pos;
  if (n > d->step)
    n = d->step;
  if (n > buf->size - buf->wpos)
    n = buf->size - buf->wpos;
  memcpy(buf->ptr + buf->wpos, d->text.data() + d->pos, n);
  buf->wpos += n;
  d->pos += n;
  return static_cast<Sw>(n);
}

// Reads a text once from memory and once through a block refilled a
// byte at a time: both give the same answer, line and form; with
// `messages`, the same messages, and without it the same type.
void BadInput::expect_read_alike (const std::string &text, bool messages)
{
  Buf mem;
  buf_init_const(&mem, text.size(),
                 reinterpret_cast<const U8 *>(text.data()));
  mem.line = 1;
  Tag want = {};
  Sw rw = buf_parse_tag(&mem, &want);
  std::string want_err = messages ? err() : "";
  Dribble d = {text, 0, 1};
  Buf buf;
  ASSERT_TRUE(buf_init_alloc(&buf, text.size() + 4));
  buf.refill = dribble_refill;
  buf.user_ptr = &d;
  buf.line = 1;
  Tag got = {};
  Sw rg = buf_parse_tag(&buf, &got);
  if (messages)
    EXPECT_EQ(err(), want_err) << text;
  EXPECT_EQ(rg, rw) << text;
  EXPECT_EQ(buf.line, mem.line) << text;
  if (rg > 0 && rw > 0) {
    EXPECT_EQ(print(&got), print(&want)) << text;
    if (! messages)
      EXPECT_EQ(got.type, want.type) << text;
  }
  if (rg > 0)
    tag_clean(&got);
  if (rw > 0)
    tag_clean(&want);
  buf_clean(&buf);
  buf_clean(&mem);
}

// Forms read one after another through a block little longer than the
// longest of them, filled a few bytes at a time, so that refills
// compact the block in the middle of every kind of reader (a module
// name at the end of the block among them): each form reads as it
// does from memory.
TEST_F(BadInput, FormsReadThroughASmallRefillingBlock)
{
  const char *forms[] = {
    "Foo.Bar.Baz", "Mod.name", "Mod.name[1]", "a.b.c", "abc", "-12",
    "123456789012345678901234567890", "1.5e3", "0x1F", "(U8) 3",
    "\"a string\\n with \\u+41 escapes\"", "'x'", ":sym", ":\"quoted\"",
    "[1, 2 | [3]]", "[a: 1, \"b c\": 2]", "%{a: 1, \"b\" => 2}",
    "{1, 2}", "{ 1 }", "1 + 2 * 3", "a = b = c", "- 4", "f(1, g(2))",
    "(U8[]) {{1, 2}, {3, 4}}", "# comment\n 7", "true", "void",
    "fn (x) { x }", "if a then b else c end", "TYX.Op",
  };
  std::string text;
  Uw longest = 0;
  for (const char *f : forms) {
    text += f;
    text += "\n";
    longest = std::max(longest, strlen(f));
  }
  for (Uw step : {1u, 2u, 3u, 7u}) {
    Dribble d = {text, 0, step};
    Buf buf;
    ASSERT_TRUE(buf_init_alloc(&buf, longest + 4));
    buf.refill = dribble_refill;
    buf.user_ptr = &d;
    for (const char *f : forms) {
      while (buf_ignore_spaces(&buf) > 0) {}
      Tag got = {};
      Sw r = buf_parse_tag(&buf, &got);
      ASSERT_EQ(r, static_cast<Sw>(strlen(f))) << f << " step " << step;
      Buf mem;
      buf_init_1_const(&mem, f);
      Tag want = {};
      ASSERT_EQ(buf_parse_tag(&mem, &want), r) << f;
      EXPECT_EQ(print(&got), print(&want)) << f << " step " << step;
      tag_clean(&got);
      tag_clean(&want);
    }
    buf_clean(&buf);
  }
  EXPECT_EQ(err(), "");
}

// A literal in memory is read directly when nothing but it can be
// there; through a block refilled a byte at a time it is read the
// general way. Both give the same value, count and line, whatever
// follows the literal (an operator, a comment, a member, a key's
// colon) and however the literal is spaced.
TEST_F(BadInput, LiteralsReadDirectlyAsTheGeneralReaderDoes)
{
  const char *literals[] = {
    "7", "-7", "-7.5", "12.25", "0.1", "1.", "123456789012345.5",
    "1234567890123456.5", "98765432109876543210987654321", "1e3",
    "\"item 1\"", "\"\"", "\"a #{1} b\"", "\"a # b\"", ":red", ":Foo",
    ":a.b", ":\"x y\"", "[]", "[1, -2, [3, 4]]", "[ 1 ,\n 2 ]",
    "[1: 2]", "[\"a\": 1]", "[\"a\", :b]", "[1 | 2]", "{1, 2}", "{1}",
    "{ 1,\n 2 }", "%{}", "%{b: 1, a: [2], b: 3}", "%{a:1}",
    "%{\"k\" => 1}", "%{a: {1, \"x\"}, c: %{d: -1}}",
    // Integers about the fixed widths and the steps of big integers.
    "0", "-0", "007", "12345678", "-123456789", "12345678901234567",
    "999999999999999999", "1000000000000000000", "9223372036854775807",
    "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
    "18446744073709551615", "18446744073709551616",
    "000000000000000000000000000012", "123456789012345678123456789012345678",
    "-1234567890123456781234567890123456789",
    "1000000000000000000000000000000000000000000000000000000000000001",
    "1234567.12345678", "12345678.12345678", "0x1F", "1_000",
    // Symbols, and map keys that share their first bytes.
    ":a[1]", ":x_y?", "[:a, :b]", "%{ab: 1, aa: 2, a: 3, b: 4, abc: 5}",
    // Brackets of every kind in one another, and texts that turn out
    // to be no literal deep inside, after nodes and cells were made.
    "[{1, [2, %{a: {3, :b}}]}, [[], [[]]], %{}]",
    "%{a: [{\"x\", [-1, 2.5]}], b: {%{c: []}, [:d]}}", "[1, [2, 3 * 4]]",
    "{[1, 2], {3, x}}", "%{a: [1, %{b: 2 + 3}]}", "[[1], [2 |3]]",
    "1234567890123456789", "-123456789012345678", "12345678901234.25",
  };
  const char *after[] = {"", "\n", " ", ", x", "]", " # note", " + 1",
                         "+1", ".x", "[0]", ": 1", " \n+ 1"};
  std::vector<std::string> all(std::begin(literals), std::end(literals));
  // Long integers: on the stack's limbs, and past them.
  all.push_back("-9" + std::string(400, '0') + "1");
  all.push_back(std::string(600, '7'));
  // Tuples and maps with more cells than the direct reader keeps at
  // hand, maps of more keys than it sorts itself, and brackets nested
  // about as deep as it goes, and deeper.
  std::string tuple = "{0", map = "%{k0: 0", nested;
  for (int n = 1; n < 70; n++) {
    tuple += ", " + std::to_string(70 - n);
    map += ", k" + std::to_string((n * 37) % 70) + ": [" +
      std::to_string(n) + "]";
  }
  all.push_back(tuple + "}");
  all.push_back(map + "}");
  all.push_back("%{z: 1, y: 2, x: 3, w: 4, v: 5, u: 6, t: 7, s: 8, r: 9, "
                "q: 10, p: 11, o: 12, n: 13, m: 14, l: 15, k: 16, j: 17}");
  for (int depth : {31, 32, 33, 40}) {
    nested.clear();
    for (int n = 0; n < depth; n++)
      nested += n % 3 == 0 ? "[" : n % 3 == 1 ? "{0, " : "%{a: ";
    nested += "1";
    for (int n = depth - 1; n >= 0; n--)
      nested += n % 3 == 0 ? "]" : "}";
    all.push_back(nested);
  }
  for (const std::string &literal : all)
    for (const char *rest : after)
      expect_read_alike(literal + rest, false);
  err();
}

// Symbols read directly are the records the interning table gives at
// that time: a newer record made for a text is the one read after it,
// and "-" and digits read as the general reader reads them once a
// symbol is so named.
TEST_F(BadInput, LiteralsReadDirectlyFollowTheSymbolsInterned)
{
  auto read = [] (const std::string &text, bool dribbled, Tag *dest) {
    Dribble d = {text, 0, 1};
    Buf buf;
    if (dribbled) {
      buf_init_alloc(&buf, text.size() + 4);
      buf.refill = dribble_refill;
      buf.user_ptr = &d;
    }
    else
      buf_init_const(&buf, text.size(),
                     reinterpret_cast<const U8 *>(text.data()));
    Sw r = buf_parse_tag(&buf, dest);
    buf_clean(&buf);
    return r;
  };
  const std::string text = "%{direct_key_1: [:direct_sym_1, -51]}";
  Tag first = {};
  ASSERT_EQ(read(text, false, &first), static_cast<Sw>(text.size()));
  ASSERT_EQ(first.type, TAG_MAP);
  Str key, sym;
  str_init_1(&key, nullptr, "direct_key_1");
  str_init_1(&sym, nullptr, "direct_sym_1");
  const Sym *newer_key = sym_new(&key);
  const Sym *newer_sym = sym_new(&sym);
  ASSERT_NE(newer_key, first.data.map.key[0].data.psym);
  ASSERT_NE(newer_sym, first.data.map.value[0].data.plist->tag.data.psym);
  Tag again = {};
  ASSERT_EQ(read(text, false, &again), static_cast<Sw>(text.size()));
  EXPECT_EQ(again.data.map.key[0].data.psym, newer_key);
  EXPECT_EQ(again.data.map.value[0].data.plist->tag.data.psym, newer_sym);
  tag_clean(&first);
  tag_clean(&again);
  ASSERT_NE(sym_1("-51"), nullptr);
  for (const char *named : {"-51", "[1, -51]", "{-51, 2}", "%{a: -51}",
                            "-510", "[-5]"}) {
    Tag direct = {}, general = {};
    Sw rd = read(named, false, &direct);
    Sw rg = read(named, true, &general);
    EXPECT_EQ(rd, rg) << named;
    if (rd > 0 && rg > 0)
      EXPECT_EQ(print(&direct), print(&general)) << named;
    if (rd > 0)
      tag_clean(&direct);
    if (rg > 0)
      tag_clean(&general);
  }
  err();
}

// Names, type names and the text of natives are read from the block
// itself when they end inside it; through a block refilled a byte at a
// time they are read the general way. Both give the same form, count,
// line and messages, at the length limits too.
TEST_F(BadInput, NamesReadInTheBlockAsTheGeneralReaderDoes)
{
  std::vector<std::string> texts = {
    "abc", "abc ", "abc(1)", "_x + 1", "_\"a b\"", "a_b?", "x.y",
    "Mod.name", "f(x, y)", "cfn Tag \"tag_add\" (Tag, Tag, Result)",
    "cfn Bool \"a\\tb\" (Tag)", "cfn Sw \"\" ()",
    "cfn U8 \"x\ny\" (Tag)", "cfn Tag \"caf\xC3\xA9\" (Tag)",
    "(U8) 2", "(Tag) ?", "(U8[2]) {1, 2}", "(Foo.Bar) ?", "(U8 ) 3",
    ":Ab", "[A: 1]", "x = cfn Tag \"f\" (Foo.Bar*)", "(S8) -1",
    "(U16) 300", "(Integer) 7", "(F64) 1.5", "(Ident) x", "(Sym) :a",
    "(U8)3", "(u8) 3", "(U8) cow 3", "cow 3", "cow", "co", "cowl + 1",
    "cfn_x(1)", "a[1]", "a.b", "a. b", "a .b", "a[1].c", "Foo.bar[1]",
    "Foo.bar.baz", "Foo.Bar.baz + 1", "TYX.Op", "Foo", "Foo, 1",
    "Foo._\"x\"", "Foo.1", "(Ident) x[1]", "(Ident) x.y", "(Iden) x",
    "(I", "- a.b", "! a[2]", "x[", "x.", "match x do\n  1 -> 2\nend",
    "matches(1)",
  };
  for (Uw n : {1024u, 1025u}) {
    std::string name(n, 'b');
    texts.push_back(name + "[1]");
    texts.push_back(name + ".c");
    texts.push_back("Foo." + name + ".c");
  }
  // Type names about the longest a cast or a variable's type takes.
  for (Uw n : {62u, 63u, 64u}) {
    std::string name = "T" + std::string(n, 'a');
    texts.push_back("(" + name + ") ?");
    texts.push_back("(" + name + ") 1");
  }
  for (Uw n : {1023u, 1024u, 1025u}) {
    std::string name(n, 'a');
    texts.push_back(name + " ");
    texts.push_back(name + "(1)");
    texts.push_back("(U" + name + ") ?");
    texts.push_back("cfn Tag \"" + name + "\" (Tag)");
  }
  for (const std::string &text : texts)
    expect_read_alike(text, true);
}

// A cast in brackets is tried by the readers of a variable and of a
// copy-on-write cell before the cast's own, and each leaves the column
// where it stopped: a form read past them leaves the column as reading
// through them does.
TEST_F(BadInput, ACastLeavesTheColumnOfTheReadersBeforeIt)
{
  const struct { const char *text; Sw answer; Sw line; Sw column; }
  cases[] = {
    {"(U8) 2", 6, 1, 16}, {"(U8)  \n 2", 9, 2, 2}, {"(U8)\n  3", 8, 2, 3},
    {"(S16)   -7, 1", 10, 1, 26}, {"(U8)2", 5, 1, 13}, {"(Tag) ?", 7, 1, 7},
    {"(U8) cow 3", 10, 1, 15},
  };
  for (const auto &c : cases) {
    Buf buf;
    buf_init_1_const(&buf, c.text);
    buf.line = 1;
    buf.pretty.column = 0;
    Tag tag = {};
    EXPECT_EQ(buf_parse_tag(&buf, &tag), c.answer) << c.text;
    EXPECT_EQ(buf.line, c.line) << c.text;
    EXPECT_EQ(buf.pretty.column, c.column) << c.text;
    if (c.answer > 0)
      tag_clean(&tag);
    buf_clean(&buf);
  }
  EXPECT_EQ(err(), "");
}

// Reads forms one after another, as the loader does, until a reader
// answers 0 or less: the forms printed, then that last answer.
std::string forms_of (Buf *buf)
{
  std::string seen;
  for (;;) {
    while (buf->rpos < buf->wpos && buf_ignore_spaces(buf) > 0) {}
    Tag tag = {};
    Sw r = buf_parse_tag(buf, &tag);
    if (r <= 0)
      return seen + "answer " + std::to_string(r);
    Buf out;
    buf_init_alloc(&out, 4096);
    buf_inspect_tag(&out, &tag);
    seen += buf_text(&out) + "\n";
    buf_clean(&out);
    tag_clean(&tag);
  }
}

// At the end of its source a refilled Buf answers what is unread, as a
// Buf over memory does at its end: text cut off there reads the same
// whichever way it came in (an unterminated string is no form in both).
TEST_F(BadInput, TheEndOfARefilledSourceAnswersAsMemoryDoes)
{
  const std::string texts[] = {
    std::string("!\0\"", 3), "\"open", "a \"b", "x = [1, 2", "1 +", "f(",
  };
  for (const std::string &text : texts) {
    Buf mem;
    buf_init_const(&mem, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    std::string want = forms_of(&mem);
    buf_clean(&mem);
    for (Uw step : {1u, 2u, 3u}) {
      Dribble d = {text, 0, step};
      Buf buf;
      ASSERT_TRUE(buf_init_alloc(&buf, 16));
      buf.refill = dribble_refill;
      buf.user_ptr = &d;
      EXPECT_EQ(forms_of(&buf), want) << text << " step " << step;
      buf_clean(&buf);
    }
  }
  err();
}

} // namespace
