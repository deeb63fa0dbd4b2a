// Type prefixes of fixed-width numbers and the pretty-printing state.
#include "capture.h"

namespace {

// A value needs its type prefix when a narrower type could hold it too: -128 still fits in 8 bits,
// so the S16 needs a cast, while -129 does not.
TEST(CastNeeded, FollowsNarrowing)
{
  EXPECT_FALSE(cast_needed_s8(-1));
  EXPECT_TRUE(cast_needed_s8(0));
  EXPECT_FALSE(cast_needed_s16(-129));
  EXPECT_TRUE(cast_needed_s16(-128));
  EXPECT_FALSE(cast_needed_s32(-32769));
  EXPECT_TRUE(cast_needed_s32(-32768));
  EXPECT_FALSE(cast_needed_s64(-2147483649ll));
  EXPECT_TRUE(cast_needed_s64(-2147483648ll));
  EXPECT_TRUE(cast_needed_sw(SW_MIN));
  EXPECT_FALSE(cast_needed_u8(0));
  EXPECT_TRUE(cast_needed_u16(255));
  EXPECT_FALSE(cast_needed_u16(256));
  EXPECT_TRUE(cast_needed_u32(65535));
  EXPECT_FALSE(cast_needed_u32(65536));
  EXPECT_TRUE(cast_needed_u64(4294967295ull));
  EXPECT_FALSE(cast_needed_u64(4294967296ull));
  EXPECT_TRUE(cast_needed_uw(UW_MAX));
}

TEST(Pretty, Indentation)
{
  // The base column is 2 and the current column 10.
  Pretty p = {2, 10};
  EXPECT_EQ(pretty_indent(&p, -3), nullptr);
  EXPECT_EQ(p.base_column, 2);
  EXPECT_EQ(pretty_indent(&p, -2), &p);
  EXPECT_EQ(p.base_column, 0);
  EXPECT_EQ(pretty_indent_from_column(&p, 2), &p);
  EXPECT_EQ(p.base_column, 12);
  // The offset counts from the current column, not from the base: 10 + 2 gave 12 above, while 10 -
  // 11 is negative, so the call is refused and the base stays.
  EXPECT_EQ(pretty_indent_from_column(&p, -11), nullptr);
  EXPECT_EQ(p.base_column, 12);
  PrettySave save;
  pretty_save_init(&save, &p);
  pretty_indent_at_column(&p, 40);
  EXPECT_EQ(p.base_column, 40);
  EXPECT_EQ(pretty_save_clean(&save, &p), &p);
  EXPECT_EQ(p.base_column, 12);
}

} // namespace
