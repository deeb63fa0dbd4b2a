// Readers of fixed-width literals, digits, escapes and symbols, with
// their messages.
#include <string>
#include "capture.h"
#include "libtyx/read/parse_ascii.h"

namespace {

// The tests share one buffer: text() refills it and hands it to a reader, and buf_.rpos then shows
// how much was consumed. Readers answer with a byte count, 0 when the text is not their construct,
// or a negative number on error.
class Parse : public Captured {
protected:
  void SetUp () override
  {
    // The base fixture is set up first and torn down last, so the buffer lives wholly within it.
    Captured::SetUp();
    buf_init_alloc(&buf_, 1 << 12);
  }
  void TearDown () override
  {
    buf_clean(&buf_);
    Captured::TearDown();
  }
  Buf * text (const char *t)
  {
    // Emptying first puts the next read at the start of the new text, whatever an earlier read
    // left unread. The text must fit the 4096 bytes taken in SetUp.
    buf_empty(&buf_);
    buf_write_1(&buf_, t);
    return &buf_;
  }
  Buf buf_;
};

TEST_F(Parse, SignedFixedWidth)
{
  // The answer counts bytes, cast and sign included, and the value is compared only when the
  // answer is positive. "0xfF" stops after "0xf" because the digits may not mix cases, and "0X1F"
  // reads as a plain "0". Overflow is found at the step that causes it: "32768" fails adding 8 to
  // 32760, while "327670" fails multiplying 32767 by 10.
  const struct { const char *text; Sw answer; S16 value; const char *err; }
  cases[] = {
    {"32767", 5, 32767, ""},
    {"-32768", 6, -32768, ""},
    {"(S16) -5", 8, -5, ""},
    {"(S16)-5", 7, -5, ""},
    {"-0x8000", 7, -32768, ""},
    {"-0b1000000000000000", 19, -32768, ""},
    {"0xff", 4, 255, ""},
    {"0xFF", 4, 255, ""},
    {"0xfF", 3, 15, ""},
    {"0X1F", 1, 0, ""},
    {"32768", -1, 0, "buf_parse_s16_base: +: integer overflow\n"},
    {"32770", -1, 0, "buf_parse_s16_base: +: integer overflow\n"},
    {"-32769", -1, 0, "buf_parse_s16_base: +: integer overflow\n"},
    {"-32775", -1, 0, "buf_parse_s16_base: +: integer overflow\n"},
    {"327670", -1, 0, "buf_parse_s16_base: *: integer overflow\n"},
    {"-0b1000000000000001", -1, 0, "buf_parse_s16_base: +: integer overflow\n"},
    {"0x", 0, 0, "invalid number: 0x\n"},
    {"-0x", 0, 0, "invalid number: -0x\n"},
    {"x", 0, 0, ""},
  };
  for (const auto &c : cases) {
    S16 v = 0;
    Buf *buf = text(c.text);
    EXPECT_EQ(buf_parse_s16(buf, &v), c.answer) << c.text;
    // A read that answers 0 or -1 must leave the position at the start, so that another reader can
    // try the same text.
    EXPECT_EQ(buf->rpos, static_cast<Uw>(c.answer > 0 ? c.answer : 0)) << c.text;
    if (c.answer > 0)
      EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(err(), c.err) << c.text;
  }
  S8 s8 = 0;
  // The count is 4 bytes of cast, a space and 4 of number. For 128 the step 12 * 10 = 120 still
  // fits, and adding 8 passes 127.
  EXPECT_EQ(buf_parse_s8(text("(S8) -128"), &s8), 9);
  EXPECT_EQ(s8, -128);
  EXPECT_EQ(buf_parse_s8(text("(S8) 128"), &s8), -1);
  EXPECT_EQ(err(), "buf_parse_s8_base: +: integer overflow\n");
}

TEST_F(Parse, UnsignedFixedWidth)
{
  U16 v = 0;
  EXPECT_EQ(buf_parse_u16(text("65535"), &v), 5);
  EXPECT_EQ(v, 65535);
  EXPECT_EQ(buf_parse_u16(text("65536"), &v), -1);
  EXPECT_EQ(err(), "buf_parse_u16_base: +: integer overflow");
  // 6554 * 10 is already above 65535, so the multiplication is named; for 65536 above, 6553 * 10 =
  // 65530 fits and the addition of 6 fails.
  EXPECT_EQ(buf_parse_u16(text("65540"), &v), -1);
  EXPECT_EQ(err(), "buf_parse_u16_base: 6554 * (Sw) 10: integer overflow");
  EXPECT_EQ(buf_parse_u16(text("0x10000"), &v), -1);
  EXPECT_EQ(err(), "buf_parse_u16_base: 4096 * (Sw) 16: integer overflow");
  EXPECT_EQ(buf_parse_u16(text("0b10000000000000000"), &v), -1);
  EXPECT_EQ(err(), "buf_parse_u16_base: 32768 * (Sw) 2: integer overflow");
  // The unsigned reader takes neither a sign nor a cast: both answer 0 without a message.
  EXPECT_EQ(buf_parse_u16(text("-1"), &v), 0);
  EXPECT_EQ(buf_parse_u16(text("(U16) 1"), &v), 0);
  EXPECT_EQ(buf_parse_u16_decimal(text("a1"), &v), 0);
  EXPECT_EQ(buf_parse_u16(text("0x"), &v), 0);
  EXPECT_EQ(err(), "invalid number: 0x");
  U64 u64 = 0;
  EXPECT_EQ(buf_parse_u64(text("18446744073709551615"), &u64), 20);
  EXPECT_EQ(u64, UINT64_MAX);
  // The last digit decides again: 1844674407370955161 * 10 + 6 fails in the addition, and the next
  // text, with 1844674407370955162, already in the multiplication.
  EXPECT_EQ(buf_parse_u64(text("18446744073709551616"), &u64), -1);
  EXPECT_EQ(err(), "buf_parse_u64_base: +: integer overflow");
  EXPECT_EQ(buf_parse_u64(text("18446744073709551620"), &u64), -1);
  EXPECT_EQ(err(), "buf_parse_u64_base: 1844674407370955162 * (Sw) 10: "
            "integer overflow");
  Tag tag = {};
  // The tag starts as another type to show that a failed read leaves the type alone.
  tag.type = TAG_STR;
  EXPECT_EQ(buf_parse_tag_u8(text("256"), &tag), nullptr);
  EXPECT_EQ(tag.type, TAG_STR);
  EXPECT_EQ(err(), "buf_parse_u8_base: +: integer overflow");
  EXPECT_EQ(buf_parse_tag_u8(text("0xff"), &tag), &tag);
  EXPECT_EQ(tag.type, TAG_U8);
  EXPECT_EQ(tag.data.u8, 255);
  Str one;
  // A set of one digit would mean base 1. The refusal must come before anything is stored, since
  // the signed call below passes a null destination.
  str_init_1(&one, nullptr, "1");
  EXPECT_EQ(buf_parse_u16_base(text("1"), &one, &v), -1);
  EXPECT_EQ(err(), "buf_parse_u16_base: invalid radix: (Sw) 1");
  EXPECT_EQ(buf_parse_s16_base(text("1"), &one, false, nullptr), -1);
  EXPECT_EQ(err(), "buf_parse_s16_base: invalid radix: (Sw) 1\n");
}

TEST_F(Parse, Digits)
{
  // 257 two-byte characters: the last one's index no longer fits.
  std::string set;
  // Code points 0x100 to 0x200 take two bytes each, so the set has 257 digits in 514 bytes. The
  // last has index 256, one more than a U8 holds.
  for (Character c = 0x100; c < 0x100 + 257; c++) {
    char u[4];
    set.append(u, static_cast<size_t>(character_utf8(c, u)));
  }
  Str s;
  str_init(&s, nullptr, set.size(), set.data());
  U8 d = 0;
  // The answer is the byte length of the character, 2, while the digit is its index in the set, 0.
  EXPECT_EQ(buf_parse_digit(text("\xC4\x80"), &s, &d), 2);
  EXPECT_EQ(d, 0);
  char last[4];
  // character_utf8 writes the two bytes and returns their count, which is the index for the
  // terminator.
  last[character_utf8(0x100 + 256, last)] = 0;
  EXPECT_EQ(buf_parse_digit(text(last), &s, &d), -1);
  EXPECT_EQ(err(), "buf_parse_digit: digit overflow: 256\n");
  U64 u = 0;
  // Unlike a literal after "0x", this reader accepts mixed case: f, F and 1 give 0xff1, and g ends
  // the run.
  EXPECT_EQ(buf_parse_u64_hex(text("fF1g"), &u), 3);
  EXPECT_EQ(u, 0xff1u);
  EXPECT_EQ(buf_parse_u64_dec(text("x"), &u), 0);
}

TEST_F(Parse, StringEscapesAndLimits)
{
  Str s;
  // Above the last code point: refused, not wrapped.
  const std::string refused =
    "buf_write_character_utf8: character_utf8_size\n";
  EXPECT_EQ(buf_parse_str(text("\"\\u+110000\""), &s), -1);
  EXPECT_EQ(err(), refused);
  // Kept in 32 bits, 0x100000041 would wrap to 0x41 and pass as the letter A.
  EXPECT_EQ(buf_parse_str(text("\"\\u+100000041\""), &s), -1);
  EXPECT_EQ(err(), refused);
  EXPECT_EQ(buf_.rpos, 0u);
  Character c = 0;
  EXPECT_EQ(buf_parse_character(text("'\\u+110000'"), &c), -1);
  EXPECT_EQ(err(), refused);
  EXPECT_EQ(buf_parse_character(text("'\\u+10FFFF'"), &c), 11);
  EXPECT_EQ(c, 0x10FFFFu);
  // The digits run on.
  EXPECT_EQ(buf_parse_str(text("\"\\u+41BC\""), &s), 9);
  // These three bytes encode U+41BC, so all four digits went into the escape instead of 41
  // followed by the text "BC".
  EXPECT_EQ(std::string(s.ptr, s.size), "\xE4\x86\xBC");
  str_clean(&s);
  // Octal byte escapes and raw bytes.
  U8 b = 0;
  // Octal 101 is 64 + 1 = 65, the code of A.
  EXPECT_EQ(buf_parse_str_u8(text("\\101"), &b), 4);
  EXPECT_EQ(b, 'A');
  // A single hex digit before the end of the text is an error, and the position goes back to the
  // start.
  EXPECT_EQ(buf_parse_str_u8(text("\\x4"), &b), -1);
  EXPECT_EQ(buf_.rpos, 0u);
  EXPECT_EQ(buf_parse_character(text("'a'"), &c), 3);
  EXPECT_EQ(c, 97u);
  EXPECT_EQ(err(), "");
}

// Literals longer than a small first buffer read whole, multi-byte
// characters across its end included.
TEST_F(Parse, LongStrings)
{
  // The sizes move the three-byte character over a 4096-byte boundary. With n = 4093 it ends right
  // before it, with 4094 and 4095 it straddles it, and with 4096 it begins right after.
  for (size_t n : {4093u, 4094u, 4095u, 4096u, 20000u}) {
    std::string body(n, 'a');
    body += "\xE2\x82\xAC\\n\xF0\x9F\x98\x80z";
    std::string literal = "\"" + body + "\" tail";
    // The longest literal does not fit the fixture's buffer, so each size gets one of its own.
    Buf b;
    buf_init_alloc(&b, literal.size() + 1);
    buf_write_1(&b, literal.c_str());
    Str s;
    // The count covers both quotes and the escape as written, two bytes for the newline; " tail"
    // stays unread.
    ASSERT_EQ(buf_parse_str(&b, &s), Sw(body.size() + 2)) << n;
    std::string want(n, 'a');
    want += "\xE2\x82\xAC\n\xF0\x9F\x98\x80z";
    EXPECT_EQ(std::string(s.ptr, s.size), want) << n;
    EXPECT_EQ(b.rpos, body.size() + 2);
    str_clean(&s);
    buf_clean(&b);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(Parse, Symbols)
{
  const Sym *sym = nullptr;
  // One byte above the longest name accepted. After pop_back the name has 1024 bytes, and the
  // answer 1025 includes the colon.
  std::string name(1025, 'a');
  EXPECT_EQ(buf_parse_sym(text((":" + name).c_str()), &sym), -1);
  EXPECT_EQ(buf_.rpos, 0u);
  name.pop_back();
  EXPECT_EQ(buf_parse_sym(text((":" + name).c_str()), &sym), 1025);
  EXPECT_EQ(sym->size, 1024u);
  // A colon followed by a character that cannot begin a symbol is simply not one, but a colon at
  // the end of the text is an error.
  EXPECT_EQ(buf_parse_sym(text(": "), &sym), 0);
  EXPECT_EQ(buf_parse_sym(text(":)"), &sym), 0);
  EXPECT_EQ(buf_parse_sym(text(":"), &sym), -1);
  EXPECT_EQ(buf_parse_sym(text("a"), &sym), 0);
  Str s;
  EXPECT_EQ(buf_parse_sym_str(text("ab.c"), &s), 2);
  EXPECT_EQ(std::string(s.ptr, s.size), "ab");
  str_clean(&s);
  EXPECT_EQ(buf_parse_sym_str(text(" "), &s), 0);
  EXPECT_EQ(s.size, 0u);
}

// The reader's constant table of ASCII classes gives, for every ASCII
// byte, the answers of the character tests and of the written forms
// of symbols.
TEST(ParseAsciiTable, AnswersAsTheCharacterTests)
{
  const ParseAscii &t = g_parse_ascii;
  // Going through all 128 codes catches a change to a character test that was not carried over to
  // the table.
  for (Character c = 0; c < 128; c++) {
    EXPECT_EQ(t.space[c], character_is_space(c)) << c;
    EXPECT_EQ(t.uppercase[c], character_is_uppercase(c)) << c;
    EXPECT_EQ(t.alphanum[c], character_is_alphanum(c)) << c;
    EXPECT_EQ(t.sym_reserved[c], sym_character_is_reserved(c)) << c;
    EXPECT_EQ(t.ident_reserved[c], ident_character_is_reserved(c)) << c;
    EXPECT_EQ(t.ident_first_reserved[c],
              ident_first_character_is_reserved(c)) << c;
  }
  // The runs the fast paths step over stop at every byte from 0x80 up.
  const ParseRuns &runs = g_parse_runs;
  // The ascii test comes first, so the character tests are asked only about bytes below 0x80. Runs
  // of symbols also end at '.' and '[', and runs of strings at a quote, a backslash or a newline.
  for (unsigned b = 0; b < 256; b++) {
    bool ascii = b < 0x80;
    EXPECT_EQ(runs.ident[b], ascii && ! ident_character_is_reserved(b)) << b;
    EXPECT_EQ(runs.sym[b], ascii && ! sym_character_is_reserved(b) &&
              b != '.' && b != '[') << b;
    EXPECT_EQ(runs.str[b], ascii && b != '"' && b != '\\' && b != '\n') << b;
    EXPECT_EQ(runs.space[b], ascii && character_is_space(b)) << b;
    EXPECT_EQ(runs.alphanum[b], ascii && character_is_alphanum(b)) << b;
  }
}

TEST_F(Parse, NewTagAndComplex)
{
  Tag *tag = nullptr;
  // An answer of 0 still hands over an allocated void tag that the caller must delete; on the
  // error below the pointer is set to null.
  EXPECT_EQ(buf_parse_new_tag(text(")"), &tag), 0);
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->type, TAG_VOID);
  tag_delete(tag);
  EXPECT_EQ(buf_parse_new_tag(text(""), &tag), -1);
  EXPECT_EQ(tag, nullptr);
  Tag c = {};
  EXPECT_EQ(buf_parse_tag_complex(text("1 +i 2"), &c), 6);
  EXPECT_EQ(c.type, TAG_PCOMPLEX);
  Buf out;
  buf_init_alloc(&out, 64);
  EXPECT_EQ(buf_inspect_tag(&out, &c), 6);
  EXPECT_EQ(buf_text(&out), "1 +i 2");
  buf_clean(&out);
  tag_clean(&c);
  // Without the space before "+i" the text is not a complex number, and the position returns to
  // the start.
  EXPECT_EQ(buf_parse_tag_complex(text("1+i 2"), &c), 0);
  EXPECT_EQ(buf_.rpos, 0u);
}

} // namespace
