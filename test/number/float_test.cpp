/*
 * Covers F32 and F64: casts from other tagged types, clamping, random draws and copies. Casts
 * round to the nearest value the target can hold, and too large a value becomes infinity. Unlike
 * the fixed-width integers, floats refuse Void and Str, and a refusal prints a single line and
 * leaves the destination alone.
 */
#include <cmath>
#include "number_test.h"

namespace {

class FloatTest : public Captured {};

TEST_F(FloatTest, Casts)
{
  const Sym *f32 = &g_sym_F32, *f64 = &g_sym_F64;
  Rat third("1", "3");
  Int big("100000000000000000000");
  Tag ratio = make_tag(TAG_RATIO, third.r);
  Tag integer = make_tag(TAG_INTEGER, big.i);
  // This is 2^24 + 1, the first whole number an F32 cannot hold; it rounds to 16777216 there but
  // stays exact as F64.
  Tag u32 = make_tag<U32>(TAG_U32, 16777217);
  Tag huge = make_tag<F64>(TAG_F64, 1e300);
  Tag nan = make_tag<F64>(TAG_F64, NAN);
  Tag boolean = make_tag<U8>(TAG_BOOL, 3);
  Tag character = make_tag<Character>(TAG_CHARACTER, 0x10FFFF);
  // One above the minimum needs 63 bits, more than an F64 keeps, so it rounds to -2^63.
  Tag s64 = make_tag<S64>(TAG_S64, INT64_MIN + 1);
  Tag f = make_tag<F32>(TAG_F32, 0.1f);
  F32 a = 0;
  F64 b = 0;
  EXPECT_EQ(*f64_init_cast(&b, &f64, &ratio), 0.3333333333333333);
  EXPECT_EQ(*f32_init_cast(&a, &f32, &ratio), 1.0f / 3.0f);
  EXPECT_EQ(*f32_init_cast(&a, &f32, &u32), 16777216.0f);
  EXPECT_EQ(*f64_init_cast(&b, &f64, &u32), 16777217.0);
  EXPECT_EQ(*f32_init_cast(&a, &f32, &huge), INFINITY);
  EXPECT_TRUE(std::isnan(*f32_init_cast(&a, &f32, &nan)));
  EXPECT_EQ(*f64_init_cast(&b, &f64, &boolean), 1.0);
  EXPECT_EQ(*f64_init_cast(&b, &f64, &character), 1114111.0);
  EXPECT_EQ(*f64_init_cast(&b, &f64, &s64), -9223372036854775808.0);
  EXPECT_EQ(*f64_init_cast(&b, &f64, &integer), 1e20);
  EXPECT_EQ(*f32_init_cast(&a, &f32, &integer), 1e20f);
  // Widening keeps the rounding error of the F32, so the result is not the F64 0.1.
  EXPECT_EQ(*f64_init_cast(&b, &f64, &f), static_cast<F64>(0.1f));
  EXPECT_EQ(err(), "");
}

TEST_F(FloatTest, CastRefusalsHaveNoStackTrace)
{
  const Sym *f32 = &g_sym_F32, *f64 = &g_sym_F64, *other = sym_1("Real");
  Str s;
  str_init_1(&s, nullptr, "1.5");
  Tag str = make_tag(TAG_STR, s);
  Tag v = make_tag<U8>(TAG_VOID, 0);
  F64 b = 7;
  F32 a = 7;
  EXPECT_EQ(f64_init_cast(&b, &f64, &v), nullptr);
  EXPECT_EQ(err(), "f64_init_cast: cannot cast Void to F64\n");
  EXPECT_EQ(f64_init_cast(&b, &f64, &str), nullptr);
  EXPECT_EQ(err(), "f64_init_cast: cannot cast Str to F64\n");
  EXPECT_EQ(f32_init_cast(&a, &other, &str), nullptr);
  EXPECT_EQ(err(), "f32_init_cast: cannot cast Str to Real aka F32\n");
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
}

TEST_F(FloatTest, Clamp)
{
  EXPECT_EQ(f32_clamp(5, 0, 1), 1);
  EXPECT_EQ(f32_clamp(-5, 0, 1), 0);
  EXPECT_EQ(f32_clamp(0.5f, 0, 1), 0.5f);
  EXPECT_TRUE(std::isnan(f32_clamp(NAN, 0, 1)));
  // With crossed limits the nearer test decides: -5 is below the low limit 2 and gives 2, while 5
  // is above the high limit 1 and gives 1.
  EXPECT_EQ(f32_clamp(-5, 2, 1), 2);
  EXPECT_EQ(f32_clamp(5, 2, 1), 1);
}

TEST_F(FloatTest, RandomLiesInTheClosedUnitInterval)
{
  bool low = false, high = false;
  for (int i = 0; i < 2000; i++) {
    F32 a = f32_random();
    F64 b = -1;
    EXPECT_EQ(f64_random(&b), &b);
    EXPECT_GE(a, 0.0f);
    EXPECT_LE(a, 1.0f);
    EXPECT_GE(b, 0.0);
    EXPECT_LE(b, 1.0);
    // Draws must land in both halves of the interval, which rules out a constant result.
    low |= b < 0.5;
    high |= b >= 0.5;
  }
  EXPECT_TRUE(low && high);
  F32 c;
  EXPECT_EQ(*f32_init_copy(&c, 2.5f), 2.5f);
  F64 d;
  // -0.0 compares equal to 0.0, so the sign of zero is not part of this check.
  EXPECT_EQ(*f64_init_copy(&d, -0.0), 0.0);
}

} // namespace
