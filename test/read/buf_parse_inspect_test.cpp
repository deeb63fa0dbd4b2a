// Text read by buf_parse_tag prints back through buf_inspect_tag.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "capture.h"

namespace {

// Parsing and printing each use a fresh buffer of their own, so a tag must stand on its own once
// the text it was read from is gone. The tests clean the tags that need it; the helpers clean just
// their buffers.
class RoundTrip : public Captured {
protected:
  // Parses the whole text; the answer and the type code.
  Sw parse (const std::string &text, Tag *tag)
  {
    Buf buf;
    buf_init_alloc(&buf, text.size() + 1);
    buf_write_1(&buf, text.c_str());
    Sw r = buf_parse_tag(&buf, tag);
    // The read position has to be taken before buf_clean. It is kept apart from the answer because
    // a refusal must also leave the position at 0, which the answer cannot show.
    consumed_ = buf.rpos;
    buf_clean(&buf);
    return r;
  }

  // Prints the tag and checks two sizes on the way: the size twin, started from a zeroed Pretty,
  // must give the same number as the printer, and that number must be the length of the text
  // written.
  std::string print (const Tag *tag)
  {
    Buf buf;
    buf_init_alloc(&buf, 4096);
    Sw r = buf_inspect_tag(&buf, tag);
    std::string text = buf_text(&buf);
    Pretty pretty = {};
    EXPECT_EQ(buf_inspect_tag_size(&pretty, tag), r) << text;
    EXPECT_EQ(static_cast<Uw>(r), text.size()) << text;
    buf_clean(&buf);
    return text;
  }

