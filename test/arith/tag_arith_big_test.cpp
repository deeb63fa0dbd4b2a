// The routes of the operators through Integers and Ratios, and the
// operators' own reports on top of those of the numbers.
#include <cmath>
#include "number_test.h"
#include "tag_arith_test.h"

namespace {

class TagOpBigTest : public Captured {};

struct Case {
  const char *what;
  BinaryOp op;
  Tag a;
  Tag b;
  const char *expected;
};

void check (const Case *cases, size_t n)
{
  for (size_t i = 0; i < n; i++)
    EXPECT_EQ(run(cases[i].op, cases[i].a, cases[i].b), cases[i].expected)
      << cases[i].what;
}

// Takes the row count from sizeof, so it needs the array itself; a pointer to the rows would give
// a wrong count.
#define CHECK(cases) check(cases, sizeof(cases) / sizeof(*cases))

// The low eight bits are 00000101, so a mask with 255 leaves 5, while the value itself is too wide
// for every machine type.
const char *two_70_5 = "1180591620717411303429";   // 2^70 + 5

// Integer results shrink to the smallest machine type that holds them: 2^64 + -1 becomes a U64,
// and a number plus its negation becomes U8 0. A Ratio stays a Ratio even when whole, as in 1/2 +
// 1/2 = 1/1. A float that meets a Ratio enters as its whole part, so 2.5 + 1/2 is 2 + 1/2 = 5/2.
TEST_F(TagOpBigTest, IntegerAndRatioRoutes)
{
  // In the Integer - F32 row, 16777217 is 2^24 + 1, which a float cannot hold. The expected
  // 16777216 requires subtracting before rounding to F32; rounding first would give 16777215.
  // Division truncates towards zero (-7 / 2 = -3), but the modulo rows take the sign of the
  // divisor: -7 mod 2 = 1 and 7 mod -2 = -1.
  const Case cases[] = {
    {"Integer + its negation", tag_add, integer("123456789012345678901234"),
     integer("-123456789012345678901234"), "U8 0"},
    {"Integer 2^64 + S8 -1", tag_add, integer("18446744073709551616"),
     s8(-1), "U64 18446744073709551615"},
    {"Integer + F64", tag_add, integer("2"), f64(0.5), "F64 2.5"},
    {"Integer + F32", tag_add, integer("2"), f32(0.5f), "F32 2.5"},
    {"Ratio 1/2 + Ratio 1/2", tag_add, ratio("1", "2"), ratio("1", "2"),
     "Ratio 1/1"},
    {"F64 2.5 + Ratio 1/2", tag_add, f64(2.5), ratio("1", "2"),
     "Ratio 5/2"},
    {"U8 1 + Ratio 1/3", tag_add, u8(1), ratio("1", "3"), "Ratio 4/3"},
    {"Integer - F32", tag_sub, integer("16777217"), f32(1), "F32 16777216"},
    {"Ratio - F32", tag_sub, ratio("1", "2"), f32(1), "Ratio -1/2"},
    {"Integer - U8", tag_sub, integer("18446744073709551616"), u8(1),
     "U64 18446744073709551615"},
    {"Integer * U8 0", tag_mul, integer("99999999999999999999"), u8(0),
     "U8 0"},
    {"Integer * F32", tag_mul, integer("3"), f32(0.5f), "F32 1.5"},
    {"Ratio 2/3 * U8 3", tag_mul, ratio("2", "3"), u8(3), "Ratio 2/1"},
    {"F64 * Ratio", tag_mul, f64(2), ratio("1", "4"), "Ratio 1/2"},
    {"Uw max / S8 -1", tag_div, uw(UW_MAX), s8(-1),
     "Integer -18446744073709551615"},
    {"U64 10 / S8 -3", tag_div, u64(10), s8(-3), "S8 -3"},
    {"S8 -7 / U64 2", tag_div, s8(-7), u64(2), "S8 -3"},
    {"Integer 10^20 / U8 10", tag_div, integer("100000000000000000000"),
     u8(10), "U64 10000000000000000000"},
    {"S8 1 / Ratio 1/2", tag_div, s8(1), ratio("1", "2"), "Ratio 2/1"},
    {"U8 1 / Ratio 1/2", tag_div, u8(1), ratio("1", "2"), "Ratio 2/1"},
    {"Ratio 1/2 / U8 2", tag_div, ratio("1", "2"), u8(2), "Ratio 1/4"},
    {"F32 / Integer", tag_div, f32(3), integer("2"), "F32 1.5"},
    {"Integer / F32", tag_div, integer("3"), f32(2), "F32 1.5"},
    {"Integer -7 mod U8 2", tag_mod, integer("-7"), u8(2), "U8 1"},
    {"S8 -7 mod Integer 2", tag_mod, s8(-7), integer("2"), "U8 1"},
    {"Integer 7 mod S8 -2", tag_mod, integer("7"), s8(-2), "S8 -1"},
    {"U64 max mod S8 -2", tag_mod, u64(U64_MAX), s8(-2), "S8 -1"},
    {"S8 -7 mod Uw 2", tag_mod, s8(-7), uw(2), "U8 1"},
    {"U8 7 mod Sw -2", tag_mod, u8(7), sw(-2), "S8 -1"},
    {"Integer 7 mod F32 2", tag_mod, integer("7"), f32(2), "F64 1"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
}

TEST_F(TagOpBigTest, Power)
{
  // Whole powers are narrowed by value: 2^7 = 128 still fits a U8, 2^8 needs a U16, 2^63 a U64 and
  // 2^64 an Integer. With a Ratio on either side the float operand again counts by its whole part,
  // so (1/2)^2.9 is (1/2)^2 = 1/4. The U64 max exponent is odd, hence -1 stays -1.
  const Case cases[] = {
    {"U8 2 ^ U8 10", tag_pow, u8(2), u8(10), "U16 1024"},
    {"U8 2 ^ U8 7", tag_pow, u8(2), u8(7), "U8 128"},
    {"U8 2 ^ U8 8", tag_pow, u8(2), u8(8), "U16 256"},
    {"U8 2 ^ U8 63", tag_pow, u8(2), u8(63), "U64 9223372036854775808"},
    {"U8 2 ^ U8 64", tag_pow, u8(2), u8(64),
     "Integer 18446744073709551616"},
    {"U64 max ^ U8 2", tag_pow, u64(U64_MAX), u8(2),
     "Integer 340282366920938463426481119284349108225"},
    {"S8 -2 ^ U8 3", tag_pow, s8(-2), u8(3), "S8 -8"},
    {"S8 -2 ^ U8 2", tag_pow, s8(-2), u8(2), "U8 4"},
    {"S8 -1 ^ U64 max", tag_pow, s8(-1), u64(U64_MAX), "S8 -1"},
    {"U8 0 ^ U8 0", tag_pow, u8(0), u8(0), "U8 1"},
    {"Sw 5 ^ Uw 1", tag_pow, sw(5), uw(1), "U8 5"},
    {"F32 2 ^ F32 0.5", tag_pow, f32(2), f32(0.5f), "F32 1.41421354"},
    {"F64 2 ^ S8 -1", tag_pow, f64(2), s8(-1), "F64 0.5"},
    {"U8 3 ^ F64 2", tag_pow, u8(3), f64(2), "F64 9"},
    {"S32 2 ^ F32 3", tag_pow, s32(2), f32(3), "F32 8"},
    {"F32 2 ^ Integer 3", tag_pow, f32(2), integer("3"), "F32 8"},
    {"Integer 2 ^ F32 3", tag_pow, integer("2"), f32(3), "F32 8"},
    {"F32 ^ F64", tag_pow, f32(2), f64(2), "F64 4"},
    {"Ratio 1/2 ^ U8 3", tag_pow, ratio("1", "2"), u8(3), "Ratio 1/8"},
    {"Ratio 1/2 ^ F64 2.9", tag_pow, ratio("1", "2"), f64(2.9),
     "Ratio 1/4"},
    {"F32 2.5 ^ Ratio 2/1", tag_pow, f32(2.5f), ratio("2", "1"),
     "Ratio 4/1"},
    {"Ratio 2/1 ^ U8 0", tag_pow, ratio("2", "1"), u8(0), "Ratio 1/1"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");

  // a is the base also when only b is a Complex; the parts are F64.
  Complex i = {u8(0), u8(1)};
  // The Complex operands live on the stack and must not be cleaned; only the result r is.
  Tag ci = cell(TAG_PCOMPLEX, &i), two = u8(2), r;
  ASSERT_TRUE(tag_pow(&ci, &two, &r));
  ASSERT_EQ(r.type, (TagType) TAG_PCOMPLEX);
  EXPECT_EQ(r.data.pcomplex->x.type, (TagType) TAG_F64);
  EXPECT_NEAR(r.data.pcomplex->x.data.f64, -1.0, 1e-12);
  EXPECT_NEAR(r.data.pcomplex->y.data.f64, 0.0, 1e-12);
  tag_clean(&r);
  Complex c2 = {u8(2), u8(0)};
  Tag real2 = cell(TAG_PCOMPLEX, &c2), three = u8(3);
  ASSERT_TRUE(tag_pow(&three, &real2, &r));
  // 3^2 = 9 tells the operand order apart, since swapped operands would give 2^3 = 8.
  EXPECT_NEAR(r.data.pcomplex->x.data.f64, 9.0, 1e-12);
  tag_clean(&r);
  EXPECT_EQ(err(), "");
}

// AND narrows its result by value, while OR and XOR on the Integer route stay Integer even for 3.
// Next to an Sw or Uw the Integer counts only by its low 64 bits: 2^64 has none set there, so Sw
// -1 & 2^64 is 0 and Uw 1 | 2^64 is 1.
TEST_F(TagOpBigTest, BitwiseAndShiftsOnIntegers)
{
  // Shifts of an Integer round down (-5 >> 1 = -3), and a negative count turns the direction
  // round: 1 << -1 is 1 >> 1 = 0. When only the count is an Integer, the result is cut back to the
  // type of the value, so 255 << 1 = 510 becomes U8 254. Such a count does not wrap at 32: U8 1 <<
  // Integer 32 is 0.
  const Case cases[] = {
    {"2^70+5 & U8 255", tag_band, integer(two_70_5), u8(255), "U8 5"},
    {"U8 255 & 2^70+5", tag_band, u8(255), integer(two_70_5), "U8 5"},
    {"-2^70 & S8 -1", tag_band, integer("-1180591620717411303424"), s8(-1),
     "Integer -1180591620717411303424"},
    {"Integer -1 & U64 max", tag_band, integer("-1"), u64(U64_MAX),
     "U64 18446744073709551615"},
    {"S64 -1 & U64 max", tag_band, s64(-1), u64(U64_MAX),
     "U64 18446744073709551615"},
    {"Sw -1 & Integer 2^64", tag_band, sw(-1),
     integer("18446744073709551616"), "U8 0"},
    {"S64 -1 | U64 0", tag_bor, s64(-1), u64(0), "Integer -1"},
    {"U64 1 | U8 2", tag_bor, u64(1), u8(2), "Integer 3"},
    {"Uw 1 | Integer 2^64", tag_bor, uw(1), integer("18446744073709551616"),
     "Uw 1"},
    {"Integer 1 ^ U8 3", tag_bxor, integer("1"), u8(3), "Integer 2"},
    {"Integer 1 << U8 100", tag_shift_left, integer("1"), u8(100),
     "Integer 1267650600228229401496703205376"},
    {"Integer 256 >> U8 4", tag_shift_right, integer("256"), u8(4),
     "Integer 16"},
    {"Integer -5 >> U8 1", tag_shift_right, integer("-5"), u8(1),
     "Integer -3"},
    {"Integer 256 >> U32 1", tag_shift_right, integer("256"), u32(1),
     "Integer 128"},
    {"Integer 256 >> Character 1", tag_shift_right, integer("256"),
     character(1), "Integer 128"},
    {"Integer 1 << S8 -1", tag_shift_left, integer("1"), s8(-1),
     "Integer 0"},
    {"Integer -1 >> U64 2^40", tag_shift_right, integer("-1"),
     u64(1ull << 40), "Integer -1"},
    {"S8 -5 >> Integer 1", tag_shift_right, s8(-5), integer("1"), "S8 -3"},
    {"U8 255 << Integer 1", tag_shift_left, u8(255), integer("1"),
     "U8 254"},
    {"U8 1 << Integer 8", tag_shift_left, u8(1), integer("8"), "U8 0"},
    {"U8 1 << Integer 32", tag_shift_left, u8(1), integer("32"), "U8 0"},
    {"Bool true << Integer 1", tag_shift_left, boolean(1), integer("1"),
     "Bool 2"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
  // The same count is accepted for a right shift above, where -1 simply stays -1. A left shift
  // would need a result of more than 2^40 bits, so it is refused.
  Tag a = integer("3"), b = u64(1ull << 40), r;
  EXPECT_EQ(tag_shift_left(&a, &b, &r), nullptr);
  EXPECT_EQ(err(), "tag_shift_left: count too large\n");
  drop(a);
}

// Failures of the numbers come with their own reports; the operators
// add none and leave dest untouched.
TEST_F(TagOpBigTest, FailuresOfTheBigRoutes)
{
  // The reports show the route taken: a signed value with a U64, such as S8 1 / U64 0, goes
  // through Integers and fails in integer_div, not in tag_div. The exponent 4294967296 is U32_MAX
  // + 1, the first one that ratio_pow refuses. Rows leave out asserts unless it is false.
  struct { BinaryOp op; Tag a; Tag b; const char *report;
           bool asserts = true; } cases[] = {
    {tag_div, integer("1"), u8(0), "integer_div: Value out of range\n"},
    {tag_div, s8(1), u64(0), "integer_div: Value out of range\n"},
    {tag_mod, integer("1"), u8(0), "integer_mod: Value out of range\n"},
    {tag_mod, u64(1), s8(0), "integer_mod: Value out of range\n"},
    {tag_div, ratio("1", "2"), u8(0), "ratio_div: division by zero\n"},
    {tag_pow, u8(2), s8(-1),
     "integer_pow: negative exponent not supported\n"},
    {tag_pow, ratio("1", "2"), s8(-1),
     "ratio_pow: negative exponent not supported\n", false},
    {tag_pow, ratio("1", "2"), u64(4294967296ull),
     "ratio_pow: b > U32_MAX\n"},
  };
  for (auto &c : cases) {
    // An arbitrary value of a type no row would produce; finding it again below proves that dest
    // was not written.
    Tag r = u16(4242);
    if (c.asserts) {
      EXPECT_FAILS(c.op(&c.a, &c.b, &r), c.report);
    }
    else {
      EXPECT_EQ(c.op(&c.a, &c.b, &r), nullptr);
      EXPECT_EQ(err(), c.report);
    }
    EXPECT_EQ(show(r), "U16 4242");
    drop(c.a);
    drop(c.b);
  }
}

TEST_F(TagOpBigTest, UnaryOperators)
{
  Tag r;
  Tag half = ratio("-1", "2");
  ASSERT_TRUE(tag_neg(&half, &r));
  EXPECT_EQ(show(r), "Ratio 1/2");
  drop(r);
  drop(half);
  Tag big = integer("-5");
  ASSERT_TRUE(tag_neg(&big, &r));
  EXPECT_EQ(show(r), "U8 5");
  drop(big);
  big = integer("18446744073709551616");
  // The complement of x is -x - 1 at unlimited width, so 2^64 gives -(2^64) - 1.
  ASSERT_TRUE(tag_bnot(&big, &r));
  EXPECT_EQ(show(r), "Integer -18446744073709551617");
  drop(r);
  ASSERT_TRUE(tag_sqrt(&big, &r));
  // An Integer root stays an Integer even though 2^32 would fit a machine type.
  EXPECT_EQ(show(r), "Integer 4294967296");
  drop(r);
  drop(big);

  Tag x = u8(16);
  ASSERT_TRUE(tag_sqrt(&x, &r));
  EXPECT_EQ(show(r), "F64 4");
  x = s8(-4);
  ASSERT_TRUE(tag_sqrt(&x, &r));
  ASSERT_EQ(r.type, (TagType) TAG_PCOMPLEX);
  // A negative machine value gives a Complex with real part U8 0 and the root of its magnitude as
  // the imaginary part: -4 becomes 0 + 2i. A negative Integer, further down, is refused instead.
  EXPECT_EQ(show(r.data.pcomplex->x), "U8 0");
  EXPECT_EQ(show(r.data.pcomplex->y), "F64 2");
  tag_clean(&r);
  x = f64(2);
  EXPECT_EQ(tag_sqrt(&x, &r), nullptr);
  EXPECT_EQ(err(), "tag_sqrt: invalid tag type: F64\n");
  Tag neg = integer("-4");
  r = u8(7);
  EXPECT_FAILS(tag_sqrt(&neg, &r), "integer_sqrt: not implemented\n");
  EXPECT_EQ(show(r), "U8 7");
  drop(neg);

  Tag a = u8(1), b = u8(2);
  ASSERT_TRUE(tag_addi(&a, &b, &r));
  ASSERT_EQ(r.type, (TagType) TAG_PCOMPLEX);
  EXPECT_EQ(show(r.data.pcomplex->x), "U8 1");
  EXPECT_EQ(show(r.data.pcomplex->y), "U8 2");
  Tag c;
  ASSERT_TRUE(tag_addi(&r, &a, &c));    // (1 + 2i) + i = 1 + 3i
  EXPECT_EQ(show(c.data.pcomplex->x), "U8 1");
  EXPECT_EQ(show(c.data.pcomplex->y), "U8 3");
  tag_clean(&c);
  tag_clean(&r);
  EXPECT_EQ(err(), "");
}

} // namespace
