/*
 * Checks the tagged-value operators mainly on operands of machine width, then on Complex parts,
 * strings, times, copy-on-write cells and lists. Most tests are tables of Case rows: check hands
 * each to run and compares the text of the result, type name included, so a right value in the
 * wrong type also fails. Tests of refused operands put a known value in the destination first and
 * look for it afterwards. Captured reports are read back through err, which also empties them, so
 * each comparison covers only what was reported since the previous read.
 */
#include <cmath>
#include "capture.h"
#include "tag_arith_test.h"

namespace {

class TagOpTest : public Captured {};

struct Case {
  const char *what;
  BinaryOp op;
  Tag a;
  Tag b;
  const char *expected;   // type and value, or "NULL"
};

void check (TagOpTest &t, const Case *cases, size_t n)
{
  for (size_t i = 0; i < n; i++) {
    const Case &c = cases[i];
    // All rows fail on this same source line, so the label is what tells which one it was.
    EXPECT_EQ(run(c.op, c.a, c.b), c.expected) << c.what;
  }
  (void) t;
}

// Passes the fixture, so it works only inside a TEST_F body, and needs cases to be an array for
// sizeof to give the row count.
#define CHECK(cases) check(*this, cases, sizeof(cases) / sizeof(*cases))

// The result type follows the value, not the operands: the smallest unsigned type for zero and
// above, the smallest signed type below zero. 200 + 100 = 300 is too big for a U8 and becomes a
// U16, while Sw 5 + Uw 5 shrinks to a U8.
TEST_F(TagOpTest, AddNarrowsMachineResults)
{
  // Sums beyond 64 bits turn into Integers, as in S64 min + S64 min = -2^64. With floats the type
  // comes from the operands instead: an F64 on either side gives F64, and an F32 with a whole
  // number gives F32.
  const Case cases[] = {
    {"U8 200 + U8 100", tag_add, u8(200), u8(100), "U16 300"},
    {"U8 1 + U8 1", tag_add, u8(1), u8(1), "U8 2"},
    {"S8 -1 + U8 1", tag_add, s8(-1), u8(1), "U8 0"},
    {"S8 -100 + S8 -100", tag_add, s8(-100), s8(-100), "S16 -200"},
    {"S32 max + S32 1", tag_add, s32(S32_MAX), s32(1), "U32 2147483648"},
    {"Sw 5 + Uw 5", tag_add, sw(5), uw(5), "U8 10"},
    {"U32 max + U32 max", tag_add, u32(U32_MAX), u32(U32_MAX),
     "U64 8589934590"},
    {"S64 min + S64 min", tag_add, s64(S64_MIN), s64(S64_MIN),
     "Integer -18446744073709551616"},
    {"U64 max + U8 1", tag_add, u64(U64_MAX), u8(1),
     "Integer 18446744073709551616"},
    {"S64 min + S8 -1", tag_add, s64(S64_MIN), s8(-1),
     "Integer -9223372036854775809"},
    {"F32 + F64", tag_add, f32(1.5f), f64(0.25), "F64 1.75"},
    {"F32 + S64", tag_add, f32(0.5f), s64(2), "F32 2.5"},
    {"U8 + F32", tag_add, u8(1), f32(0.5f), "F32 1.5"},
    {"U64 max + F64", tag_add, u64(U64_MAX), f64(0),
     "F64 1.8446744073709552e+19"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
}

TEST_F(TagOpTest, SubMulMachineResults)
{
  // Several rows sit just past the edge of a type. 0 - 255 = -255 is below the S8 range and needs
  // an S16; 0 - S32 min = 2^31 is above S32 max but fits a U32. U32 max squared is
  // 18446744065119617025, still under 2^64, so it stays a U64, while U64 max * 2 must become an
  // Integer.
  const Case cases[] = {
    {"U8 0 - U8 255", tag_sub, u8(0), u8(255), "S16 -255"},
    {"U32 0 - U32 max", tag_sub, u32(0), u32(U32_MAX), "S64 -4294967295"},
    {"U8 5 - U8 5", tag_sub, u8(5), u8(5), "U8 0"},
    {"U8 1 - U8 2", tag_sub, u8(1), u8(2), "S8 -1"},
    {"S16 32767 - S16 -1", tag_sub, s16(32767), s16(-1), "U16 32768"},
    {"S16 -32768 - S8 1", tag_sub, s16(-32768), s8(1), "S32 -32769"},
    {"S16 0 - S32 min", tag_sub, s16(0), s32(S32_MIN), "U32 2147483648"},
    {"U64 0 - U64 1", tag_sub, u64(0), u64(1), "S8 -1"},
    {"S64 min - U8 1", tag_sub, s64(S64_MIN), u8(1),
     "Integer -9223372036854775809"},
    {"U64 max - S8 -1", tag_sub, u64(U64_MAX), s8(-1),
     "Integer 18446744073709551616"},
    {"F32 - F64", tag_sub, f32(1), f64(0.5), "F64 0.5"},
    {"U8 255 * U8 255", tag_mul, u8(255), u8(255), "U16 65025"},
    {"S8 -128 * S8 -128", tag_mul, s8(-128), s8(-128), "U16 16384"},
    {"S8 -1 * U8 1", tag_mul, s8(-1), u8(1), "S8 -1"},
    {"U8 0 * S8 -5", tag_mul, u8(0), s8(-5), "U8 0"},
    {"U32 max * U32 max", tag_mul, u32(U32_MAX), u32(U32_MAX),
     "U64 18446744065119617025"},
    {"S64 min * S8 -1", tag_mul, s64(S64_MIN), s8(-1),
     "U64 9223372036854775808"},
    {"U64 max * U8 2", tag_mul, u64(U64_MAX), u8(2),
     "Integer 36893488147419103230"},
    {"U64 max * U64 max", tag_mul, u64(U64_MAX), u64(U64_MAX),
     "Integer 340282366920938463426481119284349108225"},
    {"S64 min * U64 max", tag_mul, s64(S64_MIN), u64(U64_MAX),
     "Integer -170141183460469231722463931679029329920"},
    {"Sw 3 * Uw 4", tag_mul, sw(3), uw(4), "U8 12"},
    {"F32 * S64", tag_mul, f32(2), s64(3), "F32 6"},
    {"S32 * F64", tag_mul, s32(3), f64(0.5), "F64 1.5"},
    {"F32 * F64", tag_mul, f32(2), f64(0.25), "F64 0.5"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
}

TEST_F(TagOpTest, DivisionTruncatesAndNarrows)
{
  // Quotients drop their fraction towards zero, so -7 / 2 is -3 and not -4. The minimum of a
  // signed type divided by -1 has no value in that type: S8 -128 / -1 = 128 comes back as a U8,
  // and the 64-bit case as U64 2^63. A float operand allows a zero divisor and gives an infinity.
  const Case cases[] = {
    {"U8 7 / U8 2", tag_div, u8(7), u8(2), "U8 3"},
    {"S8 -7 / U8 2", tag_div, s8(-7), u8(2), "S8 -3"},
    {"U8 7 / S8 -2", tag_div, u8(7), s8(-2), "S8 -3"},
    {"S8 -7 / S8 -2", tag_div, s8(-7), s8(-2), "U8 3"},
    {"U8 1 / U8 2", tag_div, u8(1), u8(2), "U8 0"},
    {"S8 -128 / S8 -1", tag_div, s8(-128), s8(-1), "U8 128"},
    {"S32 min / S32 -1", tag_div, s32(S32_MIN), s32(-1),
     "U32 2147483648"},
    {"S64 min / S64 -1", tag_div, s64(S64_MIN), s64(-1),
     "U64 9223372036854775808"},
    {"Sw min / Sw -1", tag_div, sw(S64_MIN), sw(-1),
     "U64 9223372036854775808"},
    {"Uw 10 / S8 2", tag_div, uw(10), s8(2), "U8 5"},
    {"Sw 100 / Sw 10", tag_div, sw(100), sw(10), "U8 10"},
    {"F64 1 / U8 0", tag_div, f64(1), u8(0), "F64 inf"},
    {"F64 -1 / F64 0", tag_div, f64(-1), f64(0), "F64 -inf"},
    {"S64 / F32", tag_div, s64(3), f32(2), "F32 1.5"},
    {"F32 / F64", tag_div, f32(3), f64(2), "F64 1.5"},
  };
  CHECK(cases);
  Tag r = u8(0);
  Tag a = f32(0), b = f32(0);
  ASSERT_TRUE(tag_div(&a, &b, &r));
  EXPECT_EQ(r.type, TAG_F32);
  // A NaN equals nothing, itself included, and its printed sign may vary, so it is tested by isnan
  // instead of through the table.
  EXPECT_TRUE(std::isnan(r.data.f32));
  EXPECT_EQ(err(), "");
}

// Two signed operands keep the sign of the dividend: -7 mod 2 = -1 and 7 mod -2 = 1. A signed one
// with an unsigned one takes the sign of the divisor: S8 -7 mod U8 2 = 1 and U8 7 mod S8 -2 = -1.
// The same numbers therefore give different results depending on the operand types.
TEST_F(TagOpTest, ModuloSignsByOperandClass)
{
  // An F32 with a 16-bit number stays F32, which holds all such numbers exactly; with a 32-bit
  // number the result is F64. A finite value modulo infinity is the value itself.
  const Case cases[] = {
    {"S8 -7 mod S8 2", tag_mod, s8(-7), s8(2), "S8 -1"},
    {"S8 7 mod S8 -2", tag_mod, s8(7), s8(-2), "U8 1"},
    {"S64 -7 mod S32 2", tag_mod, s64(-7), s32(2), "S8 -1"},
    {"S8 -7 mod U8 2", tag_mod, s8(-7), u8(2), "U8 1"},
    {"U8 7 mod S8 -2", tag_mod, u8(7), s8(-2), "S8 -1"},
    {"S8 -128 mod S8 -1", tag_mod, s8(-128), s8(-1), "U8 0"},
    {"S64 min mod S64 -1", tag_mod, s64(S64_MIN), s64(-1), "U8 0"},
    {"U16 65535 mod U16 256", tag_mod, u16(65535), u16(256), "U8 255"},
    {"U64 10 mod Uw 3", tag_mod, u64(10), uw(3), "U8 1"},
    {"F32 7.5 mod F32 2", tag_mod, f32(7.5f), f32(2), "F32 1.5"},
    {"F32 -7.5 mod F32 2", tag_mod, f32(-7.5f), f32(2), "F32 -1.5"},
    {"F32 7.5 mod U16 2", tag_mod, f32(7.5f), u16(2), "F32 1.5"},
    {"F32 7.5 mod S32 2", tag_mod, f32(7.5f), s32(2), "F64 1.5"},
    {"U32 7 mod F32 2", tag_mod, u32(7), f32(2), "F64 1"},
    {"S16 7 mod F32 2", tag_mod, s16(7), f32(2), "F32 1"},
    {"F64 5 mod F64 inf", tag_mod, f64(5), f64(INFINITY), "F64 5"},
  };
  CHECK(cases);
  Tag r = u8(0);
  // With a float operand a zero divisor is no failure: the call succeeds and yields a NaN, unlike
  // the whole-number pairs in the next test.
  Tag a = f64(1), b = u8(0);
  ASSERT_TRUE(tag_mod(&a, &b, &r));
  EXPECT_TRUE(std::isnan(r.data.f64));
  EXPECT_EQ(err(), "");
}

// The machine route fails with a report where the hardware would trap
// or give a silent 0.
TEST_F(TagOpTest, ZeroDivisorOnTheMachineRouteFails)
{
  const struct { BinaryOp op; Tag a; Tag b; const char *report; } cases[] = {
    {tag_div, u8(1), u8(0), "tag_div: division by zero\n"},
    {tag_div, s64(S64_MIN), s8(0), "tag_div: division by zero\n"},
    {tag_div, uw(5), uw(0), "tag_div: division by zero\n"},
    {tag_mod, s8(-7), s8(0), "tag_mod: division by zero\n"},
    {tag_mod, u64(7), u32(0), "tag_mod: division by zero\n"},
    {tag_mod, s32(7), u8(0), "tag_mod: division by zero\n"},
  };
  for (auto &c : cases) {
    // 0x5A is 90, which is how show prints it below; no zero or small result could be mistaken for
    // it.
    Tag r = u8(0x5A);
    EXPECT_EQ(c.op(&c.a, &c.b, &r), nullptr);
    EXPECT_EQ(err(), c.report);
    EXPECT_EQ(show(r), "U8 90");   // untouched
  }
}

// AND results are narrowed by value, but OR and XOR take their type from the operands, so S8 1 |
// S8 2 is S8 3. Mixed signs widen to a signed type that holds both: U8 with S8 gives S16, U32 with
// S8 gives S64.
TEST_F(TagOpTest, BitwiseTables)
{
  // The word types follow rules of their own, and OR and XOR differ there: Sw 1 | S64 2 is an Sw,
  // Sw 1 ^ S64 3 an S64. With a Uw the S8 -1 is extended to 64 one bits, hence
  // 18446744073709551615. A Bool is accepted as the right operand of a U8, and a Character brings
  // the result to U32.
  const Case cases[] = {
    {"U8 12 & U8 10", tag_band, u8(12), u8(10), "U8 8"},
    {"S8 -1 & U8 255", tag_band, s8(-1), u8(255), "U8 255"},
    {"S8 -128 & S8 -1", tag_band, s8(-128), s8(-1), "S8 -128"},
    {"S32 1 & S32 3", tag_band, s32(1), s32(3), "U8 1"},
    {"Sw -1 & U64 max", tag_band, sw(-1), u64(U64_MAX), "S8 -1"},
    {"U8 1 | U8 2", tag_bor, u8(1), u8(2), "U8 3"},
    {"S8 1 | S8 2", tag_bor, s8(1), s8(2), "S8 3"},
    {"S8 -1 | U8 0", tag_bor, s8(-1), u8(0), "S16 -1"},
    {"U32 1 | S8 -2", tag_bor, u32(1), s8(-2), "S64 -1"},
    {"Sw 1 | Sw 2", tag_bor, sw(1), sw(2), "Sw 3"},
    {"Uw 0 | S8 -1", tag_bor, uw(0), s8(-1), "Uw 18446744073709551615"},
    {"U8 2 | Bool true", tag_bor, u8(2), boolean(1), "U8 3"},
    {"U8 5 ^ Bool true", tag_bxor, u8(5), boolean(1), "U8 4"},
    {"U8 1 | Character 96", tag_bor, u8(1), character(96), "U32 97"},
    {"Sw 1 ^ S64 3", tag_bxor, sw(1), s64(3), "S64 2"},
    {"Sw 1 | S64 2", tag_bor, sw(1), s64(2), "Sw 3"},
    {"Sw 1 ^ U32 3", tag_bxor, sw(1), u32(3), "S64 2"},
    {"S8 5 ^ S8 5", tag_bxor, s8(5), s8(5), "S8 0"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
}

// The count is reduced modulo 32 for values of up to 32 bits and modulo 64 for wider ones, and the
// result is then cut to the type of the value. U8 1 << 8 is 256, which is cut to 0, but U8 1 << 32
// shifts by 0 and stays 1.
TEST_F(TagOpTest, ShiftsKeepTheTypeOfTheValue)
{
  // Negative counts wrap the same way: -1 becomes 31 for an S32, giving S32 min, and 63 for a Uw,
  // leaving 1. A count of 2^32 + 3 becomes 3, so the U64 row gives 8. Right shifts of signed
  // values copy the sign bit, so -1 stays -1. A Bool keeps its raw bits and can end up as 2.
  const Case cases[] = {
    {"U8 1 << U8 7", tag_shift_left, u8(1), u8(7), "U8 128"},
    {"U8 1 << U8 8", tag_shift_left, u8(1), u8(8), "U8 0"},
    {"U8 1 << U8 32", tag_shift_left, u8(1), u8(32), "U8 1"},
    {"S32 1 << S8 -1", tag_shift_left, s32(1), s8(-1), "S32 -2147483648"},
    {"U64 1 << U8 64", tag_shift_left, u64(1), u8(64), "U64 1"},
    {"U64 1 << U64 2^32+3", tag_shift_left, u64(1), u64(0x100000003ull),
     "U64 8"},
    {"U8 200 << U8 1", tag_shift_left, u8(200), u8(1), "U8 144"},
    {"S8 64 << U8 1", tag_shift_left, s8(64), u8(1), "S8 -128"},
    {"S8 -128 >> U8 1", tag_shift_right, s8(-128), u8(1), "S8 -64"},
    {"S8 -1 >> U8 20", tag_shift_right, s8(-1), u8(20), "S8 -1"},
    {"U8 128 >> U8 7", tag_shift_right, u8(128), u8(7), "U8 1"},
    {"U32 max >> U8 31", tag_shift_right, u32(U32_MAX), u8(31), "U32 1"},
    {"S32 -8 >> U8 1", tag_shift_right, s32(-8), u8(1), "S32 -4"},
    {"Bool true << U8 1", tag_shift_left, boolean(1), u8(1), "Bool 2"},
    {"Bool true << U8 8", tag_shift_left, boolean(1), u8(8), "Bool 0"},
    {"Bool true >> U8 1", tag_shift_right, boolean(1), u8(1), "Bool 0"},
    {"Bool true >> U8 32", tag_shift_right, boolean(1), u8(32), "Bool 1"},
    {"Character 65 << Bool true", tag_shift_left, character(65),
     boolean(1), "Character 130"},
    {"Character 65 >> Character 1", tag_shift_right, character(65),
     character(1), "Character 32"},
    {"S64 min >> U8 63", tag_shift_right, s64(S64_MIN), u8(63), "S64 -1"},
    {"Uw max >> S8 -1", tag_shift_right, uw(UW_MAX), s8(-1), "Uw 1"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");
}

TEST_F(TagOpTest, UnaryFixedWidth)
{
  // Negation picks its type by value, so 255 becomes S16 -255 and S8 -128 becomes U8 128. The
  // complement keeps the operand's type and flips within its width: U16 0 gives 65535.
  struct { Tag a; const char *neg; const char *bnot; } cases[] = {
    {u8(0), "U8 0", "U8 255"},
    {u8(255), "S16 -255", "U8 0"},
    {s8(-128), "U8 128", "S8 127"},
    {s8(0), "U8 0", "S8 -1"},
    {s64(S64_MIN), "U64 9223372036854775808", "S64 9223372036854775807"},
    {u64(U64_MAX), "Integer -18446744073709551615", "U64 0"},
    {sw(1), "S8 -1", "Sw -2"},
    {u16(0), "U8 0", "U16 65535"},
    {s32(-1), "U8 1", "S32 0"},
  };
  for (auto &c : cases) {
    Tag r;
    ASSERT_TRUE(tag_neg(&c.a, &r)) << show(c.a);
    EXPECT_EQ(show(r), c.neg) << show(c.a);
    // Must come before r is reused: the negation of U64 max is an Integer. The complements in this
    // table are all of fixed width.
    drop(r);
    ASSERT_TRUE(tag_bnot(&c.a, &r)) << show(c.a);
    EXPECT_EQ(show(r), c.bnot) << show(c.a);
  }
  EXPECT_EQ(err(), "");
}

// A number met with a Complex becomes (number, U8 0); the parts then
// combine through the operators themselves.
TEST_F(TagOpTest, ComplexOperands)
{
  // Each part gets its own type: (1+2i) * (3+4i) is 3 - 8 = -5 and 4 + 6 = 10, so an S8 next to a
  // U8. Division of whole parts truncates like any other: (1+0i) / (2+0i) computes 2 / 4 = 0,
  // while the same numbers as F64 give 0.5.
  const Case cases[] = {
    {"(1+2i) + (3+4i)", tag_add, cpx(u8(1), u8(2)), cpx(u8(3), u8(4)),
     "Complex (U8 4, U8 6)"},
    {"U8 1 + (2+3i)", tag_add, u8(1), cpx(u8(2), u8(3)),
     "Complex (U8 3, U8 3)"},
    {"1/2 + (1+1i)", tag_add, ratio("1", "2"), cpx(u8(1), u8(1)),
     "Complex (Ratio 3/2, U8 1)"},
    {"(1+2i) - F64 0.5", tag_sub, cpx(u8(1), u8(2)), f64(0.5),
     "Complex (F64 0.5, U8 2)"},
    {"(1+2i) - (3+4i)", tag_sub, cpx(u8(1), u8(2)), cpx(u8(3), u8(4)),
     "Complex (S8 -2, S8 -2)"},
    {"(1+2i) * (3+4i)", tag_mul, cpx(u8(1), u8(2)), cpx(u8(3), u8(4)),
     "Complex (S8 -5, U8 10)"},
    {"Integer 2^64 * (0+1i)", tag_mul, integer("18446744073709551616"),
     cpx(u8(0), u8(1)), "Complex (U8 0, Integer 18446744073709551616)"},
    {"(1+0i) / (2+0i)", tag_div, cpx(u8(1), u8(0)), cpx(u8(2), u8(0)),
     "Complex (U8 0, U8 0)"},
    {"(1.0+0i) / (2.0+0i)", tag_div, cpx(f64(1), f64(0)),
     cpx(f64(2), f64(0)), "Complex (F64 0.5, F64 0)"},
    {"F64 1 / (0+1i)", tag_div, f64(1), cpx(u8(0), u8(1)),
     "Complex (F64 0, F64 -1)"},
    {"(4+2i) / F32 2", tag_div, cpx(u8(4), u8(2)), f32(2),
     "Complex (F32 2, F32 1)"},
  };
  CHECK(cases);
  EXPECT_EQ(err(), "");

  // A failing part operation fails the operator; it reports alone.
  Tag r = u16(4242);
  Tag zero = cpx(u8(0), u8(0)), one = cpx(u8(1), u8(0));
  EXPECT_EQ(tag_div(&one, &zero, &r), nullptr);
  // Only the presence of a report is checked here, not its wording.
  EXPECT_NE(err(), "");
  Tag odd = cpx(str_tag("a"), u8(0));
  EXPECT_EQ(tag_add(&odd, &one, &r), nullptr);
  // The operands are both Complex, yet the report names Str and U8: it comes from the inner
  // tag_add on the real parts, and the outer call adds nothing.
  EXPECT_EQ(err(), "tag_add: invalid tag type: Str + U8\n");
  EXPECT_EQ(show(r), "U16 4242");
  drop(odd);
  drop(one);
  drop(zero);
}

TEST_F(TagOpTest, RefusedPairsAreReportedAndLeaveDestUntouched)
{
  // These three hold no memory, so they are never dropped. The Cow pointer is null, which suits
  // operators that refuse the cell by its type; tag_add resolves such cells, so no row gives it
  // this one.
  Tag str = cell(TAG_STR, Str{nullptr, 0, nullptr});
  Tag list = cell<List *>(TAG_PLIST, nullptr);
  Tag cow = cell<Cow *>(TAG_PCOW, nullptr);
  Tag one = cpx(u8(1), u8(0));
  // A null report marks a pair that must succeed. Order and operator both matter: Bool | U8 is
  // refused although U8 | Bool is accepted, and U8 & Bool is refused as well. F32 / Complex is
  // refused too, though a Complex may be divided by an F32.
  const struct { BinaryOp op; Tag a; Tag b; const char *report; } cases[] = {
    {tag_add, str, u8(1), "tag_add: invalid tag type: Str + U8\n"},
    {tag_add, void_(), void_(), "tag_add: invalid tag type: Void + Void\n"},
    {tag_add, list, str, "tag_add: invalid tag type: List + Str\n"},
    {tag_sub, str, str, "tag_sub: invalid tag type: Str - Str\n"},
    {tag_sub, list, list, "tag_sub: invalid tag type: List - List\n"},
    {tag_sub, cow, u8(3), "tag_sub: invalid tag type: Cow - U8\n"},
    {tag_mul, list, u8(1), "tag_mul: invalid tag type: List * U8\n"},
    {tag_mul, u8(3), str, "tag_mul: invalid tag type: U8 * Str\n"},
    {tag_div, str, u8(1), "tag_div: invalid tag type: Str / U8\n"},
    {tag_div, u8(1), list, "tag_div: invalid tag type: U8 / List\n"},
    {tag_div, f32(1), one,
     "tag_div: invalid tag type: F32 / Complex\n"},
    {tag_mod, u8(1), f64(1) , nullptr},
    {tag_pow, boolean(1), u8(1), "tag_pow: invalid tag type: Bool ^ U8\n"},
    {tag_pow, u8(1), str, "tag_pow: invalid tag type: U8 ^ Str\n"},
    {tag_band, f64(1), u8(1), "tag_band: invalid tag type: F64 & U8\n"},
    {tag_bor, u8(1), f32(1), "tag_bor: invalid tag type: U8 | F32\n"},
    {tag_bor, boolean(1), u8(1), "tag_bor: invalid tag type: Bool | U8\n"},
    {tag_bor, s8(1), boolean(1), "tag_bor: invalid tag type: S8 | Bool\n"},
    {tag_band, u8(1), boolean(1), "tag_band: invalid tag type: U8 & Bool\n"},
    {tag_bxor, cow, u8(1), "tag_bxor: invalid tag type: Cow ^ U8\n"},
    {tag_shift_left, f64(1), u8(1),
     "tag_shift_left: invalid tag type: F64 << U8\n"},
    {tag_shift_right, cow, u8(1),
     "tag_shift_right: invalid tag type: Cow >> U8\n"},
  };
  for (auto &c : cases) {
    Tag r = u16(4242);
    Tag *got = c.op(&c.a, &c.b, &r);
    if (! c.report) {
      EXPECT_TRUE(got);
      // Throws away whatever was captured, so that it cannot leak into the comparison of the next
      // row.
      err();
      continue;
    }
    EXPECT_EQ(got, nullptr) << c.report;
    EXPECT_EQ(err(), c.report);
    EXPECT_EQ(show(r), "U16 4242");
  }
  for (auto op : {tag_neg, tag_bnot, tag_sqrt}) {
    Tag r = u16(4242);
    Tag a = cell<Cow *>(TAG_PCOW, nullptr);
    EXPECT_EQ(op(&a, &r), nullptr);
    EXPECT_EQ(show(r), "U16 4242");
  }
  // The loop does not read the reports, so all three have piled up in call order.
  EXPECT_EQ(err(), "tag_neg: invalid tag type: Cow\n"
                   "tag_bnot: invalid tag type: Cow\n"
                   "tag_sqrt: invalid tag type: Cow\n");
  Tag r;
  Tag a = f64(1.5);
  EXPECT_EQ(tag_neg(&a, &r), nullptr);
  a = f32(1.5f);
  EXPECT_EQ(tag_neg(&a, &r), nullptr);
  EXPECT_EQ(err(), "tag_neg: invalid tag type: F64\n"
                   "tag_neg: invalid tag type: F32\n");
  drop(one);
}

TEST_F(TagOpTest, StringsAndTimes)
{
  Tag a = str_tag("ab"), b = str_tag("cd"), e = str_tag(""), r;
  ASSERT_TRUE(tag_add(&a, &b, &r));
  EXPECT_EQ(r.type, TAG_STR);
  EXPECT_EQ(str_of(r), "abcd");
  // A non-null free member shows that the sum has a buffer of its own, which tag_clean releases.
  EXPECT_NE(r.data.str.free, nullptr);
  tag_clean(&r);
  ASSERT_TRUE(tag_add(&e, &e, &r));
  EXPECT_EQ(str_of(r), "");
  tag_clean(&r);

  Time t1 = {5, 100, nullptr}, t2 = {2, 200, nullptr};
  Tag ta = cell(TAG_TIME, t1), tb = cell(TAG_TIME, t2);
  ASSERT_TRUE(tag_sub(&ta, &tb, &r));
  // 100 - 200 nanoseconds is negative, so a second is borrowed: 3 s - 100 ns is stored as 2 s and
  // 999999900 ns.
  EXPECT_EQ(r.data.time.tv_sec, 2);
  EXPECT_EQ(r.data.time.tv_nsec, 999999900);
  ASSERT_TRUE(tag_sub(&tb, &ta, &r));
  // The nanoseconds stay between 0 and 999999999 even for a negative difference, so -2.9999999 s
  // is stored as -3 s plus 100 ns.
  EXPECT_EQ(r.data.time.tv_sec, -3);
  EXPECT_EQ(r.data.time.tv_nsec, 100);
  Time t3 = {1, 999999999, nullptr};
  Tag tc = cell(TAG_TIME, t3);
  ASSERT_TRUE(tag_add(&tc, &tc, &r));
  // 999999999 + 999999999 = 1999999998 passes one second, so 1 is carried into 1 + 1 and 999999998
  // remains.
  EXPECT_EQ(r.data.time.tv_sec, 3);
  EXPECT_EQ(r.data.time.tv_nsec, 999999998);
  EXPECT_EQ(r.data.time.tag, nullptr);
  EXPECT_EQ(err(), "");
}

} // namespace

namespace {

// Wraps next in a list cell; a null next gives the empty list that ends the chain. The value is
// stored as it is, without a copy.
List * node (Tag value, List *next)
{
  List *l = static_cast<List *>(calloc(1, sizeof(List)));
  l->tag = value;
  l->next.type = TAG_PLIST;
  l->next.data.plist = next;
  return l;
}

TEST_F(TagOpTest, AdditionResolvesCopyOnWriteCells)
{
  // Versions: the read-write value first, then the frozen one.
  Cow frozen = {&g_sym_U8, node(u8(9), node(u8(2), nullptr)), 1};
  Tag cow = cell(TAG_PCOW, &frozen), three = u8(3), r;
  ASSERT_TRUE(tag_add(&cow, &three, &r));
  // The frozen value 2 is used: 2 + 3 = 5. Taking the read-write value 9 would give 12.
  EXPECT_EQ(show(r), "U8 5");
  ASSERT_TRUE(tag_add(&three, &cow, &r));
  EXPECT_EQ(show(r), "U8 5");
  // The frozen version of this cell is itself a Cow, so the addition has to resolve twice to reach
  // the 2.
  Cow outer = {&g_sym_Cow, node(u8(0), node(cow, nullptr)), 1};
  Tag nested = cell(TAG_PCOW, &outer);
  ASSERT_TRUE(tag_add(&nested, &three, &r));
  EXPECT_EQ(show(r), "U8 5");
  EXPECT_EQ(tag_sub(&cow, &three, &r), nullptr);
  EXPECT_EQ(err(), "tag_sub: invalid tag type: Cow - U8\n");

  // With a read-write value and no second node there is no frozen version, and the addition must
  // fail instead of falling back to the 9.
  Cow never = {&g_sym_U8, node(u8(9), nullptr), 1};
  Tag unfrozen = cell(TAG_PCOW, &never);
  r = u8(1);
  EXPECT_EQ(tag_add(&unfrozen, &three, &r), nullptr);
  EXPECT_EQ(err(), "tag_resolve_cow: cow was not frozen\n");
  EXPECT_EQ(show(r), "U8 1");
  // The Cow structs are on the stack, so only their nodes are freed, by hand. The list of outer
  // holds cow as a value, but the nodes behind it are freed once, through frozen.list.
  for (List *l : {frozen.list, outer.list, never.list}) {
    while (l) {
      List *next = l->next.data.plist;
      free(l);
      l = next;
    }
  }
}

TEST_F(TagOpTest, ListsAddByCopies)
{
  Tag a = cell(TAG_PLIST, node(u8(1), node(u8(2), nullptr)));
  Tag b = cell(TAG_PLIST, node(str_tag("x"), nullptr));
  Tag empty = cell<List *>(TAG_PLIST, nullptr), v = void_(), r;
  ASSERT_TRUE(tag_add(&a, &b, &r));
  ASSERT_EQ(r.type, (TagType) TAG_PLIST);
  EXPECT_EQ(list_length(r.data.plist), 3);
  EXPECT_EQ(compare_tag(&r.data.plist->tag, &a.data.plist->tag), 0);
  // The sum starts with a new node, so it can be cleaned without touching a.
  EXPECT_NE(r.data.plist, a.data.plist);
  Tag third;
  ASSERT_TRUE(list_at(r.data.plist, 2, &third));
  EXPECT_EQ(str_of(third), "x");
  // The cell filled by list_at is cleaned separately from the list it was read from.
  tag_clean(&third);
  tag_clean(&r);
  ASSERT_TRUE(tag_add(&empty, &empty, &r));
  EXPECT_EQ(show(r), "List");
  // Two empty lists give a null pointer, so there is nothing to clean before r is reused.
  EXPECT_EQ(r.data.plist, nullptr);
  // Void acts as an empty list on either side, and the result is still a copy and not a itself.
  ASSERT_TRUE(tag_add(&v, &a, &r));
  EXPECT_EQ(list_length(r.data.plist), 2);
  EXPECT_NE(r.data.plist, a.data.plist);
  tag_clean(&r);
  ASSERT_TRUE(tag_add(&a, &v, &r));
  EXPECT_EQ(list_length(r.data.plist), 2);
  tag_clean(&r);
  ASSERT_TRUE(tag_add(&empty, &a, &r));
  EXPECT_EQ(compare_tag(&r, &a), 0);
  tag_clean(&r);
  tag_clean(&a);
  tag_clean(&b);
  EXPECT_EQ(err(), "");
}

TEST_F(TagOpTest, StrRepetition)
{
  // The count goes through a conversion to a whole number: 2.9 counts as 2, Void as 0, true as 1
  // and the string "3" as 3.
  const struct { Tag count; const char *expected; } cases[] = {
    {u8(3), "ababab"}, {u8(0), ""}, {void_(), ""}, {f64(2.9), "abab"},
    {boolean(1), "ab"}, {str_tag("3"), "ababab"},
  };
  Tag ab = str_tag("ab"), r;
  for (auto &c : cases) {
    ASSERT_TRUE(tag_mul(&ab, &c.count, &r)) << show(c.count);
    EXPECT_EQ(r.type, (TagType) TAG_STR);
    EXPECT_EQ(str_of(r), c.expected);
    tag_clean(&r);
  }
  // The limit applies to the size of the product, not to the count, so an empty string may be
  // repeated U64 max times.
  Tag e = str_tag(""), huge = u64(U64_MAX);
  ASSERT_TRUE(tag_mul(&e, &huge, &r));
  EXPECT_EQ(str_of(r), "");
  tag_clean(&r);
  EXPECT_EQ(err(), "");

  Tag minus = s8(-1);
  r = u8(1);
  EXPECT_EQ(tag_mul(&ab, &minus, &r), nullptr);
  // -1 is not treated as zero: it ends in a size above U32_MAX. The failing helper reports first,
  // then the operator adds its own line.
  EXPECT_EQ(err(), "str_init_mul: size > U32_MAX\ntag_mul: str_init_mul\n");
  EXPECT_EQ(show(r), "U8 1");
  Tag word = str_tag("abc");
  EXPECT_EQ(tag_mul(&ab, &word, &r), nullptr);
  // Text that is no number makes the pair itself invalid, so the report names the two types,
  // although "3" was accepted above.
  EXPECT_EQ(err(), "tag_mul: invalid tag type: Str * Str\n");
}

} // namespace
