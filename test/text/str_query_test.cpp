/*
 * Checks Str calls that only look at bytes: UTF-8 decoding, length, positions, searches, prefixes
 * and suffixes, and the test for reserved characters. Tables of inputs are wrapped by view without
 * copying, then both the return value and the output argument are compared. Outputs are preset, so
 * that a missing write, or a write on failure, shows up. Tests that read error text use the
 * StrQuery fixture, where err() gives only what was written since it was last called, so the order
 * of calls and checks matters.
 */
#include <cstring>
#include <string>
#include "capture.h"

namespace {

// Googletest refuses TEST and TEST_F under one suite name, so tests that need no err() go under
// StrQueryPlain or StrUtf8 instead.
class StrQuery : public Captured {};

// A Str over bytes that outlive it: string literals or named strings.
Str view (const std::string &s)
{
  Str str;
  str_init(&str, nullptr, s.size(), s.data());
  return str;
}

// Taking the array by reference keeps N, so zero bytes inside a literal survive and only the
// closing one is dropped. It also wins over the std::string overloads, which would need a
// temporary.
template <size_t N>
Str view (const char (&s)[N])
{
  Str str;
  str_init(&str, nullptr, N - 1, s);
  return str;
}

// A temporary would bind to the const reference above and die at the end of the statement, leaving
// the Str pointing at freed bytes. Deleting this overload makes that a compile error.
Str view (std::string &&s) = delete;

TEST(StrUtf8, Decoding)
{
  // A positive result is the number of bytes decoded, 0 means the bytes are invalid and -1 means
  // the sequence is cut short. The length is checked before the continuation bytes: E2 41 gives -1
  // because a third byte is lacking, while C3 41 has its two bytes and gives 0. For E2 82 AC the
  // payload bits are 2, 02 and 2C, so 0x2000 + 0x80 + 0x2C = 0x20AC.
  struct { std::string bytes; Sw result; Character c; } cases[] = {
    {"a", 1, 'a'},
    {"\xC3\xA9", 2, 0xE9},
    {"\xC3", -1, 0},
    {"\xC3\x41", 0, 0},
    {"\xE2\x82", -1, 0},          // cut before the continuation test
    {"\xE2\x41", -1, 0},
    {"\x80", 0, 0},
    {"\xBF", 0, 0},
    {"\xF8\x80\x80\x80", 0, 0},
    {"\xFF", 0, 0},
    {"\xF4\x90\x80\x80", 0, 0},   // 0x110000
    {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
    {"\xED\xA0\x80", 3, 0xD800},  // surrogates decode
    {"\xC0\x80", 2, 0},           // and overlong forms
    {"\xE2\x82\xAC!", 3, 0x20AC},
    {std::string("\0", 1), 1, 0},
  };
  for (const auto &k : cases) {
    Str str = view(k.bytes);
    // No case decodes to 0x7777, so finding it afterwards proves that a failed call left the
    // output alone.
    Character c = 0x7777;
    EXPECT_EQ(str_peek_character_utf8(&str, &c), k.result) << k.bytes;
    EXPECT_EQ(c, k.result > 0 ? k.c : 0x7777) << k.bytes;
    // Reading moves ptr and size, so it works on a copy and str stays as the baseline for the
    // checks below.
    Str cursor = str;
    c = 0x7777;
    EXPECT_EQ(str_read_character_utf8(&cursor, &c), k.result) << k.bytes;
    // Both 0 and -1 must leave the cursor in place; casting -1 straight to Uw would give a huge
    // offset.
    Uw consumed = k.result > 0 ? static_cast<Uw>(k.result) : 0;
    EXPECT_EQ(cursor.ptr, str.ptr + consumed);
    EXPECT_EQ(cursor.size, str.size - consumed);
  }
}

TEST(StrUtf8, EmptyCursor)
{
  Str empty;
  str_init_empty(&empty);
  Character c;
  U8 b;
  // At the end of input the two calls differ: read gives 0, peek gives -1. A 0 from read can
  // therefore mean the end or an invalid byte, and only the size tells them apart.
  EXPECT_EQ(str_read_character_utf8(&empty, &c), 0);
  EXPECT_EQ(str_peek_character_utf8(&empty, &c), -1);
  EXPECT_EQ(str_read_u8(&empty, &b), 0);
  // Reading a U8 ignores UTF-8: it takes the lone lead byte C3 and leaves the z.
  Str s = view("\xC3z");
  EXPECT_EQ(str_read_u8(&s, &b), 1);
  EXPECT_EQ(b, 0xC3);
  EXPECT_EQ(s.size, 1u);
  EXPECT_EQ(*s.ptr, 'z');
}

TEST(StrUtf8, LengthAndValidity)
{
  // An invalid byte stops the count and returns what was counted so far, so a length of 0 or more
  // does not prove the text valid. The literal is split before b because b is a hex digit and
  // would join the \x80 escape.
  struct { std::string bytes; Sw length; bool valid; } cases[] = {
    {"", 0, true},
    {"a\xC3\xA9", 2, true},
    {"a\xC3", -1, false},
    {"a\x80" "b", 1, false},
    {"\xF0\x9F\x98\x80x", 2, true},
  };
  for (const auto &k : cases) {
    Str str = view(k.bytes);
    EXPECT_EQ(str_length_utf8(&str), k.length) << k.bytes;
    EXPECT_EQ(str_is_utf8(&str), k.valid) << k.bytes;
  }
}

TEST(StrQueryPlain, Size)
{
  struct { Uw size; TagType type; } cases[] = {
    {0, TAG_U8}, {255, TAG_U8}, {256, TAG_U16}, {65535, TAG_U16},
    {65536, TAG_U32},
  };
  for (const auto &k : cases) {
    std::string bytes(k.size, 'x');
    Str str = view(bytes);
    Tag t;
    // Stale AA bytes make sure that str_size clears what it does not use.
    memset(&t, 0xAA, sizeof(t));
    EXPECT_EQ(str_size(&str, &t), &t);
    EXPECT_EQ(t.type, k.type);
    Uw value = k.type == TAG_U8 ? t.data.u8 :
      k.type == TAG_U16 ? t.data.u16 : t.data.u32;
    EXPECT_EQ(value, k.size);
    // The rest of the payload is zero.
    Tag expected = {};
    expected.type = k.type;
    // Only the bytes of the chosen member are taken over, for example two for 256, so anything
    // left in the others makes the memcmp fail.
    memcpy(&expected.data, &t.data, k.type == TAG_U8 ? 1 :
           k.type == TAG_U16 ? 2 : 4);
    EXPECT_EQ(memcmp(&t, &expected, sizeof(t)), 0);
  }
}

TEST(StrQueryPlain, Character)
{
  // Positions count characters, and the result is the byte length of the one found: b is at
  // position 2 although it is the fourth byte.
  Str s = view("a\xC3\xA9" "b");
  Character c = 0;
  EXPECT_EQ(str_character(&s, 0, &c), 1);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(str_character(&s, 1, &c), 2);
  EXPECT_EQ(c, 0xE9u);
  EXPECT_EQ(str_character(&s, 2, &c), 1);
  EXPECT_EQ(c, 'b');
  // Past the end there is no character.
  c = 0x7777;
  EXPECT_EQ(str_character(&s, 3, &c), -1);
  EXPECT_EQ(str_character(&s, UW_MAX, &c), -1);
  EXPECT_EQ(c, 0x7777u);
  Str empty;
  str_init_empty(&empty);
  // An empty Str gives 0 here, not the -1 of a position past the end.
  EXPECT_EQ(str_character(&empty, 0, &c), 0);
  // The walk to position 2 has to pass the invalid byte and stops there, so the b is not reached.
  Str bad = view("a\x80" "b");
  EXPECT_EQ(str_character(&bad, 2, &c), -1);
  EXPECT_EQ(c, 0x7777u);
}

TEST_F(StrQuery, SwPosToUw)
{
  // A negative position counts back from one past the last character, as size + 1 + pos: with size
  // 5, -1 gives 5 and -6 gives 0.
  struct { Sw pos; Uw expected; } good[] = {
    {0, 0}, {3, 3}, {5, 5}, {-1, 5}, {-2, 4}, {-6, 0},
  };
  for (const auto &k : good) {
    Uw dest = 99;
    EXPECT_EQ(str_sw_pos_to_uw(k.pos, 5, &dest), &dest);
    EXPECT_EQ(dest, k.expected) << k.pos;
  }
  EXPECT_EQ(err(), "");
  // The three refusals that follow must all leave this 99 in place.
  Uw dest = 99;
  EXPECT_EQ(str_sw_pos_to_uw(6, 5, &dest), nullptr);
  EXPECT_EQ(err(), "str_sw_pos_to_uw: index too large: (Sw) 6 > (Uw) 5\n");
  EXPECT_EQ(str_sw_pos_to_uw(-7, 5, &dest), nullptr);
  EXPECT_EQ(err(), "str_sw_pos_to_uw: index too low: (Sw) -7 < -5\n");
  EXPECT_EQ(str_sw_pos_to_uw(SW_MIN, 0, &dest), nullptr);
  EXPECT_EQ(err(), "str_sw_pos_to_uw: index too low: "
            "(Sw) -9223372036854775808 < -0\n");
  EXPECT_EQ(dest, 99u);
  EXPECT_EQ(str_sw_pos_to_uw(-1, 0, &dest), &dest);
  EXPECT_EQ(dest, 0u);
  // A size above the largest Sw skips the lower bound.
  EXPECT_EQ(str_sw_pos_to_uw(SW_MIN, UW_MAX, &dest), &dest);
  // With the same formula, UW_MAX + 1 - 2^63 wraps to 2^63, which is UW_MAX - SW_MAX.
  EXPECT_EQ(dest, UW_MAX - static_cast<Uw>(SW_MAX));
  EXPECT_EQ(err(), "");
}

TEST_F(StrQuery, CharacterPositions)
{
  Str s = view("abcb");
  EXPECT_EQ(str_character_position(&s, 'b'), 1);
  EXPECT_EQ(str_character_position_last(&s, 'b'), 3);
  EXPECT_EQ(str_character_position(&s, 'z'), -1);
  EXPECT_EQ(str_character_position_last(&s, 'z'), -1);
  // The x is at byte 2 but is character 1, so these positions count characters.
  Str u = view("\xC3\xA9x\xC3\xA9");
  EXPECT_EQ(str_character_position(&u, 'x'), 1);
  EXPECT_EQ(str_character_position_last(&u, 0xE9), 2);
  EXPECT_EQ(err(), "");
  // An invalid byte ends the scan quietly, a cut sequence is reported.
  Str bad = view("a\x80" "b");
  EXPECT_EQ(str_character_position(&bad, 'b'), -1);
  EXPECT_EQ(err(), "");
  Str cut = view("ab\xC3");
  EXPECT_EQ(str_character_position(&cut, 'z'), -1);
  EXPECT_EQ(err(), "str_character_position: invalid str character utf8\n");
  // The last match seen before the cut is still returned, and the error is reported as well.
  EXPECT_EQ(str_character_position_last(&cut, 'a'), 0);
  EXPECT_EQ(err(), "str_character_position: invalid str character utf8\n");
}

TEST_F(StrQuery, RindexCharacter)
{
  Str s = view("a/b/c");
  EXPECT_EQ(str_rindex_character(&s, '/', 0, -1), 3);
  // The end is exclusive: the slash at 3 is not looked at, so the one at 1 is found.
  EXPECT_EQ(str_rindex_character(&s, '/', 0, 3), 1);
  EXPECT_EQ(str_rindex_character(&s, '/', 2, -1), 3);
  EXPECT_EQ(str_rindex_character(&s, '/', 4, -1), -1);
  EXPECT_EQ(str_rindex_character(&s, '.', 0, -1), -1);
  // The result is a byte offset, unlike str_character_position: the second slash is character 3
  // but byte 5.
  Str u = view("\xC3\xA9/\xC3\xA9/x");
  EXPECT_EQ(str_rindex_character(&u, '/', 0, -1), 5);
  EXPECT_EQ(err(), "");
  // A bad bound returns -1 just like a missing character; only the error text, inner message
  // first, tells them apart.
  EXPECT_EQ(str_rindex_character(&s, '/', 6, -1), -1);
  EXPECT_EQ(err(), "str_sw_pos_to_uw: index too large: (Sw) 6 > (Uw) 5\n"
            "str_rindex_character: str_sw_pos_to_uw start: \"a/b/c\"\n");
  EXPECT_EQ(str_rindex_character(&s, '/', 0, -7), -1);
  EXPECT_EQ(err(), "str_sw_pos_to_uw: index too low: (Sw) -7 < -5\n"
            "str_rindex_character: str_sw_pos_to_uw end: \"a/b/c\"\n");
}

TEST(StrQueryPlain, Position)
{
  // Offsets are in bytes, so the colon after the two-byte character is at 2. An empty token
  // matches at 0, even in empty text.
  struct { std::string text, token; Sw expected; } cases[] = {
    {"Host: x", ": ", 4},
    {"\xC3\xA9:", ":", 2},
    {"ab", "abc", -1},
    {"", "", 0},
    {"abc", "", 0},
    {"abc", "c", 2},
    {"abc", "bd", -1},
    // Matches start at character boundaries only.
    {"\xC3\xA9", "\xA9", -1},
    {"a\x80:", ":", -1},
  };
  for (const auto &k : cases) {
    Str s = view(k.text);
    Str token = view(k.token);
    EXPECT_EQ(str_position_str(&s, &token), k.expected) << k.text;
    // The C string form would end at a zero byte inside the token and search for something
    // shorter.
    if (k.token.find('\0') == std::string::npos)
      EXPECT_EQ(str_position_1(&s, k.token.c_str()), k.expected) << k.text;
  }
}

TEST(StrQueryPlain, HasStrAndAffixes)
{
  // These tests compare raw bytes, so A9 is found inside C3 A9, where str_position_str gives -1.
  struct { std::string text, token; bool has, starts, ends; } cases[] = {
    {"abc", "bc", true, false, true},
    {"abc", "abcd", false, false, false},
    {"abc", "ab", true, true, false},
    {"abc", "", true, true, true},
    {"", "", true, true, true},
    {"", "a", false, false, false},
    {"\xC3\xA9", "\xA9", true, false, true},
  };
  for (const auto &k : cases) {
    Str s = view(k.text);
    Str token = view(k.token);
    // Starting from the opposite answer exposes a call that returns without writing.
    bool b = ! k.has;
    EXPECT_EQ(str_has_str(&s, &token, &b), &b);
    EXPECT_EQ(b, k.has) << k.text << " " << k.token;
    b = ! k.starts;
    EXPECT_EQ(str_starts_with(&s, &token, &b), &b);
    EXPECT_EQ(b, k.starts) << k.text << " " << k.token;
    b = ! k.ends;
    EXPECT_EQ(str_ends_with(&s, &token, &b), &b);
    EXPECT_EQ(b, k.ends) << k.text << " " << k.token;
    b = ! k.ends;
    EXPECT_EQ(str_ends_with_1(&s, k.token.c_str(), &b), &b);
    EXPECT_EQ(b, k.ends) << k.text << " " << k.token;
  }
}

TEST(StrQueryPlain, HasCharacters)
{
  Str set = view("\xC3\xA9/");
  bool b = true;
  Str s = view("abc");
  EXPECT_EQ(str_has_characters(&s, &set, &b), &b);
  EXPECT_FALSE(b);
  s = view("ab\xC3\xA9");
  EXPECT_EQ(str_has_characters(&s, &set, &b), &b);
  EXPECT_TRUE(b);
  // An invalid byte ends the test with false, a cut sequence fails.
  s = view("a\x80/");
  EXPECT_EQ(str_has_characters(&s, &set, &b), &b);
  EXPECT_FALSE(b);
  b = true;
  s = view("a\xC3");
  EXPECT_EQ(str_has_characters(&s, &set, &b), nullptr);
  EXPECT_TRUE(b);
}

TEST(StrQueryPlain, StartsWithCaseInsensitive)
{
  // Here 1 and 0 are the answers, and -1 stands for a null return on bytes that do not decode.
  // Byte lengths cannot settle the match early: U+2C65 takes three bytes and its capital U+023A
  // two, so a three-byte start matches at the two-byte head of a text.
  struct { std::string text, start; int expected; } cases[] = {
    {"Content-Type: x", "content-type", 1},
    {"content-type: x", "CONTENT-TYPE", 1},
    {"Content-Length", "content-type", 0},
    {"abc", "", 1},
    {"", "", 1},
    {"ab", "abc", 0},
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9T", 1},
    // The mapping changes the UTF-8 length: the text runs out first.
    {"\xE2\xB1\xA5\xE2\xB1\xA5", "\xC8\xBA\xC8\xBA" "a", 0},
    {"\xC8\xBA" "b", "\xE2\xB1\xA5", 1},
    {"a\x80xyz", "ab", -1},
    {"abc", "a\xC3", -1},
  };
  for (const auto &k : cases) {
    Str s = view(k.text);
    Str start = view(k.start);
    // For the failing cases this is true and must stay so; for the others it is the wrong answer.
    bool b = k.expected != 1;
    bool *r = str_starts_with_case_insensitive(&s, &start, &b);
    if (k.expected < 0) {
      EXPECT_EQ(r, nullptr) << k.text << " " << k.start;
      EXPECT_TRUE(b);
    }
    else {
      EXPECT_EQ(r, &b) << k.text << " " << k.start;
      EXPECT_EQ(b, k.expected == 1) << k.text << " " << k.start;
    }
  }
}

TEST(StrQueryPlain, ReservedCharacters)
{
  for (Character c : {0x22u, 0x5Cu, 0xAu, 0x7Fu, 0xADu, 0x2028u, 0x4E01u})
    EXPECT_TRUE(str_character_is_reserved(c)) << std::hex << c;
  for (Character c : {0x61u, 0x20u, 0x27u, 0xE9u, 0x4E00u})
    EXPECT_FALSE(str_character_is_reserved(c)) << std::hex << c;
  // Text that does not decode counts as reserved, and even a cut sequence yields true, not a null
  // return.
  struct { std::string text; bool expected; } cases[] = {
    {"abc", false}, {"", false}, {"a\"b", true}, {"a\\b", true},
    {"a\tb", true}, {"a\x80", true}, {"\xC3", true},
    {"caf\xC3\xA9 ok", false},
  };
  for (const auto &k : cases) {
    Str s = view(k.text);
    bool b = ! k.expected;
    EXPECT_EQ(str_has_reserved_characters(&s, &b), &b);
    EXPECT_EQ(b, k.expected) << k.text;
  }
}

} // namespace
