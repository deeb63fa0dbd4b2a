/*
 * Checks the character table and the functions built on it: classes, case mapping, UTF-8 encoding
 * and reading a character from a C string. The table tests walk every code point and every source
 * row, then pin single entries, including holes and values past the end. The Character tests rely
 * on the same entries, where zero flags mean that a code point has no row and so belongs to no
 * class and has no case. Only the tests that read error output use the CharacterReport fixture.
 */
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include "capture.h"

namespace {

class CharacterReport : public Captured {};

// The table as generated from the installed UnicodeData.txt (15.0).
TEST(CharacterTable, CountsAndShape)
{
  Uw filled = 0, lower = 0, upper = 0;
  for (Character c = 0; c < TYX_UCD_SIZE; c++) {
    const UcdEntry &e = *ucd_entry(c);
    if (e.flags) {
      filled++;
      // One bit gives the general class and one the category inside it: 'A' has bit 0 for L and
      // bit 5 for Lu.
      EXPECT_EQ(__builtin_popcountll(e.flags), 2) << std::hex << c;
      // Bit 35 is the highest in use.
      EXPECT_EQ(e.flags >> 36, 0u) << std::hex << c;
      EXPECT_NE(ucd_name(c), nullptr) << std::hex << c;
    }
    else {
      EXPECT_EQ(ucd_name(c), nullptr) << std::hex << c;
      EXPECT_EQ(e.to_lower | e.to_upper, 0u) << std::hex << c;
    }
    // A character has one case partner at most, so to_lower marks a capital and to_upper a small
    // letter.
    EXPECT_FALSE(e.to_lower && e.to_upper) << std::hex << c;
    if (e.to_lower) {
      lower++;
      // Partners must point at each other, so changing case and back gives the same character.
      EXPECT_EQ(ucd_entry(e.to_lower)->to_upper, c) << std::hex << c;
    }
    if (e.to_upper) {
      upper++;
      EXPECT_EQ(ucd_entry(e.to_upper)->to_lower, c) << std::hex << c;
    }
  }
  EXPECT_EQ(filled, 34924u);
  // The two counts are equal because every pair adds one to each.
  EXPECT_EQ(lower, 1750u);
  EXPECT_EQ(upper, 1750u);
}

// Every row of the data the table is made from, in every block, reads
// back with its name, and one category always gives the same flags.
TEST(CharacterTable, AgreesWithTheSourceRows)
{
  std::ifstream in(TYX_UNICODE_DATA);
  ASSERT_TRUE(in) << TYX_UNICODE_DATA;
  std::map<std::string, U64> category_flags;
  std::string line;
  Uw rows = 0;
  while (std::getline(in, line)) {
    // The first three fields are the code in hex, the name and the category. "0041;LATIN CAPITAL
    // LETTER A;Lu;" gives c = 0x41 and the other two as text.
    auto semi1 = line.find(';');
    auto semi2 = line.find(';', semi1 + 1);
    auto semi3 = line.find(';', semi2 + 1);
    ASSERT_NE(semi3, std::string::npos) << line;
    Character c = static_cast<Character>(
      std::stoul(line.substr(0, semi1), nullptr, 16));
    std::string name = line.substr(semi1 + 1, semi2 - semi1 - 1);
    std::string category = line.substr(semi2 + 1, semi3 - semi2 - 1);
    const UcdEntry &e = *ucd_entry(c);
    // Has to stop the test here, since the next line would compare a null pointer with a
    // std::string.
    ASSERT_NE(ucd_name(c), nullptr) << std::hex << c;
    EXPECT_EQ(ucd_name(c), name) << std::hex << c;
    // emplace keeps the flags of the first row seen for a category and returns that entry for
    // later rows, which are compared with it.
    auto seen = category_flags.emplace(category, e.flags);
    EXPECT_EQ(e.flags, seen.first->second) << std::hex << c;
    rows++;
  }
  EXPECT_EQ(rows, 34924u);
  // Unicode has 30 categories, but unassigned code points (Cn) have no rows.
  EXPECT_EQ(category_flags.size(), 29u);
}

TEST(CharacterTable, KnownCategories)
{
  // The class bits of letters, symbols and others; the bits just above each belong to its
  // categories.
  constexpr U64 L = 1ull << 0, S = 1ull << 22, C = 1ull << 31;
  struct { Character c; U64 flags; } cases[] = {
    {'A', L | 1ull << 5},          // Lu
    {0xE9, L | 1ull << 1},         // Ll
    {0x4E00, L | 1ull << 3},       // Lo, first of a range
    {0x1F600, S | 1ull << 26},     // So
    {0xE0001, C | 1ull << 33},     // Cf
    {0x10FFFD, C | 1ull << 35},    // Co, last of a range
    {0x378, 0},                    // unassigned
    {0x10FFFF, 0},                 // the last code point
  };
  for (const auto &k : cases)
    EXPECT_EQ(ucd_entry(k.c)->flags, k.flags) << std::hex << k.c;
}

TEST(CharacterTable, NamesAndRanges)
{
  EXPECT_STREQ(ucd_name(0x41), "LATIN CAPITAL LETTER A");
  EXPECT_EQ(ucd_entry(0x41)->flags, (1ull << 0) | (1ull << 5));
  EXPECT_STREQ(ucd_name(0), "<control>");
  EXPECT_EQ(ucd_entry(0)->flags, (1ull << 31) | (1ull << 32));
  EXPECT_STREQ(ucd_name(0x4E00), "<CJK Ideograph, First>");
  EXPECT_STREQ(ucd_name(0x9FFF), "<CJK Ideograph, Last>");
  // Ranges are not expanded.
  for (Character c : {0x4E01u, 0xAC01u, 0xE001u, 0xD801u, 0x378u}) {
    EXPECT_EQ(ucd_entry(c)->flags, 0u) << std::hex << c;
    EXPECT_EQ(ucd_name(c), nullptr) << std::hex << c;
  }
  // The first code point of a range does have a row, unlike those between its ends.
  EXPECT_EQ(ucd_entry(0xAC00)->flags, (1ull << 0) | (1ull << 3));
  EXPECT_EQ(ucd_entry(0xD800)->flags, (1ull << 31) | (1ull << 34));
  EXPECT_EQ(ucd_entry(0xE000)->flags, (1ull << 31) | (1ull << 35));
  // Order inside P, S and C is not alphabetical.
  EXPECT_EQ(ucd_entry(')')->flags, (1ull << 14) | (1ull << 15));
  EXPECT_EQ(ucd_entry('_')->flags, (1ull << 14) | (1ull << 16));
  EXPECT_EQ(ucd_entry('(')->flags, (1ull << 14) | (1ull << 20));
  EXPECT_EQ(ucd_entry('!')->flags, (1ull << 14) | (1ull << 21));
  EXPECT_EQ(ucd_entry('+')->flags, (1ull << 22) | (1ull << 24));
  EXPECT_EQ(ucd_entry('^')->flags, (1ull << 22) | (1ull << 25));
  EXPECT_EQ(ucd_entry(0x2028)->flags, (1ull << 27) | (1ull << 28));
  EXPECT_EQ(ucd_entry(0x2029)->flags, (1ull << 27) | (1ull << 29));
}

// The ends of the table and of each kind of hole in it: the first and
// last rows, an unassigned code point inside a block that has rows, one
// in a block with none, the surrogates' range rows and the code points
// between them, and values past U+10FFFF (all-zero entry, no name, the
// case operations give them back).
TEST(CharacterTable, EdgeCodePoints)
{
  constexpr U64 C = 1ull << 31, L = 1ull << 0;
  struct { Character c; U64 flags; const char *name; } cases[] = {
    {0x0, C | 1ull << 32, "<control>"},
    {0x10FFFD, C | 1ull << 35, "<Plane 16 Private Use, Last>"},
    {0x100000, C | 1ull << 35, "<Plane 16 Private Use, First>"},
    {0xFFFD, 1ull << 22 | 1ull << 26, "REPLACEMENT CHARACTER"},
    {0x1D41A, L | 1ull << 1, "MATHEMATICAL BOLD SMALL A"},
    {0x378, 0, nullptr},
    {0x2FFFF, 0, nullptr},
    {0x10FFFE, 0, nullptr},
    {0x10FFFF, 0, nullptr},
    {0xD800, C | 1ull << 34, "<Non Private Use High Surrogate, First>"},
    {0xDB7F, C | 1ull << 34, "<Non Private Use High Surrogate, Last>"},
    {0xDFFF, C | 1ull << 34, "<Low Surrogate, Last>"},
    {0xDC01, 0, nullptr},
    {0x110000, 0, nullptr},
    {0x7FFFFFFF, 0, nullptr},
    {0xFFFFFFFF, 0, nullptr},
  };
  for (const auto &k : cases) {
    const UcdEntry *e = ucd_entry(k.c);
    // A caller may read the entry of any 32-bit value without checking the range or for null.
    ASSERT_NE(e, nullptr) << std::hex << k.c;
    EXPECT_EQ(e->flags, k.flags) << std::hex << k.c;
    if (k.name)
      EXPECT_STREQ(ucd_name(k.c), k.name) << std::hex << k.c;
    else {
      EXPECT_EQ(ucd_name(k.c), nullptr) << std::hex << k.c;
      // Index 0 is kept for code points without a name.
      EXPECT_EQ(e->name, 0u) << std::hex << k.c;
    }
    if (! k.flags) {
      EXPECT_EQ(e->to_lower | e->to_upper, 0u) << std::hex << k.c;
      EXPECT_FALSE(character_is_printable(k.c)) << std::hex << k.c;
      EXPECT_FALSE(character_is_space(k.c)) << std::hex << k.c;
      EXPECT_FALSE(character_is_alphanum(k.c)) << std::hex << k.c;
      EXPECT_EQ(character_switch_case(k.c), k.c) << std::hex << k.c;
      EXPECT_EQ(character_to_lower(k.c), k.c) << std::hex << k.c;
      EXPECT_EQ(character_to_upper(k.c), k.c) << std::hex << k.c;
    }
  }
  // The partners are 0x1A, or 26 letters, apart, checked in both directions.
  EXPECT_EQ(ucd_entry(0x1D400)->to_lower, 0x1D41Au);
  EXPECT_EQ(ucd_entry(0x1D41A)->to_upper, 0x1D400u);
}

TEST(Character, Classes)
{
  // Controls count as spaces along with the space separators, even U+0000 and U+007F.
  for (Character c : {0x20u, 0xA0u, 0x3000u, 0x0u, 0x9u, 0xAu, 0x7Fu, 0x85u})
    EXPECT_TRUE(character_is_space(c)) << std::hex << c;
  // The line and paragraph separators do not count, nor do the zero-width characters, which are in
  // category Cf.
  for (Character c : {0x2028u, 0x2029u, 0x200Bu, 0xFEFFu, 0x61u, 0x110000u})
    EXPECT_FALSE(character_is_space(c)) << std::hex << c;
  // The plain and no-break spaces are printable, as are combining marks such as U+0301.
  for (Character c : {0x20u, 0xA0u, 0x61u, 0x301u, 0x21u, 0x20ACu})
    EXPECT_TRUE(character_is_printable(c)) << std::hex << c;
  // In order: a control, a format character, a line separator, private use, a code point inside an
  // unexpanded range, and one past the end.
  for (Character c : {0xAu, 0xADu, 0x2028u, 0xE000u, 0x4E01u, 0x110000u})
    EXPECT_FALSE(character_is_printable(c)) << std::hex << c;
  // Only the two ends of the ideograph range are alphabetic, because the code points between them
  // have no row.
  EXPECT_TRUE(character_is_alphabetic(0x4E00));
  EXPECT_TRUE(character_is_alphabetic(0x9FFF));
  EXPECT_FALSE(character_is_alphabetic(0x4E01));
  EXPECT_FALSE(character_is_alphabetic(0x378));
  EXPECT_FALSE(character_is_alphabetic(0xFFFFFFFF));
  // ARABIC-INDIC DIGIT ZERO is a number to is_alphanum, but is_digit refuses it.
  EXPECT_FALSE(character_is_digit(0x660));
  EXPECT_TRUE(character_is_alphanum(0x660));
  EXPECT_TRUE(character_is_digit('0'));
  EXPECT_TRUE(character_is_digit('9'));
  EXPECT_FALSE(character_is_digit('a'));
  EXPECT_TRUE(character_is_alphanum('z'));
  EXPECT_FALSE(character_is_alphanum('_'));
  // U+01C5 is a titlecase letter, which is neither lowercase nor uppercase.
  EXPECT_FALSE(character_is_lowercase(0x1C5));
  EXPECT_FALSE(character_is_uppercase(0x1C5));
  EXPECT_TRUE(character_is_uppercase(0xC9));
  EXPECT_TRUE(character_is_lowercase(0xE9));
  // Taken modulo 0x110000 this would be 'A', so a lookup that wrapped around would be caught.
  EXPECT_FALSE(character_is_uppercase(0x110041));
}

TEST(Character, CaseMappings)
{
  // Only characters with a mutual partner change. Unicode gives U+017F the capital S, but S
  // already pairs with s, so U+017F maps to itself. A partner may need a different number of UTF-8
  // bytes: U+023A takes two and U+2C65 three, so text can grow when its case changes.
  struct { Character c, lower, upper, swapped; } cases[] = {
    {'a', 'a', 'A', 'A'},
    {'A', 'a', 'A', 'a'},
    {'1', '1', '1', '1'},
    {0x1C5, 0x1C5, 0x1C5, 0x1C5},
    {0xDF, 0xDF, 0x1E9E, 0x1E9E},
    {0xB5, 0xB5, 0xB5, 0xB5},
    {0x17F, 0x17F, 0x17F, 0x17F},
    {0x3C2, 0x3C2, 0x3C2, 0x3C2},
    {0x130, 0x130, 0x130, 0x130},
    {0x212A, 0x212A, 0x212A, 0x212A},
    {0x2126, 0x2126, 0x2126, 0x2126},
    {0x1D400, 0x1D41A, 0x1D400, 0x1D41A},
    {0x24B6, 0x24D0, 0x24B6, 0x24D0},
    {0xE0041, 0xE0061, 0xE0041, 0xE0061},
    {0x2B0, 0x2B0, 0x1D34, 0x1D34},
    {0xAB70, 0xAB70, 0xAB70, 0xAB70},
    {0x13A0, 0x13A0, 0x13A0, 0x13A0},
    {0x23A, 0x2C65, 0x23A, 0x2C65},
    {0x110041, 0x110041, 0x110041, 0x110041},
  };
  for (const auto &k : cases) {
    EXPECT_EQ(character_to_lower(k.c), k.lower) << std::hex << k.c;
    EXPECT_EQ(character_to_upper(k.c), k.upper) << std::hex << k.c;
    EXPECT_EQ(character_switch_case(k.c), k.swapped) << std::hex << k.c;
  }
}

TEST(Character, Utf8)
{
  // The cases sit on both sides of each change in length. U+0080 is the first to need two bytes:
  // 0xC0 | (0x80 >> 6) is C2, and 0x80 | (0x80 & 0x3F) is 80. A surrogate is encoded like any
  // other three-byte value, not refused.
  struct { Character c; Sw size; const char *bytes; } cases[] = {
    {0x0, 1, "\x00"},
    {0x7F, 1, "\x7F"},
    {0x80, 2, "\xC2\x80"},
    {0x7FF, 2, "\xDF\xBF"},
    {0x800, 3, "\xE0\xA0\x80"},
    {0xD800, 3, "\xED\xA0\x80"},
    {0xFFFF, 3, "\xEF\xBF\xBF"},
    {0x10000, 4, "\xF0\x90\x80\x80"},
    {0x10FFFF, 4, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto &k : cases) {
    char out[4] = {};
    EXPECT_EQ(character_utf8_size(k.c), k.size);
    ASSERT_EQ(character_utf8(k.c, out), k.size);
    // Compared by size, not as C strings: U+0000 encodes to a zero byte, and no terminator is
    // written.
    EXPECT_EQ(memcmp(out, k.bytes, static_cast<size_t>(k.size)), 0)
      << std::hex << k.c;
  }
  // Past U+10FFFF both functions return -1, and the filled buffer shows that nothing was written.
  char out[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(character_utf8_size(0x110000), -1);
  EXPECT_EQ(character_utf8(0x110000, out), -1);
  EXPECT_EQ(memcmp(out, "xxxx", 4), 0);
}

TEST_F(CharacterReport, One)
{
  // C3 A9 decodes as (3 << 6) | 0x29 = 0xE9; the z after it is ignored.
  EXPECT_EQ(character_1("\xC3\xA9z"), 0xE9u);
  EXPECT_EQ(character_1("a"), 'a');
  EXPECT_EQ(err(), "");
  // Failure returns 0, which is also a valid character, so only the message tells them apart. The
  // second failing input, 0x80, is a continuation byte with no lead byte before it.
  EXPECT_EQ(character_1(""), 0u);
  EXPECT_EQ(err(), "character_1: str_peek_character_utf8\n");
  EXPECT_EQ(character_1("\x80"), 0u);
  EXPECT_EQ(err(), "character_1: str_peek_character_utf8\n");
}

TEST(Character, Copy)
{
  Character a = 0x1F600, b = 0;
  EXPECT_EQ(character_init_copy(&b, &a), &b);
  EXPECT_EQ(b, 0x1F600u);
}

} // namespace
