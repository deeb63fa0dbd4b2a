/*
 * Checks arithmetic, construction, parsing and conversion of Ratio values through the Rat, Int and
 * TagBox owners, whose destructors release operands and results alike. Operands are read part by
 * part from decimal text, so they may be out of lowest terms, and results are compared as
 * "numerator/denominator" text. Reports gather in the captured error text, and each err() call is
 * expected to give only what came since the last one. Where a refusal asserts in the debug build,
 * EXPECT_FAILS expects death there and a null answer with the report elsewhere.
 */
#include <cmath>
#include "number_test.h"

namespace {

class RatioTest : public Captured {};

TEST_F(RatioTest, ArithmeticResultsAreInLowestTerms)
{
  using Op = Ratio * (*) (const Ratio *, const Ratio *, Ratio *);
  // Reduction happens even when the value stays the same: 2/4 + 0/1 gives 1/2. The sign ends up on
  // the numerator: 1/2 divided by -1/3 gives -3/2.
  const struct { Op op; const char *an, *ad, *bn, *bd, *result; } cases[] = {
    {ratio_add, "1", "2", "1", "3", "5/6"},
    {ratio_add, "1", "2", "1", "2", "1/1"},
    {ratio_add, "2", "4", "0", "1", "1/2"},
    {ratio_sub, "1", "2", "1", "2", "0/1"},
    {ratio_sub, "1", "3", "1", "2", "-1/6"},
    {ratio_mul, "2", "3", "3", "2", "1/1"},
    {ratio_mul, "-2", "4", "6", "8", "-3/8"},
    {ratio_div, "1", "2", "-1", "3", "-3/2"},
    {ratio_div, "-1", "2", "-1", "4", "2/1"},
    {ratio_pow, "2", "3", "3", "1", "8/27"},
    {ratio_pow, "2", "4", "2", "1", "1/4"},
    {ratio_pow, "2", "3", "0", "1", "1/1"},
    {ratio_pow, "0", "1", "0", "1", "1/1"},
    {ratio_pow, "-1", "2", "3", "1", "-1/8"},
  };
  for (const auto &c : cases) {
    Rat a(c.an, c.ad), b(c.bn, c.bd), r;
    ASSERT_EQ(c.op(&a.r, &b.r, &r.r), &r.r) << c.result;
    EXPECT_EQ(ratio_text(&r.r), c.result);
    // The first operand must keep its parts: 2/4 still reads 2/4 after being squared to 1/4.
    EXPECT_EQ(ratio_text(&a.r), std::string(c.an) + "/" + c.ad);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(RatioTest, SimplifyNegAndSqrtKeepTheirShape)
{
  Rat two_four("2", "4"), zero("0", "7"), r1, r2;
  EXPECT_EQ(ratio_text(ratio_simplify(&zero.r, &r1.r)), "0/1");
  EXPECT_EQ(ratio_text(ratio_neg(&two_four.r, &r2.r)), "-2/4");
  // Each part is rooted alone and rounded down, without reducing first: 8/18 gives 2/4, because 2
  // and 4 are the whole roots of 8 and 18. Reducing to 4/9 first would give 2/3.
  const struct { const char *n, *d, *result; } roots[] = {
    {"4", "9", "2/3"}, {"8", "18", "2/4"}, {"2", "1", "1/1"},
  };
  for (const auto &c : roots) {
    Rat a(c.n, c.d);
    TagBox t;
    ASSERT_EQ(ratio_sqrt(&a.r, &t.t), &t.t);
    EXPECT_EQ(t.t.type, TAG_RATIO);
    EXPECT_EQ(ratio_text(&t.t.data.ratio), c.result);
  }
}

TEST_F(RatioTest, Refusals)
{
  Rat a("1", "2"), zero("0", "1"), neg("-1", "4"), r;
  // 4294967296 is 2^32, the smallest exponent above U32_MAX.
  Rat big("4294967296", "1"), m1("-1", "1"), half("1", "2");
  TagBox t;
  EXPECT_FAILS(ratio_div(&a.r, &zero.r, &r.r),
               "ratio_div: division by zero\n");
  EXPECT_FAILS(ratio_pow(&a.r, &big.r, &r.r), "ratio_pow: b > U32_MAX\n");
  EXPECT_FAILS(ratio_sqrt(&neg.r, &t.t), "ratio_sqrt: not implemented\n");
  // Left open by the operators' contract: reported, never an assertion.
  EXPECT_EQ(ratio_pow(&a.r, &m1.r, &r.r), nullptr);
  EXPECT_EQ(err(), "ratio_pow: negative exponent not supported\n");
  EXPECT_EQ(ratio_pow(&a.r, &half.r, &r.r), nullptr);
  EXPECT_EQ(err(), "ratio_pow: exponent is not an integer\n");
}

TEST_F(RatioTest, ConstructorsKeepThePartsGiven)
{
  // Nothing is reduced here, and each part takes its own base prefix: 0x10 is 16 and 0b100 is 4.
  const struct { const char *text; const char *result; } ok[] = {
    {"1/2", "1/2"}, {"2/4", "2/4"}, {"-3/6", "-3/6"},
    {"0x10/0b100", "16/4"},
  };
  for (const auto &c : ok) {
    Rat r;
    ASSERT_EQ(ratio_init_1(&r.r, c.text), &r.r) << c.text;
    EXPECT_EQ(ratio_text(&r.r), c.result);
  }
  EXPECT_EQ(err(), "");
  Rat r, i;
  Int seven("-7");
  EXPECT_EQ(ratio_text(ratio_init_integer(&r.r, &seven.i)), "-7/1");
  EXPECT_EQ(ratio_text(ratio_init_zero(&i.r)), "0/1");
  Rat f1, f2, f3, s1, u1;
  // Fractions are cut toward zero, so -0.5 gives 0 and -3.5 gives -3, over a denominator of 1.
  EXPECT_EQ(ratio_text(ratio_init_f64(&f1.r, -0.5)), "0/1");
  EXPECT_EQ(ratio_text(ratio_init_f64(&f2.r, 2.75)), "2/1");
  EXPECT_EQ(ratio_text(ratio_init_f32(&f3.r, -3.5f)), "-3/1");
  EXPECT_EQ(ratio_text(ratio_init_s8(&s1.r, -128)), "-128/1");
  EXPECT_EQ(ratio_text(ratio_init_uw(&u1.r, UINT64_MAX)),
            "18446744073709551615/1");
  Rat e;
  ratio_init(&e.r);
  EXPECT_EQ(e.r.numerator.dp, nullptr);
  EXPECT_EQ(e.r.denominator.dp, nullptr);
}

TEST_F(RatioTest, TextThatIsNotOneRatioIsRefused)
{
  // The report sets the text's length against the parser's answer: in "1/2x" three of four bytes
  // were read.
  const struct { const char *text, *report; } cases[] = {
    {"1/2x", "ratio_init_1: invalid ratio: \"1/2x\", (Uw) 4 != (Sw) 3"},
    {"1/0", "ratio_init_1: invalid ratio: \"1/0\", (Uw) 3 != (Sw) -1"},
    {"1/-2", "ratio_init_1: invalid ratio: \"1/-2\", (Uw) 4 != (Sw) -1"},
    {"12", "ratio_init_1: invalid ratio: \"12\", (Uw) 2 != (Sw) 0"},
    {"", "ratio_init_1: invalid ratio: \"\", (Uw) 0 != (Sw) -1"},
  };
  for (const auto &c : cases) {
    Rat r;
    EXPECT_FAILS(ratio_init_1(&r.r, c.text), c.report);
  }
  Rat r;
  // Null text answers null without a report in either build, so EXPECT_FAILS would not fit.
  EXPECT_EQ(ratio_init_1(&r.r, nullptr), nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(RatioTest, NonFiniteFloatGivesZero)
{
  Rat r;
  if (debug_build()) {
    EXPECT_DEATH(ratio_init_f64(&r.r, NAN), "");
    return;
  }
  // Unlike a refusal, the call answers its destination, and the report comes from the integer
  // conversion.
  ASSERT_EQ(ratio_init_f64(&r.r, NAN), &r.r);
  EXPECT_EQ(ratio_text(&r.r), "0/1");
  EXPECT_EQ(err(), "integer_set_f64: Value out of range\n");
  Rat s;
  ASSERT_EQ(ratio_init_f32(&s.r, INFINITY), &s.r);
  EXPECT_EQ(ratio_text(&s.r), "0/1");
  EXPECT_EQ(err(), "integer_set_f32: Value out of range\n");
}

TEST_F(RatioTest, ConversionsNarrowEachPartFirst)
{
  Rat a("7", "2"), b("-7", "2"), c("1000", "999"), d("1", "256"),
    e("1000", "257"), f("-128", "255"), g("1", "4"), h("-1", "3");
  EXPECT_EQ(ratio_to_s32(&a.r), 3);
  EXPECT_EQ(ratio_to_s32(&b.r), -3);
  // As S8, 1000 becomes -24 and 999 becomes -25, whose quotient is cut to 0.
  EXPECT_EQ(ratio_to_s8(&c.r), 0);
  // 256 becomes 0 as U8, and the zero divisor answers 0.
  EXPECT_EQ(ratio_to_u8(&d.r), 0);
  // 1000 becomes 232 and 257 becomes 1.
  EXPECT_EQ(ratio_to_u8(&e.r), 232);
  // -128 / -1 does not fit S8 and wraps, without a trap.
  EXPECT_EQ(ratio_to_s8(&f.r), -128);
  // -7 wraps to 2^64 - 7 before it is halved.
  EXPECT_EQ(ratio_to_u64(&b.r), 9223372036854775804u);
  EXPECT_EQ(ratio_to_f64(&g.r), 0.25);
  EXPECT_EQ(ratio_to_f32(&h.r), -1.0f / 3.0f);
  // 400 nines exceed the range of F64, so both parts become infinite and their quotient is NaN.
  std::string huge(400, '9');
  Rat big(huge.c_str(), huge.c_str());
  EXPECT_TRUE(std::isnan(ratio_to_f64(&big.r)));
  Rat zero5("0", "5"), zero1("0", "1");
  EXPECT_TRUE(ratio_is_zero(&zero5.r));
  EXPECT_FALSE(ratio_is_zero(&h.r));
  EXPECT_TRUE(ratio_is_negative(&h.r));
  EXPECT_FALSE(ratio_is_negative(&zero1.r));
}

TEST_F(RatioTest, Cast)
{
  const Sym *ratio = &g_sym_Ratio;
  Rat src("3", "6");
  Int big("-100000000000000000000");
  // make_tag copies bytes only, so these tags borrow the digits of big and src. They must not be
  // cleaned, and both owners must outlive them.
  const struct { Tag tag; const char *result; } cases[] = {
    {make_tag<F64>(TAG_F64, 2.75), "2/1"},
    {make_tag<F32>(TAG_F32, -0.5f), "0/1"},
    {make_tag<U8>(TAG_U8, 5), "5/1"},
    {make_tag<S16>(TAG_S16, -300), "-300/1"},
    {make_tag(TAG_INTEGER, big.i), "-100000000000000000000/1"},
    {make_tag(TAG_RATIO, src.r), "3/6"},
  };
  for (const auto &c : cases) {
    Rat r;
    ASSERT_EQ(ratio_init_cast(&r.r, &ratio, &c.tag), &r.r) << c.result;
    EXPECT_EQ(ratio_text(&r.r), c.result);
  }
  Rat r;
  Tag b = make_tag<U8>(TAG_BOOL, 1);
  EXPECT_FAILS(ratio_init_cast(&r.r, &ratio, &b),
               "ratio_init_cast: invalid tag type\n");
}

TEST_F(RatioTest, CellsOwnTheirRatio)
{
  TagBox src, copy;
  src.t.type = TAG_RATIO;
  ASSERT_TRUE(ratio_init_1(&src.t.data.ratio, "2/4"));
  ASSERT_EQ(tag_init_copy(&copy.t, &src.t), &copy.t);
  // Changing the source after the copy shows that the copy has digits of its own.
  integer_set_s32(&src.t.data.ratio.numerator, 9);
  EXPECT_EQ(ratio_text(&copy.t.data.ratio), "2/4");
}

} // namespace
