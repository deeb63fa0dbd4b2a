// Cells read from a C string of program text.
#include "capture.h"

namespace {

class TagText : public Captured {};

TEST_F(TagText, WholeTextIsOneValue)
{
  Tag t;
  ASSERT_EQ(tag_init_1(&t, "[1, 2 | 3]"), &t);
  EXPECT_EQ(t.type, TAG_PLIST);
  tag_clean(&t);
  ASSERT_EQ(tag_init_1(&t, nullptr), &t);
  EXPECT_EQ(t.type, TAG_VOID);
  EXPECT_EQ(tag_init_1(&t, "1 ]"), nullptr);
  EXPECT_EQ(err(), "tag_init_1: invalid tag: \"1 ]\", expected 3, got 1\n");
  // A value read before the rest failed is released, the cell left Void:
  // cleaning it again must not touch the released payload.
  EXPECT_EQ(tag_init_1(&t, "[1, 2] ]"), nullptr);
  EXPECT_EQ(t.type, TAG_VOID);
  tag_clean(&t);
  err();
  Tag *h = tag_new_1(":a");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->type, TAG_PSYM);
  ASSERT_EQ(tag_1(h, "(U8) 7"), h);
  EXPECT_EQ(h->type, TAG_U8);
  tag_delete(h);
  EXPECT_EQ(err(), "");
}

TEST_F(TagText, FromStrReadsTheFirstValue)
{
  Tag t;
  Str s;
  str_init_1(&s, nullptr, "1 2");
  ASSERT_EQ(tag_init_from_str(&t, &s), &t);
  EXPECT_EQ(t.type, TAG_U8);
  str_init_1(&s, nullptr, "");
  ASSERT_EQ(tag_init_from_str(&t, &s), &t);
  EXPECT_EQ(t.type, TAG_VOID);
  EXPECT_EQ(err(), "");
}

} // namespace
