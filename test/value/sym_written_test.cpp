/*
 * Checks which texts can be written as a symbol after a colon, as a plain identifier or as a
 * module name. The tests go from single characters to whole texts and then to predefined symbols.
 * Texts are turned into a Sym directly, without interning, because the answers depend on the bytes
 * alone. No captured error output is read, so the tests need no fixture.
 */
#include <string>
#include "capture.h"

namespace {

Sym sym (const std::string &text)
{
  Sym s;
  str_init(&s, nullptr, text.size(), text.data());
  return s;
}

TEST(SymWritten, ReservedCharacterSets)
{
  for (char c : std::string("\"#'(),.:;[]{} \t\n"))
    EXPECT_TRUE(sym_character_is_reserved(static_cast<U8>(c))) << c;
  for (char c : std::string("#(),.;[]{} \n"))
    EXPECT_TRUE(ident_character_is_reserved(static_cast<U8>(c))) << c;
  // The first character follows a separate set: quotes, colons, digits and capitals are barred
  // there, yet may appear later in an identifier.
  for (char c : std::string("\"'():[]{}09AZ \n"))
    EXPECT_TRUE(ident_first_character_is_reserved(static_cast<U8>(c))) << c;
  for (char c : std::string("aZ9-_*?!+/<=>@$%&|~^`\\"))
    EXPECT_FALSE(sym_character_is_reserved(static_cast<U8>(c))) << c;
  for (char c : std::string("aZ9-_*?!:'\""))
    EXPECT_FALSE(ident_character_is_reserved(static_cast<U8>(c))) << c;
  for (char c : std::string("a-_*?!#,.;"))
    EXPECT_FALSE(ident_first_character_is_reserved(static_cast<U8>(c))) << c;
  // White space and case come from the table.
  EXPECT_TRUE(sym_character_is_reserved(0x3000));
  EXPECT_TRUE(ident_character_is_reserved(0x85));
  EXPECT_TRUE(ident_first_character_is_reserved(0xC9));
  EXPECT_FALSE(ident_first_character_is_reserved(0xE9));
  // This is a decimal digit of the Arabic script. Only the ASCII digits are barred from the first
  // place.
  EXPECT_FALSE(ident_first_character_is_reserved(0x660));
  EXPECT_TRUE(sym_character_is_reserved(0));
  // The value lies past the last Unicode code point, and its low byte is that of an opening
  // parenthesis. Cutting it to fewer bits would wrongly make it reserved.
  EXPECT_FALSE(sym_character_is_reserved(0x110028));
}

TEST(SymWritten, Forms)
{
  // text, reserved after ":", reserved as an identifier, module name
  struct { std::string text; bool reserved, ident_reserved, module; } cases[] = {
    {"", false, false, false},
    {"abc", false, false, false},
    {"a:b", true, false, false},
    {"a'b", true, false, false},
    {"foo-bar_baz*", false, false, false},
    {"Str", false, true, true},
    {"HTTP.Request", false, true, true},
    {"Char*", false, true, true},
    {"Uw[]", false, true, false},
    {"HTTP.Request[]", false, true, false},
    {"a[b", true, true, false},
    {"A_b c", true, true, true},
    {"a b", true, true, false},
    {"a.b", true, true, false},
    {"A.b", true, true, false},
    {"HTTP.", true, true, false},
    {"HTTP..X", true, true, false},
    {"1a", false, true, false},
    {"#a", true, false, false},
    {"a#", true, true, false},
    {"\xC3\x89t\xC3\xA9", false, true, true},   // Été
    {"\xC3\xA9t\xC3\xA9", false, false, false}, // été
    {"a\xE3\x80\x80" "b", true, true, false},   // ideographic space
    {"a\xC3", true, true, false},               // cut sequence
    // A byte that starts no character is written only by an escape.
    {"a\x80 b", true, true, false},
    {"A\x80[", true, true, true},
    {"a\x80", true, true, false},
    // The reader ends an array type name at its brackets.
    {"Uw[]x", true, true, false},
  };
  for (const auto &k : cases) {
    Sym s = sym(k.text);
    EXPECT_EQ(sym_has_reserved_characters(&s), k.reserved) << k.text;
    EXPECT_EQ(sym_has_ident_reserved_characters(&s), k.ident_reserved)
      << k.text;
    // How each part between dots begins decides: "A_b c" passes in spite of its space, while "A.b"
    // and "HTTP." fail on their second part. Closing brackets rule out "Uw[]".
    EXPECT_EQ(sym_is_module(&s), k.module) << k.text;
  }
}

TEST(SymWritten, PredefinedSymbols)
{
  EXPECT_TRUE(sym_is_module(&g_sym_Uw));
  EXPECT_TRUE(sym_is_module(&g_sym_Char__star));
  EXPECT_TRUE(sym_is_module(&g_sym_TYX_Op));
  EXPECT_FALSE(sym_is_module(&g_sym_Uw_brackets));
  EXPECT_FALSE(sym_has_reserved_characters(&g_sym_Uw_brackets));
  EXPECT_FALSE(sym_has_reserved_characters(&g_sym_TYX_Op));
  EXPECT_FALSE(sym_is_module(&g_sym_if_then_else));
  EXPECT_FALSE(sym_has_ident_reserved_characters(&g_sym_if_then_else));
}

} // namespace
