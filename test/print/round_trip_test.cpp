// Values read from text print as text that reads back as the same
// value: names that would read as something else print quoted, and
// every character prints in a form the reader takes.
#include <string>
#include "started.h"

namespace {

class PrintReadBack : public Started {
protected:
  // The language's operators and special operators are known.
  PrintReadBack () { module_library_ = true; }

  // Reads the whole text; its answer must be the text's size.
  Tag read (const std::string &text)
  {
    Buf buf;
    buf_init_const(&buf, text.size(),
                   reinterpret_cast<const U8 *>(text.data()));
    Tag tag = {};
    Sw r = buf_parse_tag(&buf, &tag);
    EXPECT_EQ(r, static_cast<Sw>(text.size())) << text << "\n" << err();
    buf_clean(&buf);
    return tag;
  }

  std::string print (const Tag *tag)
  {
    Buf buf;
    buf_init_alloc(&buf, 4096);
    Sw r = buf_inspect_tag(&buf, tag);
    EXPECT_GT(r, 0) << err();
    std::string text = buf_text(&buf);
    buf_clean(&buf);
    return text;
  }
};

TEST_F(PrintReadBack, NamesAndCharacters)
{
  const struct {
    const char *text;
    const char *printed;   // NULL: the text itself
  } cases[] = {
    // Characters that are not printable, as their UTF-8 byte escapes.
    {"'\\u+7'", "'\\x07'"},
    {"'\\x07'", nullptr},
    {"'\\u+85'", "'\\xC2\\x85'"},
    {"'\\u+200B'", "'\\xE2\\x80\\x8B'"},
    // Identifiers named as keywords or beginning as other constructs.
    {"_\"if\"", nullptr},
    {"_\"true\"", nullptr},
    {"_\"void\"", nullptr},
    {"_\"do\"", nullptr},
    {"_\"quote\"", nullptr},
    {"_\"cow\"", nullptr},
    {"_\"?a\"", nullptr},
    {"_\"-a\"", nullptr},
    {"_\"%a\"", nullptr},
    {"{_\"false\", _\"end\", if_x}", nullptr},
    // Names that begin with a word the reader takes whole before a
    // quote or ":", which an identifier goes on past.
    {"_\"do'\"", nullptr},
    {"_\"if'1\"", nullptr},
    {"_\"then:\"", nullptr},
    {"_\"end'x\"", nullptr},
    {"_\"else\\\"\"", nullptr},
    {"do_it", nullptr},
    {"_\"a b\"", nullptr},
    // Bytes that begin no UTF-8 character, in symbols and identifiers.
    {":\"a\\xBC\"", nullptr},
    {":\"\\xBC\\xBC\"", nullptr},
    {"_\"a\\xBC\"", nullptr},
    // "," and ";" begin identifiers, which print quoted.
    {",", "_\",\""},
    {"f(a, ;)", "f(a, _\";\")"},
    // A parenthesised type name reads as one before a closing bracket.
    {"[(U8[])]", nullptr},
    // A name the reader would end at the brackets of an array type.
    {":\"U8[]x\"", nullptr},
    {":\"U8[1x\"", nullptr},
    {":\"U8[\"", nullptr},
    // A name that begins with a dot.
    {":\".Y\"", nullptr},
    // A cast of the variable to a type that is no module name, which
    // has no call form to print as.
    {"(S!?)?", nullptr},
    // A special operator called with another count of arguments.
    {"match(x)", nullptr},
    // One whose later argument begins with a prefix operator, which
    // spaced out would read as a subtraction.
    {"match(_\"do\", - 1)", nullptr},
    {"match(x, - 1 + 2)", nullptr},
    {"match - 1 x", nullptr},
    // Calls named cast in shapes the cast reader does not give print
    // as plain calls; a cast keeps a value's own type prefix.
    {"cast(U8, 1)", nullptr},
    {"Foo.cast(1)", nullptr},
    {"Foo.cast(:a, 1)", nullptr},
    {"Ident.cast(Ident, x)", nullptr},
    {"(Ident) 1", "Ident.cast(Ident, 1)"},
    {"(Str) (U16) 1", nullptr},
    {"(U8) (U16) 1", "U8.cast(U8, (U16) 1)"},
    {"(Str) x", nullptr},
    {"(S8) (U8) 1", "S8.cast(S8, 1)"},
    {"(U16) (U8) 1", "U16.cast(U16, 1)"},
    {"(Ptr) (U8) 0", "Ptr.cast(Ptr, 0)"},
    {"U8.cast(U8, a + 1)", nullptr},
    {"(U8) - a", nullptr},
    // Index calls, whether or not an operator names them.
    {"c[0]", nullptr},
    {"m[1][x]", nullptr},
  };
  for (const auto &c : cases) {
    Tag tag = read(c.text);
    std::string printed = print(&tag);
    EXPECT_EQ(printed, c.printed ? c.printed : c.text) << c.text;
    Tag back = read(printed);
    EXPECT_EQ(back.type, tag.type) << c.text;
    EXPECT_EQ(print(&back), printed) << c.text;
    tag_clean(&back);
    tag_clean(&tag);
  }
  EXPECT_EQ(err(), "");
}

// An ASCII digit is one byte: an overlong UTF-8 form is no digit.
TEST_F(PrintReadBack, OverlongDigitIsNoDigit)
{
  Sw (*digits[]) (Buf *, U8 *) = {buf_parse_digit_bin, buf_parse_digit_oct,
                                   buf_parse_digit_dec, buf_parse_digit_hex};
  for (auto digit : digits) {
    Buf buf;
    buf_init_1_const(&buf, "\xC0\xB1");
    U8 d = 9;
    EXPECT_EQ(digit(&buf, &d), 0);
    EXPECT_EQ(buf.rpos, 0u);
    EXPECT_EQ(d, 9);
    buf_clean(&buf);
  }
}

} // namespace
