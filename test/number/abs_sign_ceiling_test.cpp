/*
 * Checks the absolute value, sign and rounded-up division helpers at the edges of their ranges.
 * Results are compared directly, and the division tests also read the captured error text. err()
 * hands that text over and empties it, so a check sees only what was printed since the previous
 * one. Signed division by zero quietly gives 0, while unsigned division by zero gives 0 and prints
 * a line.
 */
#include "capture.h"

namespace {

class CeilingTest : public Captured {};

TEST(AbsSign, MostNegativeValueGivesItself)
{
  EXPECT_EQ(abs_s8(-128), -128);
  EXPECT_EQ(abs_s16(-32768), -32768);
  EXPECT_EQ(abs_s16(-5), 5);
  EXPECT_EQ(abs_s32(INT32_MIN), INT32_MIN);
  EXPECT_EQ(abs_s64(INT64_MIN), INT64_MIN);
  EXPECT_EQ(abs_sw(-7), 7);
  EXPECT_EQ(abs_u8(200), 200);
  EXPECT_EQ(abs_uw(UINT64_MAX), UINT64_MAX);
  EXPECT_EQ(sign_s8(-128), -1);
  EXPECT_EQ(sign_sw(0), 0);
  EXPECT_EQ(sign_s64(INT64_MAX), 1);
  EXPECT_EQ(sign_s16(-1), -1);
  EXPECT_EQ(sign_s32(9), 1);
}

TEST_F(CeilingTest, MagnitudeRoundsUp)
{
  EXPECT_EQ(ceiling_u8(255, 10), 26);
  EXPECT_EQ(ceiling_u8(255, 1), 255);
  EXPECT_EQ(ceiling_u8(0, 7), 0);
  EXPECT_EQ(ceiling_u16(65535, 10), 6554);
  EXPECT_EQ(ceiling_u64(UINT64_MAX, 2), 9223372036854775808u);
  EXPECT_EQ(ceiling_uw(10, 5), 2u);
  // Rounding goes away from zero: -7 / 2 is -3.5 and gives -4. For -128 / -1 the quotient 128 does
  // not fit an S8 and comes back as -128.
  const struct { S8 a, b, r; } s8[] = {
    {127, 16, 8}, {-7, 2, -4}, {7, 2, 4}, {7, -2, -4}, {-7, -2, 4},
    {-8, 2, -4}, {-128, 3, -43}, {-128, -1, -128}, {-128, 2, -64},
    {5, 0, 0}, {0, 5, 0}, {-128, -128, 1},
  };
  for (const auto &c : s8)
    EXPECT_EQ(ceiling_s8(c.a, c.b), c.r) << int(c.a) << " " << int(c.b);
  EXPECT_EQ(ceiling_s32(2147483647, 10), 214748365);
  EXPECT_EQ(ceiling_s16(32767, 16), 2048);
  EXPECT_EQ(ceiling_s64(-5, 0), 0);
  EXPECT_EQ(ceiling_s64(INT64_MIN, -1), INT64_MIN);
  EXPECT_EQ(ceiling_sw(INT64_MIN, 3), -3074457345618258603);
  EXPECT_EQ(err(), "");
}

TEST_F(CeilingTest, UnsignedZeroDivisorIsReported)
{
  EXPECT_EQ(ceiling_u32(5, 0), 0u);
  EXPECT_EQ(err(), "ceiling_u32: division by zero\n");
  EXPECT_EQ(ceiling_u8(5, 0), 0);
  EXPECT_EQ(err(), "ceiling_u8: division by zero\n");
  EXPECT_EQ(ceiling_uw(5, 0), 0u);
  EXPECT_EQ(err(), "ceiling_uw: division by zero\n");
}

} // namespace
