// String interpolation: the pieces of a literal's text, and how the
// reader and the facts reader take literals with "#{".
#include <string>
#include "capture.h"

namespace {

class StrParseEval : public Captured {};

std::string printed (const Tag *tag)
{
  Str s;
  // A cell that cannot be printed gives "<failed>", which shows up in the failing comparison
  // instead of stopping the test.
  if (! inspect_tag(tag, &s))
    return "<failed>";
  std::string r(s.ptr, s.size);
  str_clean(&s);
  return r;
}

bool eval (const char *text, Tag *dest)
{
  Str s;
  str_init_1(&s, nullptr, text);
  return str_parse_eval(&s, dest);
}

// The call's pieces, each as it prints.
std::string pieces (const Tag *tag)
{
  // The checks here are EXPECT_ because ASSERT_ returns without a value and so needs a function
  // returning void.
  EXPECT_EQ(tag->type, TAG_PCALL);
  const Call *call = tag->data.pcall;
  EXPECT_EQ(call->ident.module, &g_sym_TYX);
  EXPECT_EQ(call->ident.sym, &g_sym_str);
  EXPECT_EQ(list_length(call->arguments), 1);
  EXPECT_EQ(call->arguments->tag.type, TAG_PLIST);
  std::string r;
  for (const List *l = call->arguments->tag.data.plist; l;
       l = list_next(l)) {
    const Tag *piece = &l->tag;
    if (piece->type == TAG_PCALL) {
      const Call *cast = piece->data.pcall;
      EXPECT_EQ(cast->ident.module, &g_sym_Str);
      EXPECT_EQ(cast->ident.sym, &g_sym_cast);
      EXPECT_EQ(list_length(cast->arguments), 2);
      EXPECT_EQ(cast->arguments->tag.type, TAG_PSYM);
      EXPECT_EQ(cast->arguments->tag.data.psym, &g_sym_Str);
      // The cast's first argument is the symbol Str, checked above, so only the second is printed:
      // the cast of x becomes "cast(x)".
      r += "cast(" + printed(&list_next(cast->arguments)->tag) + ")";
    }
    else
      r += printed(piece);
    // The separator depends on whether another piece follows, so the result has no trailing space.
    r += l->next.data.plist ? " " : "";
  }
  return r;
}

TEST_F(StrParseEval, Pieces)
{
  // A string literal inside "#{" is joined as a piece without a cast, and an explicit Str.cast is
  // not wrapped in a second one. A '#' not followed by '{' stays text, at the end too. In the last
  // case the comment stops at the newline, so the brace after it still closes the interpolation.
  struct { const char *text, *want; } cases[] = {
    {"a#{x}b", "\"a\" cast(x) \"b\""},
    {"#{x}", "cast(x)"},
    {"a#{\"b\"}c", "\"a\" \"b\" \"c\""},
    {"#{Str.cast(Str, x)}", "cast(x)"},
    {"#{f(g(1), [2])} #x#", "cast(f(g(1), [2])) \" #x#\""},
    {"#{a}#{b} # c", "cast(a) cast(b) \" # c\""},
    {"#{x}a#", "cast(x) \"a#\""},
    {"é#{x  # comment\n}", "\"é\" cast(x)"},
  };
  for (auto &c : cases) {
    Tag t = {};
    ASSERT_TRUE(eval(c.text, &t)) << c.text;
    EXPECT_EQ(pieces(&t), c.want) << c.text;
    tag_clean(&t);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(StrParseEval, PlainTextStaysAStr)
{
  for (const char *text : {"abc", "", "# {x}", "a#"}) {
    Tag t = {};
    ASSERT_TRUE(eval(text, &t)) << text;
    ASSERT_EQ(t.type, TAG_STR) << text;
    // The pointer of an empty Str may be null, which std::string must not be given.
    EXPECT_EQ(std::string(t.data.str.ptr ? t.data.str.ptr : "",
                          t.data.str.size), text);
    tag_clean(&t);
  }
}

TEST_F(StrParseEval, MalformedLeavesDestUntouched)
{
  for (const char *text : {"a#{x", "a#{}", "#{a b}", "#{x"}) {
    Tag t = {};
    // A U8 7 placed beforehand shows whether a failed parse wrote to the destination.
    t.type = TAG_U8;
    t.data.u8 = 7;
    EXPECT_FALSE(eval(text, &t)) << text;
    EXPECT_EQ(t.type, TAG_U8);
    EXPECT_EQ(t.data.u8, 7);
  }
  err();
}

TEST_F(StrParseEval, ReadersOfLiterals)
{
  Buf buf;
  Tag t = {};
  // The reader: a call, printed back as the literal.
  buf_init_1_const(&buf, "\"a#{x}b\" rest");
  // Eight bytes are consumed: two quotes and the six characters a#{x}b. The text after the closing
  // quote stays unread.
  ASSERT_EQ(buf_parse_tag(&buf, &t), 8);
  EXPECT_EQ(printed(&t), "\"a#{x}b\"");
  tag_clean(&t);
  buf_clean(&buf);
  // A malformed interpolation is a parse error and consumes nothing.
  buf_init_1_const(&buf, "\"a#{x\"");
  // Void again, so that the check below can tell that the failed parse stored nothing.
  t = Tag{};
  EXPECT_EQ(buf_parse_str_eval(&buf, &t), -2);
  EXPECT_EQ(buf.rpos, 0u);
  EXPECT_EQ(t.type, TAG_VOID);
  buf_clean(&buf);
  err();
  // The facts reader keeps the text as written.
  buf_init_1_const(&buf, "\"a#{x}b\"");
  ASSERT_EQ(buf_parse_static_tag(&buf, &t), 8);
  ASSERT_EQ(t.type, TAG_STR);
  EXPECT_EQ(std::string(t.data.str.ptr, t.data.str.size), "a#{x}b");
  tag_clean(&t);
  buf_clean(&buf);
}

} // namespace