  // Read position after the latest parse; the next call to parse overwrites it.
  Uw consumed_ = 0;
};

struct Case {
  const char *text;
  TagType type;
  const char *printed;   // NULL: the text itself
};

// An integer without a cast takes the smallest type that holds it, unsigned when it is not
// negative: 255 is a U8, 256 a U16, -129 an S16. A cast wraps to the width of its type, so (U8)
// 300 gives 300 - 256 = 44. The printer writes the cast where the bare number would read as
// another type: (U16) 5 keeps it since 5 alone is a U8, while (S16) 32768 prints as plain -32768.
TEST_F(RoundTrip, Literals)
{
  const Case cases[] = {
    {"0", TAG_U8, nullptr},
    {"-0", TAG_U8, "0"},
    {"255", TAG_U8, nullptr},
    {"256", TAG_U16, nullptr},
    {"65536", TAG_U32, nullptr},
    {"4294967296", TAG_U64, nullptr},
    {"18446744073709551616", TAG_INTEGER, nullptr},
    {"-1", TAG_S8, nullptr},
    {"-128", TAG_S8, nullptr},
    {"-129", TAG_S16, nullptr},
    {"-9223372036854775808", TAG_S64, nullptr},
    {"-9223372036854775809", TAG_INTEGER, nullptr},
    {"(U16) 5", TAG_U16, nullptr},
    {"(U16)5", TAG_U16, "(U16) 5"},
    {"(U8) 300", TAG_U8, "44"},
    {"(U8) 255", TAG_U8, "255"},
    {"(U8) 256", TAG_U8, "0"},
    {"(U8) 007", TAG_U8, "7"},
    {"(U8) 2_0", TAG_U8, "20"},
    {"(U8) 0x1f", TAG_U8, "31"},
    {"(S8) 127", TAG_S8, nullptr},
    {"(S8) 128", TAG_S8, "-128"},
    {"(S16) 32768", TAG_S16, "-32768"},
    {"(S32) 2147483647", TAG_S32, nullptr},
    {"(U32) 4294967296", TAG_U32, "(U32) 0"},
    {"(U64) 999999999999999999", TAG_U64, "999999999999999999"},
    {"(U64) 18446744073709551615", TAG_U64, "18446744073709551615"},
    {"(S64) 9223372036854775807", TAG_S64, nullptr},
    {"(U8) -1", TAG_U8, "255"},
    {"(S8) 5", TAG_S8, nullptr},
    {"(S64) -1", TAG_S64, nullptr},
    {"(Sw) 5", TAG_SW, nullptr},
    {"(Uw) 0", TAG_UW, nullptr},
    {"(Integer) 7", TAG_INTEGER, nullptr},
    {"(Integer) 18446744073709551615", TAG_INTEGER, nullptr},
    {"0x1F", TAG_U8, "31"},
    {"0X1f", TAG_U8, "31"},
    {"0x1_f", TAG_U8, "31"},
    {"0b101", TAG_U8, "5"},
    {"0o17", TAG_U8, "15"},
    {"-0x10", TAG_S8, "-16"},
    {"1_000_000", TAG_U32, "1000000"},
    {"3/4", TAG_RATIO, nullptr},
    {"-3/4", TAG_RATIO, nullptr},
    {"2/4", TAG_RATIO, nullptr},
    {"0x10/3", TAG_RATIO, "16/3"},
    {"3.0", TAG_F64, "(F64) 3.0"},
    {"1.", TAG_F64, "(F64) 1.0"},
    {"1.e3", TAG_F64, "(F64) 1.0e+3"},
    {"(F64) -2.5e-1", TAG_F64, nullptr},
    {"123.456", TAG_F64, "(F64) 1.23456e+2"},
    {"(F32) 1.5", TAG_F32, nullptr},
    {"(F32) 1.5f", TAG_F32, "(F32) 1.5"},
    {"(F32) 1.0e+2", TAG_F32, nullptr},
    {"(F32) 0.5", TAG_F32, "(F32) 5.0e-1"},
    {"\"\"", TAG_STR, nullptr},
    {"\"abc\"", TAG_STR, nullptr},
    {"\"h\xC3\xA9llo\"", TAG_STR, nullptr},
    {"\"a\\tb\"", TAG_STR, nullptr},
    {"\"a\\\"b\"", TAG_STR, nullptr},
    {"\"\\0\\n\\v\\r\\\\\"", TAG_STR, nullptr},
    {"\"\\xff\"", TAG_STR, "\"\\xFF\""},
    {"\"\\q\\s\"", TAG_STR, "\"q \""},
    {"\"\\u+E9\"", TAG_STR, "\"\xC3\xA9\""},
    {"\"\\u+1F600\"", TAG_STR, "\"\xF0\x9F\x98\x80\""},
    {"\"\\uz\"", TAG_STR, "\"uz\""},
    {"\"\\u+200B\"", TAG_STR, "\"\\xE2\\x80\\x8B\""},
    {"\"\"\"a \"b\" \"\"c\"\"\"", TAG_STR, "\"a \\\"b\\\" \\\"\\\"c\""},
    {"\"\"\"\"\"\"", TAG_STR, "\"\""},
    {"\"\"\"\n\nx\n\"\"\"", TAG_STR, "\"\\nx\""},
    {"'a'", TAG_CHARACTER, nullptr},
    {"'\\n'", TAG_CHARACTER, nullptr},
    {"'''", TAG_CHARACTER, nullptr},
    {"'\\\"'", TAG_CHARACTER, nullptr},
    {"'\\\\'", TAG_CHARACTER, nullptr},
    {"'\\0'", TAG_CHARACTER, nullptr},
    {"' '", TAG_CHARACTER, nullptr},
    {":a", TAG_PSYM, nullptr},
    {":\"a b\"", TAG_PSYM, nullptr},
    {":\"a\\tb\"", TAG_PSYM, nullptr},
    {":\"\"", TAG_PSYM, nullptr},
    {"U8", TAG_PSYM, nullptr},
    {"HTTP.Request", TAG_PSYM, nullptr},
    {"U8[]", TAG_PSYM, nullptr},
    {"true", TAG_BOOL, nullptr},
    {"false", TAG_BOOL, nullptr},
    {"void", TAG_VOID, nullptr},
  };
  for (const Case &c : cases) {
    Tag tag = {};
    tag.type = TAG_TUPLE;   // untouched on failure, so visible
    Sw r = parse(c.text, &tag);
    EXPECT_EQ(r, static_cast<Sw>(strlen(c.text))) << c.text;
    EXPECT_EQ(tag.type, c.type) << c.text;
    // A refused text leaves the tuple type in the tag with no tuple behind it, so such a tag is
    // neither printed nor cleaned.
    if (r > 0) {
      EXPECT_EQ(print(&tag), c.printed ? c.printed : c.text) << c.text;
      tag_clean(&tag);
    }
  }
  EXPECT_EQ(err(), "");
}

// Texts that read less than they show, or nothing.
TEST_F(RoundTrip, PartialsAndRefusals)
{
  // The answer is the number of bytes read, 0 when no form starts here, and -1 for empty input. A
  // number stops where its syntax stops: 1.5f without an F32 cast reads 3 bytes and leaves the f,
  // and 1/0 is no ratio, so just the 1 is read. One underscore after a digit is taken, a second is
  // not, hence 2 bytes for 1__2.
  const struct { const char *text; Sw answer; TagType type; } cases[] = {
    {"", -1, TAG_TUPLE},
    {" 1", 0, TAG_TUPLE},
    {")", 0, TAG_TUPLE},
    {"1.5f", 3, TAG_F64},
    {"1.0E5", 3, TAG_F64},
    {"1.0e", 4, TAG_F64},
    {"1.0e+", 5, TAG_F64},
    {"1/0", 1, TAG_U8},
    {"1/-2", 1, TAG_U8},
    {"1 / 2", 1, TAG_U8},
    {"1_", 2, TAG_U8},
    {"1__2", 2, TAG_U8},
    {"0x1_", 4, TAG_U8},
    {"0x", 0, TAG_TUPLE},
    {"0b2", 0, TAG_TUPLE},
    {":a.b", 2, TAG_PSYM},
    {"Foo.bar", 7, TAG_IDENT},
    {"U8[1]", 2, TAG_PSYM},
    // The byte escapes the printer writes for a character that is not
    // printable; a byte that begins no character is none.
    {"'\\x41'", 6, TAG_CHARACTER},
    {"'\\xC2\\x85'", 10, TAG_CHARACTER},
    {"'\\xC2'", 0, TAG_TUPLE},
    {"'\\x80'", 0, TAG_TUPLE},
    {"'\"'", 0, TAG_TUPLE},
    {"\"abc", 0, TAG_TUPLE},
    {"trueish", 7, TAG_IDENT},
    {"true:", 5, TAG_IDENT},
    {"voids", 5, TAG_IDENT},
    {"true)", 4, TAG_BOOL},
    {"(List) 1", 8, TAG_PCALL},
    {"(F64) 1", 7, TAG_PCALL},
  };
  for (const auto &c : cases) {
    Tag tag = {};
    tag.type = TAG_TUPLE;
    Sw r = parse(c.text, &tag);
    EXPECT_EQ(r, c.answer) << c.text;
    // An answer of 0 or -1 must leave the buffer where it was, so that another reader can try the
    // same bytes.
    EXPECT_EQ(consumed_, static_cast<Uw>(r > 0 ? r : 0)) << c.text;
    EXPECT_EQ(tag.type, c.type) << c.text;
    if (r > 0)
      tag_clean(&tag);
  }
  EXPECT_EQ(err(), "");
}

// A comment at the start is skipped when white space follows its line: in the second text 7 bytes
// of comment and newline, 1 space and 2 digits make 10. With the digits directly after the newline
// the answer is 0. White space and a comment after the number count as read too.
TEST_F(RoundTrip, Comments)
{
  Tag tag = {};
  EXPECT_EQ(parse("# abcd\n42", &tag), 0);
  EXPECT_EQ(consumed_, 0u);
  EXPECT_EQ(parse("# abcd\n 42", &tag), 10);
  EXPECT_EQ(tag.type, TAG_U8);
  EXPECT_EQ(tag.data.u8, 42);
  EXPECT_EQ(parse("42 # abcd\n", &tag), 10);
  EXPECT_EQ(parse("# a\n\n  # b\n\n 7", &tag), 14);
  EXPECT_EQ(tag.data.u8, 7);
  // A comment with no form after it answers like empty input and is not consumed.
  EXPECT_EQ(parse("# end", &tag), -1);
  EXPECT_EQ(consumed_, 0u);
  Buf buf;
  buf_init_1_const(&buf, "# end");
  // The comment reader itself accepts the end of the input in place of a newline, unlike the form
  // reader above, which then still lacks a form.
  EXPECT_EQ(buf_parse_comments(&buf), 5);
  buf_init_1_const(&buf, "x");
  EXPECT_EQ(buf_parse_comment(&buf), 0);
  // Lines and columns counted by character, a multi-byte one included.
  buf_init_1_const(&buf, "# h\xC3\xA9llo\n  # x\n# ab");
  buf.line = 1;
  buf.pretty.column = 0;
  // The count is in bytes, 9 + 6 + 4 = 19, with the accented letter taking two. Two newlines move
  // the line from 1 to 3, and the column restarts after each, ending at the 4 characters of the
  // last comment.
  EXPECT_EQ(buf_parse_comments(&buf), 19);
  EXPECT_EQ(buf.line, 3);
  EXPECT_EQ(buf.pretty.column, 4);
  // The literal is split before the b because a hex escape takes all the hex digits that follow
  // it, and b is one.
  buf_init_1_const(&buf, "# a\xC3\xA9" "b\nx");
  buf.line = 1;
  buf.pretty.column = 0;
  EXPECT_EQ(buf_parse_comment(&buf), 7);
  EXPECT_EQ(buf.line, 2);
  EXPECT_EQ(buf.pretty.column, 0);
  EXPECT_EQ(buf.rpos, 7u);
}

// A cast is read once whatever it casts to, and a float's or a
// ratio's reading is the same after an integer cast was looked for:
// the same bytes, the same column.
TEST_F(RoundTrip, CastsReadTheirBytesAndColumnsOnce)
{
  // The comma ends the number and must stay unread. The f suffix belongs to an F32 cast, so it
  // counts among the 10 bytes there. The number reader refuses a whole number under an F64 cast,
  // though buf_parse_tag reads the same text as a call. In the rows answering 0 the type is not
  // compared.
  const struct { const char *text; Sw read; TagType type; } cases[] = {
    {"(F64) 1.5,", 9, TAG_F64}, {"(F32) 1.5f,", 10, TAG_F32},
    {"(U8) 2,", 6, TAG_U8}, {"( S16 )  7,", 10, TAG_S16},
    {"(Integer) 3,", 11, TAG_INTEGER}, {"(U8) 0x1f,", 9, TAG_U8},
    {"(Foo) 1,", 0, TAG_VOID}, {"(U8) x,", 0, TAG_VOID},
    {"(F64) 1,", 0, TAG_VOID},
  };
  for (const auto &c : cases) {
    Buf buf;
    buf_init_1_const(&buf, c.text);
    buf.line = 1;
    buf.pretty.column = 0;
    Tag tag = {};
    Sw r = buf_parse_tag_number(&buf, &tag);
    EXPECT_EQ(r, c.read) << c.text;
    EXPECT_EQ(buf.rpos, static_cast<Uw>(r > 0 ? r : 0)) << c.text;
    if (r > 0) {
      EXPECT_EQ(tag.type, c.type) << c.text;
      // These texts are ASCII on one line, so the column equals the bytes read. Spaces or a cast
      // counted twice would make it larger.
      EXPECT_EQ(buf.pretty.column, r) << c.text;
      tag_clean(&tag);
    }
  }
  err();
}

TEST_F(RoundTrip, FloatsAtTheirEdges)
{
  // Negative zero prints without its sign. The rows with no text are checked for their layout
  // alone, not for their digits.
  const struct { F64 value; const char *text; } f64s[] = {
    {0.0, "(F64) 0.0"},
    {-0.0, "(F64) 0.0"},
    {1234.5, "(F64) 1.2345e+3"},
    {1e20, "(F64) 1.0e+20"},
    {1e-20, "(F64) 1.0e-20"},
    {99.99999999999999, nullptr},
    {1.7976931348623157e308, nullptr},
    {4.9406564584124654e-324, nullptr},
    {INFINITY, "(F64) Infinity"},
    {-INFINITY, "(F64) -Infinity"},
    {NAN, "(F64) NaN"},
  };
  for (const auto &c : f64s) {
    Tag tag = {};
    tag.type = TAG_F64;
    tag.data.f64 = c.value;
    std::string text = print(&tag);
    if (c.text)
      EXPECT_EQ(text, c.text);
    else {
      // A digit first, then "." and digits.
      ASSERT_GT(text.size(), 8u) << text;
      // The prefix with its space takes 6 characters, so index 6 is the first digit and index 7
      // the point. The size check before it makes sure something follows the point.
      EXPECT_TRUE(text[6] >= '1' && text[6] <= '9') << text;
      EXPECT_EQ(text[7], '.') << text;
    }
  }
  // Digits are the shortest that single precision needs: 123456789 is stored as 123456792, and
  // 1.2345679e+8 is enough to name that value.
  const struct { F32 value; const char *text; } f32s[] = {
    {0.1f, "(F32) 1.0e-1"},
    {-0.25f, "(F32) -2.5e-1"},
    {123456789.0f, "(F32) 1.2345679e+8"},
    {0.00001f, "(F32) 1.0e-5"},
    {INFINITY, "(F32) Infinity"},
    {NAN, "(F32) NaN"},
  };
  for (const auto &c : f32s) {
    Tag tag = {};
    tag.type = TAG_F32;
    tag.data.f32 = c.value;
    EXPECT_EQ(print(&tag), c.text);
  }
  // Digits beyond single precision add nothing.
  {
    Tag tag = {};
    ASSERT_GT(parse("(F32) 0.10000000000000000000000000000000000000000001",
                    &tag), 0);
    EXPECT_EQ(tag.type, TAG_F32);
    EXPECT_EQ(tag.data.f32, 0.1f);
  }
}

// Each text reads as the nearest value of the type (the C library's
// conversion is correctly rounded), and that value prints as text that
// reads back as the same bits.
TEST_F(RoundTrip, FloatsKeepTheirValue)
{
  // 9007199254740993 is 2^53 + 1, midway between two doubles, and the tie goes to the even one,
  // 9007199254740992. The long text with a final 1 is above the midpoint and must give
  // 9007199254740994, so a reader may not simply drop late digits.
  const std::string texts[] = {
    "0.1", "0.3", "1234.5", "1.0e-300", "5.0e-324", "1.7976931348623157e308",
    "2.2250738585072014e-308", "9007199254740993.0", "0.2", "3.4028235e38",
    "1.401298464324817e-45", "123456789012345678901234567890.0",
    // Exactly halfway between two doubles, then just above halfway by
    // a digit far beyond those that are kept.
    "9007199254740993." + std::string(900, '0') + "1",
    "1.0e-400", "1.0e400",
  };
  for (const std::string text : texts) {
    // The same digits are read in both precisions, so some fall out of range for F32: 1.0e-300
    // becomes zero there and 1.7976931348623157e308 becomes infinity.
    for (bool f32 : {false, true}) {
      std::string written = (f32 ? "(F32) " : "") + text;
      Tag tag = {};
      ASSERT_EQ(parse(written, &tag), static_cast<Sw>(written.size()))
        << written;
      ASSERT_EQ(tag.type, f32 ? TAG_F32 : TAG_F64) << written;
      // The expected F32 comes from strtof on the text itself. Going through a double first would
      // round twice and could land on a neighbouring value.
      if (f32)
        EXPECT_EQ(tag.data.f32, strtof(text.c_str(), nullptr)) << written;
      else
        EXPECT_EQ(tag.data.f64, strtod(text.c_str(), nullptr)) << written;
      // An overflowed value was compared just above; it prints as a word rather than digits, so
      // the way back is left out.
      if (f32 ? std::isinf(tag.data.f32) : std::isinf(tag.data.f64))
        continue;
      std::string printed = print(&tag);
      Tag back = {};
      ASSERT_EQ(parse(printed, &back), static_cast<Sw>(printed.size()))
        << printed;
      // The printed cast carries the type, without which an F32 would come back as an F64. The
      // bits are compared after that, which is stricter than equality of values.
      ASSERT_EQ(back.type, tag.type) << printed;
      if (f32)
        EXPECT_EQ(memcmp(&back.data.f32, &tag.data.f32, 4), 0) << printed;
      else
        EXPECT_EQ(memcmp(&back.data.f64, &tag.data.f64, 8), 0) << printed;
    }
  }
  // The sum of the nearest values of 0.1 and 0.2 is not that of 0.3.
  Tag a = {}, b = {};
  ASSERT_GT(parse("0.1", &a), 0);
  ASSERT_GT(parse("0.3", &b), 0);
  // In doubles the sum is 0.30000000000000004, one step above the nearest value of 0.3. A reader
  // that rounded loosely could make the two equal.
  EXPECT_NE(a.data.f64 + 0.2, b.data.f64);
  // The shortest digits, in the layout of the printer.
  const struct { const char *text; const char *printed; } shortest[] = {
    {"0.3", "(F64) 3.0e-1"},
    {"5.0e-324", "(F64) 5.0e-324"},
    {"1.7976931348623157e308", "(F64) 1.7976931348623157e+308"},
    {"(F32) 0.1", "(F32) 1.0e-1"},
    {"(F32) 16777217.0", "(F32) 1.6777216e+7"},
    {"-12.0", "(F64) -1.2e+1"},
  };
  // One digit stands before the point and the exponent has a sign, so -12.0 prints as -1.2e+1.
  // 16777217 is 2^24 + 1, which F32 cannot hold; the tie goes to the even 16777216, and that is
  // what prints.
  for (const auto &c : shortest) {
    Tag tag = {};
    ASSERT_GT(parse(c.text, &tag), 0) << c.text;
    EXPECT_EQ(print(&tag), c.printed);
  }
}

} // namespace
