// URL escaping and decoding: the decoding table, escapes of listed
// characters byte by byte, bytes that begin no UTF-8 character, the
// size functions against the texts, and form bodies.
#include "http_fixture.h"

namespace {

class Url : public HttpTest {
protected:
  // The decoded text, checked against url_unescape_size.
  std::string unescape (const std::string &source)
  {
    Str src = str(source), dest;
    if (! url_unescape(&src, &dest))
      return "<failed>";
    std::string r = text(&dest);
    EXPECT_EQ(url_unescape_size(&src), Sw(r.size())) << source;
    EXPECT_EQ(dest.size ? dest.ptr[dest.size] : 0, 0) << source;
    str_clean(&dest);
    return r;
  }

  std::string escape (const std::string &source)
  {
    Str src = str(source), dest;
    if (! url_escape(&src, &dest))
      return "<failed>";
    std::string r = text(&dest);
    EXPECT_EQ(url_escape_size(&src), Sw(r.size())) << source;
    str_clean(&dest);
    return r;
  }

  std::string form (const std::string &source)
  {
    Str src = str(source);
    Tag pairs;
    if (! url_www_form_decode(&src, &pairs))
      return "<failed>";
    std::string r = print(&pairs);
    tag_clean(&pairs);
    return r;
  }
};

struct Case {
  std::string in, out;
};

TEST_F(Url, UnescapeFollowsTheTable)
{
  const Case cases[] = {
    {"a+b%2Fc", "a b/c"},
    {"%41%6a%6A", "Ajj"},
    {"100%", "100"},
    {"100%4", "100"},
    {"%zz", "%zz"},
    {"%4g", "%4g"},
    {"%Ag", "%ag"},
    {"%%41", "%A"},
    {"%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
    {"%FF", "\xFF"},
    {"", ""},
    // A byte that begins no UTF-8 character does not end the text.
    {"/files/a\xFF" "b%20c", "/files/a\xFF" "b c"},
    {"\xC3(x", "\xC3(x"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(unescape(c.in), c.out) << c.in;
  EXPECT_EQ(err(), "");
}

TEST_F(Url, EscapeWritesEachByteOfAListedCharacter)
{
  EXPECT_EQ(escape("a/b c"), "a%2Fb%20c");
  EXPECT_EQ(escape("plain-text_1.0~"), "plain-text_1.0~");
  EXPECT_EQ(escape(""), "");
  ASSERT_TRUE(eval("defmodule URL do def escapes = \"\xC3\xA9\xE2\x82\xAC/\" end"))
    << err();
  EXPECT_EQ(escape("caf\xC3\xA9 5\xE2\x82\xAC/x"), "caf%C3%A9 5%E2%82%AC%2Fx");
  // Bytes that begin no character are escaped, never copied nor cut.
  EXPECT_EQ(escape("a\xFF" "b\xC3"), "a%FFb%C3");
  EXPECT_EQ(err(), "");
}

TEST_F(Url, EscapeNeedsATextOfEscapes)
{
  ASSERT_TRUE(eval("defmodule URL do def escapes = 1 end")) << err();
  Str src = str("a b"), dest;
  EXPECT_EQ(url_escape(&src, &dest), nullptr);
  EXPECT_EQ(url_escape_size(&src), -1);
  EXPECT_EQ(err(), "url_escape: URL.escapes is not a Str\n"
                   "url_escape_size: URL.escapes is not a Str\n");
}

TEST_F(Url, FormDecodeKeepsPairsWithANameAndAValue)
{
  const Case cases[] = {
    {"a=1&b=&=3&c=4", "[{\"a\", \"1\"},\n {\"c\", \"4\"}]"},
    {"a=1&b", "[{\"a\", \"1\"}]"},
    {"", "[]"},
    {"x=a+b%21", "[{\"x\", \"a b!\"}]"},
    {"&&k=v=w", "[{\"&&k\", \"v=w\"}]"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(form(c.in), c.out) << c.in;
  EXPECT_EQ(err(), "");
}

// A form's texts reach pages: one that decodes to bytes which are no
// UTF-8 refuses the form, escaped or raw, in a name or a value.
TEST_F(Url, FormDecodeRefusesWhatIsNoUtf8)
{
  for (const char *in : {"name=%ff%fe", "n%C3=v", "a=1&b=\xff", "%80=1"}) {
    EXPECT_EQ(form(in), "<failed>") << in;
    EXPECT_EQ(err(), "url_www_form_decode: invalid UTF-8\n") << in;
  }
  EXPECT_NE(form("name=%C3%A9"), "<failed>");
  EXPECT_EQ(err(), "");
}

} // namespace
