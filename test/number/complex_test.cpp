/*
 * Exercises Complex records, whose parts x and y are tagged numbers that may differ in type.
 * Values are built from plain numbers or by cast, then raised to powers, tested for zero and
 * copied. Two rules run through the tests: a part keeps the type it was made from, except that
 * powers give F64 parts, and a copy never shares Integer digits with its source. Refusals give a
 * null pointer and one line of error text.
 */
#include <cmath>
#include "number_test.h"
#include "tag_arith_test.h"

namespace {

class ComplexTest : public Captured {};

// Zeroed first and cleaned at scope end, whether or not an init succeeded: c in Cast is cleaned
// although its casts were refused.
struct Cx {
  Complex c;
  Cx () { memset(&c, 0, sizeof(c)); }
  ~Cx () { complex_clean(&c); }
};

TEST_F(ComplexTest, ConvertedNumbersHaveAZeroU8ImaginaryPart)
{
  Cx a, b, c, d;
  ASSERT_EQ(complex_init_f64(&a.c, 1.5), &a.c);
  EXPECT_EQ(a.c.x.type, TAG_F64);
  EXPECT_EQ(a.c.x.data.f64, 1.5);
  EXPECT_EQ(a.c.y.type, TAG_U8);
  EXPECT_EQ(a.c.y.data.u8, 0);
  ASSERT_EQ(complex_init_s8(&b.c, -3), &b.c);
  EXPECT_EQ(b.c.x.type, TAG_S8);
  EXPECT_EQ(b.c.x.data.s8, -3);
  EXPECT_EQ(b.c.y.type, TAG_U8);
  ASSERT_EQ(complex_init(&c.c), &c.c);
  EXPECT_EQ(c.c.x.type, TAG_U8);
  EXPECT_EQ(c.c.y.type, TAG_U8);
  Rat r("2", "4");
  ASSERT_EQ(complex_init_ratio(&d.c, &r.r), &d.c);
  EXPECT_EQ(d.c.x.type, TAG_RATIO);
  // The ratio is stored with the terms it was given; 2/4 is not reduced to 1/2.
  EXPECT_EQ(ratio_text(&d.c.x.data.ratio), "2/4");
}

TEST_F(ComplexTest, Cast)
{
  const Sym *complex = &g_sym_Complex;
  Int big("-100000000000000000000");
  Tag ig = make_tag(TAG_INTEGER, big.i);
  Cx a;
  ASSERT_EQ(complex_init_cast(&a.c, &complex, &ig), &a.c);
  EXPECT_EQ(a.c.x.type, TAG_INTEGER);
  EXPECT_EQ(decimal(&a.c.x.data.integer), "-100000000000000000000");
  // Separate digit storage matters because the destructor of a cleans its Integer; shared digits
  // would be released while big still uses them.
  EXPECT_NE(a.c.x.data.integer.dp, big.i.dp);

  Complex *src = complex_new();
  ASSERT_NE(src, nullptr);
  complex_init_u16(src, 7);
  Tag pc = make_tag(TAG_PCOMPLEX, src);
  Cx b;
  ASSERT_EQ(complex_init_cast(&b.c, &complex, &pc), &b.c);
  EXPECT_EQ(b.c.x.type, TAG_U16);
  EXPECT_EQ(b.c.x.data.u16, 7);
  complex_delete(src);

  Str s;
  str_init_1(&s, nullptr, "1");
  Tag str = make_tag(TAG_STR, s);
  Tag boolean = make_tag<U8>(TAG_BOOL, 1);
  Cx c;
  EXPECT_EQ(complex_init_cast(&c.c, &complex, &str), nullptr);
  EXPECT_EQ(err(), "complex_init_cast: cannot cast Str to Complex\n");
  // When the requested Sym has another name than the real target, the refusal shows both, joined
  // by "aka".
  const Sym *other = sym_1("Point");
  EXPECT_EQ(complex_init_cast(&c.c, &other, &boolean), nullptr);
  EXPECT_EQ(err(), "complex_init_cast: cannot cast Bool to Point aka Complex\n");
  // The allocating variant reports through complex_init_cast, so its message carries that name.
  EXPECT_EQ(complex_new_cast(&complex, &str), nullptr);
  EXPECT_EQ(err(), "complex_init_cast: cannot cast Str to Complex\n");
  Tag f = make_tag<F32>(TAG_F32, 2.5f);
  Complex *n = complex_new_cast(&complex, &f);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->x.type, TAG_F32);
  complex_delete(n);
}

