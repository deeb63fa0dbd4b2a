// The arithmetic of Complex.
#include <cmath>
#include "number_test.h"
#include "tag_arith_test.h"

namespace {

class ComplexArith : public Captured {};

// Holds a result and cleans it on every way out, a failed ASSERT included. The record starts
// zeroed so that the cleaning also works when the operation wrote nothing.
struct Cx {
  Complex c;
  Cx () { memset(&c, 0, sizeof(c)); }
  ~Cx () { complex_clean(&c); }
};

Complex parts (Tag x, Tag y)
{
  return Complex{x, y};
}

std::string show_complex (const Complex &c)
{
  return "(" + show(c.x) + ", " + show(c.y) + ")";
}

TEST_F(ComplexArith, Arithmetic)
{
  typedef Complex * (*Op) (const Complex *, const Complex *, Complex *);
  // The expected text names the type of each part, so the choice of result type is checked with
  // the value: 1 - 3 turns to S8 while 2 - 1 stays U8. For the exact division, 10 / (1 + 2i) is
  // (10 * 1) / 5 = 2 and (-10 * 2) / 5 = -4. Integer parts divide as integers, so 1 / 2 gives 0
  // where F64 gives 0.5.
  const struct { const char *what; Op op; Complex a, b; const char *expected; }
  cases[] = {
    {"add", complex_add, parts(u8(1), u8(2)), parts(u8(3), u8(4)),
     "(U8 4, U8 6)"},
    {"add mixed", complex_add, parts(f64(0.5), u8(2)), parts(u8(3), s8(-4)),
     "(F64 3.5, S8 -2)"},
    {"sub", complex_sub, parts(u8(1), u8(2)), parts(u8(3), u8(1)),
     "(S8 -2, U8 1)"},
    {"mul", complex_mul, parts(u8(1), u8(2)), parts(u8(3), u8(4)),
     "(S8 -5, U8 10)"},
    {"mul by i", complex_mul, parts(u8(0), u8(1)), parts(u8(0), u8(1)),
     "(S8 -1, U8 0)"},
    {"div of integers", complex_div, parts(u8(1), u8(0)),
     parts(u8(2), u8(0)), "(U8 0, U8 0)"},
    {"div of F64", complex_div, parts(f64(1), f64(0)), parts(f64(2), f64(0)),
     "(F64 0.5, F64 0)"},
    {"div exact", complex_div, parts(u8(10), u8(0)), parts(u8(1), u8(2)),
     "(U8 2, S8 -4)"},
  };
  for (const auto &c : cases) {
    Cx r;
    ASSERT_EQ(c.op(&c.a, &c.b, &r.c), &r.c) << c.what;
    EXPECT_EQ(show_complex(r.c), c.expected) << c.what;
  }
  // The heap forms build the same records.
  Complex a = parts(u8(1), u8(2)), b = parts(u8(3), u8(4));
  const struct { Complex * (*op) (const Complex *, const Complex *);
                 const char *expected; } heap[] = {
    {complex_new_add, "(U8 4, U8 6)"},
    {complex_new_sub, "(S8 -2, S8 -2)"},
    {complex_new_mul, "(S8 -5, U8 10)"},
    {complex_new_div, "(U8 0, U8 0)"},
  };
  for (const auto &h : heap) {
    // The caller owns the new record. For the division, the parts 11 / 25 and 2 / 25 both come out
    // as 0.
    Complex *r = h.op(&a, &b);
    ASSERT_NE(r, nullptr) << h.expected;
    EXPECT_EQ(show_complex(*r), h.expected);
    complex_delete(r);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(ComplexArith, FailingPartsFailTheOperation)
{
  Tag list = make_tag<void *>(TAG_PLIST, nullptr);
  Complex bad = parts(u8(1), list), one = parts(u8(1), u8(0));
  Complex zero = parts(u8(0), u8(0));
  // A recognisable value in both parts shows any write by a failing operation, even one where the
  // first part alone could be computed.
  Complex dest = parts(u16(4242), u16(4242));
  EXPECT_EQ(complex_add(&one, &bad, &dest), nullptr);
  EXPECT_EQ(err(), "tag_add: invalid tag type: U8 + List\n");
  EXPECT_EQ(complex_mul(&bad, &one, &dest), nullptr);
  EXPECT_EQ(err(), "tag_mul: invalid tag type: List * U8\n");
  EXPECT_EQ(show_complex(dest), "(U16 4242, U16 4242)");
  EXPECT_EQ(complex_new_sub(&bad, &one), nullptr);
  EXPECT_NE(err(), "");
  // A zero divisor fails as tag_div fails on the parts' types.
  EXPECT_EQ(complex_new_div(&one, &zero), nullptr);
  EXPECT_NE(err(), "");
  Tag t = u16(4242);
  EXPECT_EQ(complex_norm(&bad, &t), nullptr);
  EXPECT_EQ(show(t), "U16 4242");
  EXPECT_NE(err(), "");
  // A float result cannot be null, so NaN stands for the failure.
  EXPECT_TRUE(std::isnan(complex_to_f64(&bad)));
  EXPECT_TRUE(std::isnan(complex_to_f32(&bad)));
  // Takes whatever the two conversions wrote, without checking it.
  err();
}

TEST_F(ComplexArith, Modulus)
{
  Complex c = parts(u8(3), u8(4));
  TagBox n;
  ASSERT_EQ(complex_norm(&c, &n.t), &n.t);
  // The root of 9 + 16 is given as F64 although both parts are U8.
  EXPECT_EQ(show(n.t), "F64 5");
  EXPECT_EQ(complex_to_f32(&c), 5.0f);
  EXPECT_EQ(complex_to_f64(&c), 5.0);
  Complex s = parts(s8(-3), u8(0));
  // Squaring drops the sign, so -3 gives 3.
  EXPECT_EQ(complex_to_f64(&s), 3.0);
  // A sum of squares beyond the fixed widths keeps its integer root.
  Complex big = parts(u64(1ull << 40), u8(0));
  TagBox m;
  ASSERT_EQ(complex_norm(&big, &m.t), &m.t);
  // The part is 2^40 and its square 2^80 does not fit 64 bits; the root is again 2^40, kept as an
  // Integer and not turned into F64.
  EXPECT_EQ(show(m.t), "Integer 1099511627776");
  EXPECT_EQ(complex_to_f64(&big), 1099511627776.0);
  EXPECT_EQ(err(), "");
}

} // namespace
