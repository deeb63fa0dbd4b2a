/*
 * Tests arbitrary-size Integers from creation by text, number or cast, through arithmetic, to
 * conversion back into fixed-width types. Most tests feed decimal strings in and compare decimal
 * strings out, so values wider than 64 bits can be checked exactly. Conversions to fixed-width
 * types wrap, whereas division and conversions from floats or ratios cut toward zero. An Integer
 * owns its digits, so copies must be deep and each record must be cleaned once. Failing operations
 * print a line, but unreadable text is refused silently.
 */
#include <cmath>
#include "number_test.h"

namespace {

class IntegerTest : public Captured {};

// The value of a fixed-width cell, widened for comparison.
std::string cell_value (const Tag &t)
{
  // Reads the field that matches the tag; the others would show unrelated bytes. An unexpected
  // type gives "?", which matches no decimal text and so fails the comparison.
  switch (t.type) {
  case TAG_U8:  return std::to_string(t.data.u8);
  case TAG_U16: return std::to_string(t.data.u16);
  case TAG_U32: return std::to_string(t.data.u32);
  case TAG_U64: return std::to_string(t.data.u64);
  case TAG_S8:  return std::to_string(t.data.s8);
  case TAG_S16: return std::to_string(t.data.s16);
  case TAG_S32: return std::to_string(t.data.s32);
  case TAG_S64: return std::to_string(t.data.s64);
  case TAG_INTEGER: return decimal(&t.data.integer);
  default: return "?";
  }
}

TEST_F(IntegerTest, ReduceGivesTheSmallestType)
{
  // Values from zero up take the smallest unsigned type and negative ones the smallest signed
  // type, so 255 is a U8 and -129 an S16. The rows sit on both sides of each limit, and past 64
  // bits the value stays an Integer.
  const struct { const char *value; TagType type; } cases[] = {
    {"0", TAG_U8}, {"5", TAG_U8}, {"255", TAG_U8}, {"256", TAG_U16},
    {"65535", TAG_U16}, {"65536", TAG_U32}, {"4294967295", TAG_U32},
    {"4294967296", TAG_U64}, {"18446744073709551615", TAG_U64},
    {"18446744073709551616", TAG_INTEGER},
    {"-1", TAG_S8}, {"-128", TAG_S8}, {"-129", TAG_S16},
    {"-32768", TAG_S16}, {"-32769", TAG_S32}, {"-2147483648", TAG_S32},
    {"-2147483649", TAG_S64}, {"-9223372036854775808", TAG_S64},
    {"-9223372036854775809", TAG_INTEGER},
  };
  for (const auto &c : cases) {
    Int a(c.value);
    TagBox t;
    // Filling the cell with a pattern makes bytes that integer_reduce fails to clear visible to
    // the later memcmp. The type is then set to TAG_VOID so that the cell counts as empty.
    memset(&t.t, 0xAB, sizeof(t.t));
    t.t.type = TAG_VOID;
    ASSERT_EQ(integer_reduce(&a.i, &t.t), &t.t) << c.value;
    EXPECT_EQ(t.t.type, c.type) << c.value;
    EXPECT_EQ(cell_value(t.t), c.value);
    if (c.type != TAG_INTEGER) {
      // The constructors leave every other byte of the cell zero.
      Tag expected;
      memset(&expected, 0, sizeof(expected));
      expected.type = t.t.type;
      // Copies the 8 bytes that hold the widest fixed type, so the comparison is about the rest of
      // the cell: larger union space and padding.
      memcpy(&expected.data, &t.t.data, 8);
      EXPECT_EQ(memcmp(&expected, &t.t, sizeof(Tag)), 0) << c.value;
    }
  }
  EXPECT_EQ(err(), "");
}

TEST_F(IntegerTest, NeedsCastOnlyInsideTheFixedRanges)
{
  // True means the value fits S64 or U64, from -2^63 to 2^64 - 1. These are the values that
  // integer_reduce turns into a fixed-width type.
  const struct { const char *value; bool needs; } cases[] = {
    {"0", true}, {"-9223372036854775808", true},
    {"18446744073709551615", true}, {"18446744073709551616", false},
    {"-9223372036854775809", false},
  };
  for (const auto &c : cases) {
    Int a(c.value);
    EXPECT_EQ(integer_needs_cast(&a.i), c.needs) << c.value;
  }
}

TEST_F(IntegerTest, ConversionsWrap)
{
  Int i256("256"), i255("255"), m1("-1"), p64("18446744073709551616"),
    m129("-129"), big("-18446744073709551617");
  // The result is the value modulo the target's width in two's complement: 256 leaves 0 in a U8,
  // and -129 + 256 gives 127 in an S8.
  EXPECT_EQ(integer_to_u8(&i256.i), 0);
  EXPECT_EQ(integer_to_s8(&i255.i), -1);
  EXPECT_EQ(integer_to_u16(&m1.i), 65535);
  EXPECT_EQ(integer_to_u64(&m1.i), UINT64_MAX);
  EXPECT_EQ(integer_to_uw(&m1.i), UINT64_MAX);
  EXPECT_EQ(integer_to_s64(&p64.i), 0);
  EXPECT_EQ(integer_to_s8(&m129.i), 127);
  EXPECT_EQ(integer_to_s64(&big.i), -1);
  EXPECT_EQ(integer_to_u32(&m1.i), UINT32_MAX);
  // Floats do not wrap; 2^64 is a power of two and so is exact as F64.
  EXPECT_EQ(integer_to_f64(&p64.i), 18446744073709551616.0);
  EXPECT_EQ(integer_to_f32(&i255.i), 255.0f);
}

TEST_F(IntegerTest, BitsAndBytes)
{
  // A negative value counts one bit more than its magnitude: -128 takes 8 + 1 = 9 bits and
  // therefore 2 bytes. Zero still counts as one bit and one byte.
  const struct { const char *value; Uw bits; Uw bytes; } cases[] = {
    {"0", 1, 1}, {"1", 1, 1}, {"-1", 2, 1}, {"255", 8, 1},
    {"256", 9, 2}, {"-128", 9, 2},
  };
  for (const auto &c : cases) {
    Int a(c.value);
    EXPECT_EQ(integer_bits(&a.i), c.bits) << c.value;
    EXPECT_EQ(integer_bytes(&a.i), c.bytes) << c.value;
  }
}

TEST_F(IntegerTest, Arithmetic)
{
  using Op = Integer * (*) (const Integer *, const Integer *, Integer *);
  // integer_div cuts toward zero, while integer_mod takes the sign of the divisor. The two do not
  // recombine for mixed signs: -7 by 2 gives -3 and 1, and -3 * 2 + 1 is -5. The bit operations
  // treat a negative number as two's complement of unlimited width, so -1 has every bit set.
  const struct { Op op; const char *a, *b, *result; } cases[] = {
    {integer_add, "18446744073709551615", "1", "18446744073709551616"},
    {integer_sub, "0", "1", "-1"},
    {integer_mul, "-4294967296", "4294967296", "-18446744073709551616"},
    {integer_div, "-7", "2", "-3"},
    {integer_div, "7", "-2", "-3"},
    {integer_mod, "-7", "2", "1"},
    {integer_mod, "7", "-2", "-1"},
    {integer_gcd, "-12", "18", "6"},
    {integer_lcm, "4", "6", "12"},
    {integer_band, "-1", "255", "255"},
    {integer_bor, "-256", "15", "-241"},
    {integer_bxor, "-1", "1", "-2"},
    {integer_pow, "0", "0", "1"},
    {integer_pow, "-3", "0", "1"},
    {integer_pow, "3", "5", "243"},
    {integer_pow, "2", "100", "1267650600228229401496703205376"},
    {integer_pow, "-2", "61", "-2305843009213693952"},
  };
  for (const auto &c : cases) {
    Int a(c.a), b(c.b), r;
    ASSERT_EQ(c.op(&a.i, &b.i, &r.i), &r.i) << c.a << " " << c.b;
    EXPECT_EQ(decimal(&r.i), c.result) << c.a << " " << c.b;
    // Operands are only read.
    EXPECT_EQ(decimal(&a.i), c.a);
    EXPECT_EQ(decimal(&b.i), c.b);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(IntegerTest, UnaryAndShifts)
{
  Int zero("0"), five("5"), m5("-5"), one("1"), r1, r2, r3, r4, r5, r6, r7;
  EXPECT_EQ(decimal(integer_bnot(&zero.i, &r1.i)), "-1");
  EXPECT_EQ(decimal(integer_neg(&five.i, &r2.i)), "-5");
  EXPECT_EQ(decimal(integer_abs(&m5.i, &r3.i)), "5");
  EXPECT_EQ(decimal(integer_lshift(&one.i, 70, &r4.i)),
            "1180591620717411303424");
  // A negative count shifts right, rounding toward minus infinity.
  EXPECT_EQ(decimal(integer_lshift(&m5.i, -1, &r5.i)), "-3");
  // S32_MIN has no positive counterpart in an S32, so a shift that simply negates the count would
  // overflow. Shifting 5 right that far leaves 0.
  EXPECT_EQ(decimal(integer_lshift(&five.i, S32_MIN, &r6.i)), "0");
  EXPECT_EQ(decimal(integer_expt_u32(&zero.i, 0, &r7.i)), "1");
}

TEST_F(IntegerTest, ZeroDivisorIsReported)
{
  // The dividend is nonzero and the same for both operations, and each message names the one that
  // failed.
  Int a("-7"), zero("0"), r;
  EXPECT_FAILS(integer_div(&a.i, &zero.i, &r.i),
               "integer_div: Value out of range\n");
  EXPECT_FAILS(integer_mod(&a.i, &zero.i, &r.i),
               "integer_mod: Value out of range\n");
}

TEST_F(IntegerTest, NegativeExponentAndRootsAreRefused)
{
  Int two("2"), m1("-1"), m4("-4"), r;
  TagBox t;
  EXPECT_FAILS(integer_pow(&two.i, &m1.i, &r.i),
               "integer_pow: negative exponent not supported\n");
  // Negative roots are refused here, while the signed fixed-width members answer them with a
  // Complex. The cell stays TAG_VOID, so it holds nothing to release.
  EXPECT_FAILS(integer_sqrt(&m4.i, &t.t), "integer_sqrt: not implemented\n");
  EXPECT_EQ(t.t.type, TAG_VOID);
  EXPECT_FAILS(integer_sqrt_positive(&m4.i, &r.i),
               "integer_sqrt_positive: negative argument\n");
}

TEST_F(IntegerTest, SquareRoots)
{
  // Roots are rounded down to a whole number: 17 gives 4. The large value is 2^128, whose root
  // 2^64 is already too wide for a U64.
  Int a("17"), big("340282366920938463463374607431768211456"), r;
  TagBox t;
  ASSERT_EQ(integer_sqrt(&a.i, &t.t), &t.t);
  EXPECT_EQ(t.t.type, TAG_INTEGER);
  EXPECT_EQ(decimal(&t.t.data.integer), "4");
  ASSERT_EQ(integer_sqrt_positive(&big.i, &r.i), &r.i);
  EXPECT_EQ(decimal(&r.i), "18446744073709551616");
}

TEST_F(IntegerTest, FromFloatsAndRatios)
{
  Int a, b, c, d;
  EXPECT_EQ(decimal(integer_init_f64(&a.i, -2.9)), "-2");
  // The F32 nearest to 1e20 is 100000002004087734272, and it is converted digit for digit.
  EXPECT_EQ(decimal(integer_init_f32(&b.i, 1e20f)), "100000002004087734272");
  Rat r("-7", "2");
  EXPECT_EQ(decimal(integer_init_ratio(&c.i, &r.r)), "-3");
  // NaN and infinity have no whole value. The messages name the setters because the init functions
  // go through them.
  EXPECT_FAILS(integer_init_f64(&d.i, NAN),
               "integer_set_f64: Value out of range\n");
  EXPECT_FAILS(integer_init_f64(&d.i, -INFINITY),
               "integer_set_f64: Value out of range\n");
  EXPECT_FAILS(integer_init_f32(&d.i, NAN),
               "integer_set_f32: Value out of range\n");
}

TEST_F(IntegerTest, Setters)
{
  // Starts wide so that the setters have to replace a value with more digits than the new one.
  Int a("123456789012345678901234567890");
  EXPECT_EQ(decimal(integer_set_s32(&a.i, -5)), "-5");
  EXPECT_EQ(decimal(integer_set_u64(&a.i, UINT64_MAX)),
            "18446744073709551615");
  EXPECT_EQ(decimal(integer_set_sw(&a.i, INT64_MIN)),
            "-9223372036854775808");
  EXPECT_EQ(decimal(integer_set_f64(&a.i, 1e3)), "1000");
  // A failed setter leaves nothing to release.
  EXPECT_FAILS(integer_set_f64(&a.i, NAN),
               "integer_set_f64: Value out of range\n");
}

TEST_F(IntegerTest, Text)
{
  // A null value marks text that must be refused. Prefixes choose the base, underscores may
  // separate digits, and text after the number is ignored, but a plus sign or leading space is not
  // accepted. For example, "-0b101" is minus binary 101, which is -5.
  const struct { const char *text; const char *value; } cases[] = {
    {"12abc", "12"}, {"0x1F", "31"}, {"0Xff", "255"}, {"-0b101", "-5"},
    {"0o17", "15"}, {"1_000", "1000"}, {"-0", "0"},
    {"99999999999999999999999", "99999999999999999999999"},
    {"abc", nullptr}, {" 1", nullptr}, {"+1", nullptr}, {"", nullptr},
    {"-", nullptr},
  };
  for (const auto &c : cases) {
    Int a;
    Integer *r = integer_init_1(&a.i, c.text);
    if (c.value) {
      ASSERT_EQ(r, &a.i) << c.text;
      EXPECT_EQ(decimal(&a.i), c.value);
    }
    else
      EXPECT_EQ(r, nullptr) << c.text;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(IntegerTest, Cast)
{
  const Sym *integer = &g_sym_Integer;
  Int big("-99999999999999999999");
  Rat third("10", "3");
  Str s;
  str_init_1(&s, nullptr, "-42");
  Tag ttrue = make_tag<U8>(TAG_BOOL, 2);
  Tag character = make_tag<Character>(TAG_CHARACTER, 'A');
  Tag f = make_tag<F64>(TAG_F64, -2.9);
  Tag s8 = make_tag<S8>(TAG_S8, -5);
  Tag u64 = make_tag<U64>(TAG_U64, UINT64_MAX);
  Tag ig = make_tag(TAG_INTEGER, big.i);
  Tag ra = make_tag(TAG_RATIO, third.r);
  Tag str = make_tag(TAG_STR, s);
  // Bool 2 counts as true and gives 1, a character gives its code, and both -2.9 and 10/3 are cut
  // toward zero.
  const struct { const Tag *src; const char *value; } cases[] = {
    {&ttrue, "1"}, {&character, "65"}, {&f, "-2"}, {&s8, "-5"},
    {&u64, "18446744073709551615"}, {&ig, "-99999999999999999999"},
    {&ra, "3"}, {&str, "-42"},
  };
  for (const auto &c : cases) {
    Int a;
    ASSERT_EQ(integer_init_cast(&a.i, &integer, c.src), &a.i) << c.value;
    EXPECT_EQ(decimal(&a.i), c.value);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(IntegerTest, CastRefusal)
{
  const Sym *integer = &g_sym_Integer;
  const Sym *other = sym_1("Count");
  Tag list = make_tag<void *>(TAG_PLIST, nullptr);
  Int a;
  // The prefix is integer_cast rather than integer_init_cast, and no stack trace follows, unlike
  // the signed fixed-width members.
  EXPECT_FAILS(integer_init_cast(&a.i, &integer, &list),
               "integer_cast: cannot cast List to Integer\n");
  EXPECT_FAILS(integer_init_cast(&a.i, &other, &list),
               "integer_cast: cannot cast List to Count aka Integer\n");
}

TEST_F(IntegerTest, HeapRecordsAndCells)
{
  Integer *a = integer_new();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(integer_is_zero(a));
  // Zero is neither positive nor negative; a new Integer starts there.
  EXPECT_FALSE(integer_is_positive(a));
  integer_set_s64(a, -3);
  EXPECT_TRUE(integer_is_negative(a));
  Integer *b = integer_new_copy(a);
  ASSERT_NE(b, nullptr);
  // Changing a after the copy shows that b has its own digits.
  integer_set_s64(a, 4);
  EXPECT_EQ(decimal(b), "-3");
  EXPECT_TRUE(integer_is_positive(a));
  // The digits are released before the records that point to them; freeing a record first would
  // lose them.
  integer_clean(a);
  integer_clean(b);
  free(a);
  free(b);

  // A cell owns its Integer: copies are deep, cleaning releases it.
  Int big("123456789012345678901234567890");
  TagBox src, copy;
  src.t.type = TAG_INTEGER;
  ASSERT_TRUE(integer_init_copy(&src.t.data.integer, &big.i));
  ASSERT_EQ(tag_init_copy(&copy.t, &src.t), &copy.t);
  // Overwriting the source must not reach the copy, which still has to show the full 30 digits.
  integer_set_s32(&src.t.data.integer, 0);
  EXPECT_EQ(decimal(&copy.t.data.integer), "123456789012345678901234567890");
}

} // namespace