TEST_F(ComplexTest, Power)
{
  // Rows are base x + yi, exponent c + di, then the expected parts. Zero to the power zero gives 0
  // here, while integer_pow gives 1. The row (0, 1, 2, 0) squares i and gives -1.
  const struct { F64 x, y, c, d, re, im; } cases[] = {
    {0, 0, 0, 0, 0.0, 0.0},
    {0, 0, 2, 0, 0.0, 0.0},
    {0, 1, 2, 0, -1.0, 0.0},
    {2, 0, 3, 0, 8.0, 0.0},
    {-1, 0, 0.5, 0, 0.0, 1.0},
    {1, 1, 2, 0, 0.0, 2.0},
  };
  for (const auto &c : cases) {
    Cx a, b, r;
    complex_init_f64(&a.c, c.x);
    // complex_init_f64 leaves a U8 0 in y, which owns nothing and can simply be overwritten to get
    // an imaginary part.
    a.c.y = make_tag<F64>(TAG_F64, c.y);
    complex_init_f64(&b.c, c.c);
    b.c.y = make_tag<F64>(TAG_F64, c.d);
    ASSERT_EQ(complex_pow(&a.c, &b.c, &r.c), &r.c);
    EXPECT_EQ(r.c.x.type, TAG_F64);
    EXPECT_EQ(r.c.y.type, TAG_F64);
    EXPECT_NEAR(r.c.x.data.f64, c.re, 1e-12);
    EXPECT_NEAR(r.c.y.data.f64, c.im, 1e-12);
  }
  // Parts of any number type are read as doubles.
  Cx a, b;
  complex_init_u8(&a.c, 2);
  Rat half("1", "2");
  complex_init_ratio(&b.c, &half.r);
  Complex *r = complex_new_pow(&a.c, &b.c);
  ASSERT_NE(r, nullptr);
  EXPECT_NEAR(r->x.data.f64, sqrt(2.0), 1e-12);
  complex_delete(r);
  // A part that is not a number fails the power.
  Cx bad;
  complex_init(&bad.c);
  bad.c.y = make_tag<void *>(TAG_PLIST, nullptr);
  // The failure comes from converting y to a double, hence the f64_init_cast message.
  EXPECT_EQ(complex_new_pow(&bad.c, &a.c), nullptr);
  EXPECT_EQ(err(), "f64_init_cast: cannot cast List to F64\n");
}

TEST_F(ComplexTest, IsZero)
{
  Cx a, b, c;
  complex_init(&a.c);
  EXPECT_TRUE(complex_is_zero(&a.c));
  // A zero real part is not enough: y is 1 here, so the number is not zero.
  complex_init_f64(&b.c, 0.0);
  b.c.y = make_tag<U8>(TAG_U8, 1);
  EXPECT_FALSE(complex_is_zero(&b.c));
  complex_init_f32(&c.c, -0.0f);
  EXPECT_TRUE(complex_is_zero(&c.c));
}

TEST_F(ComplexTest, HeapRecordsAreCopiedDeep)
{
  Complex *a = complex_new();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(complex_new_ref(a), a);
  Int big("123456789012345678901234567890");
  // The record from complex_new already holds a value, so it is cleaned before an init writes over
  // it.
  complex_clean(a);
  complex_init_integer(a, &big.i);
  Complex *b = complex_new_copy(a);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->x.data.integer.dp, a->x.data.integer.dp);
  EXPECT_EQ(decimal(&b->x.data.integer), "123456789012345678901234567890");

  // A cell owns its record; a copied cell owns a copy.
  TagBox cell, copy;
  cell.t.type = TAG_PCOMPLEX;
  cell.t.data.pcomplex = a;
  ASSERT_EQ(tag_init_copy(&copy.t, &cell.t), &copy.t);
  EXPECT_EQ(copy.t.type, TAG_PCOMPLEX);
  EXPECT_NE(copy.t.data.pcomplex, a);
  EXPECT_EQ(decimal(&copy.t.data.pcomplex->x.data.integer),
            "123456789012345678901234567890");
  complex_delete(b);
}

} // namespace
