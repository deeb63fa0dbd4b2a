// A Str indexed by a cell.
#include <string>
#include "capture.h"

namespace {

class StrAccess : public Captured {};

TEST_F(StrAccess, AccessByIndex)
{
  Str s;
  // é takes two bytes, so index 1 must give the whole character 0xE9 and not the byte 0xC3. The
  // literal is split because "b" is a hex digit and would join the escape before it.
  str_init_1(&s, nullptr, "a\xC3\xA9" "b");
  List *key = list_new_u8(1, nullptr);
  Tag dest;
  str_access(&s, &key, &dest);
  EXPECT_EQ(dest.type, TAG_CHARACTER);
  EXPECT_EQ(dest.data.character, 0xE9u);
  list_delete_all(key);
  // Two keys, and an index past the last character: Void.
  key = list_new_u8(1, list_new_u8(2, nullptr));
  str_access(&s, &key, &dest);
  EXPECT_EQ(dest.type, TAG_VOID);
  EXPECT_EQ(err(), "str_access: invalid key\n");
  list_delete_all(key);
  // The text has four bytes but three characters, so 3 is already past the end.
  key = list_new_u8(3, nullptr);
  str_access(&s, &key, &dest);
  EXPECT_EQ(dest.type, TAG_VOID);
  EXPECT_EQ(err(), "str_access: invalid key\n");
  list_delete_all(key);
}

TEST_F(StrAccess, Bytes)
{
  Str s;
  str_init_1(&s, nullptr, "abc");
  Tag index;
  tag_init_u8(&index, 2);
  U8 b = 0;
  ASSERT_EQ(str_byte(&s, &index, &b), &b);
  EXPECT_EQ(b, 'c');
  ASSERT_EQ(str_char_u8(&s, &index, &b), &b);
  // The offset equal to the size is the first one refused. Both functions then give null, each
  // with a report under its own name.
  tag_init_u8(&index, 3);
  EXPECT_EQ(str_byte(&s, &index, &b), nullptr);
  EXPECT_EQ(err(), "str_byte: invalid offset (buffer overflow)\n");
  EXPECT_EQ(str_char_u8(&s, &index, &b), nullptr);
  EXPECT_EQ(err(), "str_char_u8: out of bounds\n");
  tag_init_str_1(&index, nullptr, "x");
  EXPECT_EQ(str_byte(&s, &index, &b), nullptr);
  EXPECT_NE(err().find("str_byte: cannot cast to Uw\n"), std::string::npos);
}

} // namespace
