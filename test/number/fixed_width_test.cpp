/*
 * Runs the ten fixed-width integer types through the same checks: casts, text parsing, random
 * draws, copies and square roots. Casts go through a table of wrappers that widen results to S64,
 * so one loop can cover types of different width and sign. Integers wrap on a narrowing cast,
 * floats saturate first, and a refused cast leaves its destination unchanged. Signed and unsigned
 * members differ in their error text, so expected messages depend on the sign.
 */
#include <cmath>
#include "number_test.h"

namespace {

class FixedWidthTest : public Captured {};

// One cast of src into every member, widened for comparison.
struct Member {
  const char *name;
  TagType code;
  // Passed by address as the requested type. It carries the member's own name, so refusals made
  // with it have no "aka" part.
  const Sym *own;
  // Selects the refusal wording expected in CastRefusals.
  bool is_signed;
  // Casts into a slot of 8 bytes that starts zeroed; NULL on refusal.
  bool (*cast) (const Sym * const *type, const Tag *src, S64 *dest);
};

// Adapts one typed cast to the common signature. *dest is written only after success, so a refusal
// keeps the caller's value. Widening keeps U32 values positive, but U64 and Uw values above
// INT64_MAX turn negative: UINT64_MAX is read back as -1.
template <typename T, T * (*F) (T *, const Sym * const *, const Tag *)>
bool cast_into (const Sym * const *type, const Tag *src, S64 *dest)
{
  T v = 0;
  if (! F(&v, type, src))
    return false;
  *dest = static_cast<S64>(v);
  return true;
}

const Member g_members[] = {
  {"S8",  TAG_S8,  &g_sym_S8,  true,  cast_into<S8, s8_init_cast>},
  {"S16", TAG_S16, &g_sym_S16, true,  cast_into<S16, s16_init_cast>},
  {"S32", TAG_S32, &g_sym_S32, true,  cast_into<S32, s32_init_cast>},
  {"S64", TAG_S64, &g_sym_S64, true,  cast_into<S64, s64_init_cast>},
  {"Sw",  TAG_SW,  &g_sym_Sw,  true,  cast_into<Sw, sw_init_cast>},
  {"U8",  TAG_U8,  &g_sym_U8,  false, cast_into<U8, u8_init_cast>},
  {"U16", TAG_U16, &g_sym_U16, false, cast_into<U16, u16_init_cast>},
  {"U32", TAG_U32, &g_sym_U32, false, cast_into<U32, u32_init_cast>},
  {"U64", TAG_U64, &g_sym_U64, false, cast_into<U64, u64_init_cast>},
  {"Uw",  TAG_UW,  &g_sym_Uw,  false, cast_into<Uw, uw_init_cast>},
};

// Finds the row for a type code. A code outside the table aborts the test program, so a new cast
// case needs a target listed in g_members.
const Member & member (TagType code)
{
  for (const auto &m : g_members)
    if (m.code == code)
      return m;
  abort();
}

TEST_F(FixedWidthTest, CastsWrapIntegersAndSaturateFloats)
{
  Int two64("18446744073709551616");
  Rat seven_halves("7", "2");
  // Integers keep their low bits: 300 as U8 is 300 - 256 = 44, and 200 as S8 is 200 - 256 = -56.
  // For the 8 and 16 bit targets, floats behave as if saturated to 32 bits and then cut down: 1e10
  // becomes 2147483647, whose low byte reads as -1 in an S8, and -1e10 becomes -2147483648, whose
  // low 16 bits are 0. So 256.0 as U8 gives 0, not 255. An expected -1 for a U64 target stands for
  // UINT64_MAX.
  const struct { Tag src; TagType to; S64 expected; } cases[] = {
    {make_tag<U8>(TAG_BOOL, 1), TAG_U32, 1},
    {make_tag<U8>(TAG_BOOL, 2), TAG_S8, 1},
    {make_tag<U8>(TAG_VOID, 0), TAG_S64, 0},
    {make_tag<Character>(TAG_CHARACTER, 233), TAG_S8, -23},
    {make_tag<S16>(TAG_S16, -1), TAG_U16, 65535},
    {make_tag<S16>(TAG_S16, 300), TAG_U8, 44},
    {make_tag<U8>(TAG_U8, 200), TAG_S8, -56},
    {make_tag<S8>(TAG_S8, -1), TAG_U16, 65535},
    {make_tag<S32>(TAG_S32, -1), TAG_U64, -1},
    {make_tag<U32>(TAG_U32, 4294967295u), TAG_S64, 4294967295},
    {make_tag<U64>(TAG_U64, UINT64_MAX), TAG_SW, -1},
    {make_tag<S64>(TAG_S64, INT64_MIN), TAG_S32, 0},
    {make_tag<F64>(TAG_F64, 255.9), TAG_U8, 255},
    {make_tag<F64>(TAG_F64, 256.0), TAG_U8, 0},
    {make_tag<F64>(TAG_F64, -0.9), TAG_S8, 0},
    {make_tag<F64>(TAG_F64, 300.7), TAG_S8, 44},
    {make_tag<F64>(TAG_F64, 1e10), TAG_S8, -1},
    {make_tag<F64>(TAG_F64, -1e10), TAG_S16, 0},
    {make_tag<F32>(TAG_F32, -3.5f), TAG_U8, 0},
    {make_tag<F64>(TAG_F64, 1e10), TAG_U16, 65535},
    {make_tag<F64>(TAG_F64, 1e10), TAG_S32, 2147483647},
    {make_tag<F64>(TAG_F64, -1e10), TAG_S32, -2147483647 - 1},
    {make_tag<F64>(TAG_F64, -1.0), TAG_U64, 0},
    {make_tag<F64>(TAG_F64, 1e300), TAG_S64, INT64_MAX},
    {make_tag<F64>(TAG_F64, -1e300), TAG_SW, INT64_MIN},
    {make_tag<F64>(TAG_F64, 1e20), TAG_U64, -1},
    {make_tag<F64>(TAG_F64, -9.5), TAG_S64, -9},
    {make_tag<F32>(TAG_F32, INFINITY), TAG_U8, 255},
    {make_tag<F32>(TAG_F32, -INFINITY), TAG_S8, 0},
    {make_tag<F64>(TAG_F64, 4294967295.5), TAG_U32, 4294967295},
    {make_tag(TAG_INTEGER, two64.i), TAG_S64, 0},
    {make_tag(TAG_RATIO, seven_halves.r), TAG_S32, 3},
  };
  for (const auto &c : cases) {
    const Member &m = member(c.to);
    // Starts at a value that no row expects, so a cast that reports success without storing
    // anything is caught.
    S64 v = 12345;
    ASSERT_TRUE(m.cast(&m.own, &c.src, &v)) << m.name;
    EXPECT_EQ(v, c.expected) << tag_type_to_string(c.src.type)
                             << " to " << m.name;
  }
  // NaN gives 0 in every member.
  Tag nan32 = make_tag<F32>(TAG_F32, NAN);
  Tag nan64 = make_tag<F64>(TAG_F64, -NAN);
  for (const auto &m : g_members) {
    S64 v = 1;
    ASSERT_TRUE(m.cast(&m.own, &nan32, &v));
    EXPECT_EQ(v, 0) << m.name;
    // Set back to 1, or the 0 left by the F32 case would hide a cast that stored nothing for the
    // F64 one.
    v = 1;
    ASSERT_TRUE(m.cast(&m.own, &nan64, &v));
    EXPECT_EQ(v, 0) << m.name;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(FixedWidthTest, CastRefusals)
{
  // The refusal depends on the tag's type; the U8 stored beside it is only filler.
  Tag map = make_tag<U8>(TAG_MAP, 0);
  Tag time = make_tag<U8>(TAG_TIME, 0);
  const Sym *s32 = &g_sym_S32, *u8 = &g_sym_U8, *other = sym_1("Byte");
  S32 d32 = 7;
  U8 d8 = 7;
  EXPECT_EQ(s32_init_cast(&d32, &s32, &map), nullptr);
  EXPECT_EQ(err(), "s32_cast: cannot cast Map to S32\n"
                   "s32_cast: stacktrace:\n[]\n");
  // A signed cast shows the current stack trace as a list.
  List *trace = list_new_1("[1, 2]");
  ASSERT_NE(trace, nullptr);
  // The environment only borrows the list. It is detached again before list_delete_all, so that
  // the pointer does not outlive the list.
  env_->stacktrace = trace;
  EXPECT_EQ(s32_init_cast(&d32, &s32, &map), nullptr);
  env_->stacktrace = nullptr;
  list_delete_all(trace);
  EXPECT_EQ(err(), "s32_cast: cannot cast Map to S32\n"
                   "s32_cast: stacktrace:\n[1,\n 2]\n");
  EXPECT_EQ(u8_init_cast(&d8, &u8, &time), nullptr);
  EXPECT_EQ(err(), "u8_init_cast: cannot cast Time to U8\n");
  EXPECT_EQ(u8_init_cast(&d8, &other, &time), nullptr);
  EXPECT_EQ(err(), "u8_init_cast: cannot cast Time to Byte aka U8\n");
  // Both destinations still hold their starting 7 after several refused casts.
  EXPECT_EQ(d32, 7);
  EXPECT_EQ(d8, 7);
  // Every member refuses a Complex in its own words.
  Tag complex = make_tag<void *>(TAG_PCOMPLEX, nullptr);
  for (const auto &m : g_members) {
    S64 v = 7;
    EXPECT_FALSE(m.cast(&m.own, &complex, &v)) << m.name;
    // Follows from cast_into, which returns before touching v when the typed cast gives null.
    EXPECT_EQ(v, 7);
    // The message prefix is the type name in lower case, so "Sw" expects "sw_cast:" and "U16"
    // expects "u16_init_cast:".
    std::string lower(m.name);
    for (auto &ch : lower)
      ch = static_cast<char>(tolower(ch));
    std::string expected = m.is_signed
      ? lower + "_cast: cannot cast Complex to " + m.name + "\n" +
        lower + "_cast: stacktrace:\n[]\n"
      : lower + "_init_cast: cannot cast Complex to " + m.name + "\n";
    EXPECT_EQ(err(), expected);
  }
}

TEST_F(FixedWidthTest, Text)
{
  S8 s = 99;
  EXPECT_EQ(s8_init_1(&s, "-128"), &s);
  EXPECT_EQ(s, -128);
  // A leading cast to the member's own type is accepted, with or without a space after it. Parsing
  // stops at the first character that does not belong to the number, so "12abc" gives 12.
  EXPECT_EQ(*s8_init_1(&s, "(S8) 12"), 12);
  EXPECT_EQ(*s8_init_1(&s, "(S8)-5"), -5);
  EXPECT_EQ(*s8_init_1(&s, "0x7f"), 127);
  EXPECT_EQ(*s8_init_1(&s, "12abc"), 12);
  EXPECT_EQ(err(), "");
  s = 99;
  // Leading space and empty text are refused, and s keeps its 99. Signed members print a parse
  // line for this.
  EXPECT_EQ(s8_init_1(&s, " 1"), nullptr);
  EXPECT_EQ(err(), "s8_init_str: buf_parse_s8\n");
  EXPECT_EQ(s8_init_1(&s, ""), nullptr);
  EXPECT_EQ(err(), "s8_init_str: buf_parse_s8\n");
  EXPECT_EQ(s, 99);
  U8 u = 99;
  EXPECT_EQ(u8_init_1(&u, "abc"), nullptr);
  // Unsigned members refuse a minus sign rather than wrapping to 255, and they refuse without
  // printing.
  EXPECT_EQ(u8_init_1(&u, "-1"), nullptr);
  EXPECT_EQ(err(), "");
  EXPECT_EQ(u, 99);
  Uw w = 0;
  EXPECT_EQ(*uw_init_1(&w, "0b101"), 5u);
  EXPECT_EQ(*uw_init_1(&w, "18446744073709551615"), UINT64_MAX);
  Sw sw = 0;
  EXPECT_EQ(*sw_init_1(&sw, "(Sw) -9223372036854775808"), INT64_MIN);
  // A Str cast reads the text; an unreadable one reports the signed
  // members' parse line only.
  Str text;
  str_init_1(&text, nullptr, "x");
  Tag str = make_tag(TAG_STR, text);
  const Sym *s16 = &g_sym_S16;
  S16 v = 3;
  EXPECT_EQ(s16_init_cast(&v, &s16, &str), nullptr);
  EXPECT_EQ(err(), "s16_init_str: buf_parse_s16\n");
  str_init_1(&text, nullptr, "-300");
  str = make_tag(TAG_STR, text);
  EXPECT_EQ(*s16_init_cast(&v, &s16, &str), -300);
}

TEST_F(FixedWidthTest, CopyAndRandomWriteOnlyTheirWidth)
{
  // Each random member fills exactly its own bytes of the slot.
  const struct { const char *name; size_t width; void (*draw) (U8 *); } cases[] = {
    {"s8",  1, [] (U8 *p) { s8_random(reinterpret_cast<S8 *>(p)); }},
    {"s16", 2, [] (U8 *p) { s16_random(reinterpret_cast<S16 *>(p)); }},
    {"s32", 4, [] (U8 *p) { s32_random(reinterpret_cast<S32 *>(p)); }},
    {"s64", 8, [] (U8 *p) { s64_random(reinterpret_cast<S64 *>(p)); }},
    {"sw",  8, [] (U8 *p) { sw_random(reinterpret_cast<Sw *>(p)); }},
    {"u8",  1, [] (U8 *p) { u8_random(p); }},
    {"u16", 2, [] (U8 *p) { u16_random(reinterpret_cast<U16 *>(p)); }},
    {"u32", 4, [] (U8 *p) { u32_random(reinterpret_cast<U32 *>(p)); }},
    {"u64", 8, [] (U8 *p) { u64_random(reinterpret_cast<U64 *>(p)); }},
    {"uw",  8, [] (U8 *p) { uw_random(reinterpret_cast<Uw *>(p)); }},
  };
  for (const auto &c : cases) {
    // The draw goes to the middle of the slot, with 8 guard bytes in front and at least 8 behind.
    // Offset 8 keeps the pointer aligned for the 64-bit types.
    alignas(8) U8 slot[24];
    memset(slot, 0x5A, sizeof(slot));
    bool changed = false;
    // A random byte may happen to equal the 0x5A filler, so one unchanged draw proves nothing. The
    // draw is repeated up to 16 times and stops at the first change.
    for (int i = 0; i < 16 && ! changed; i++) {
      c.draw(slot + 8);
      for (size_t b = 0; b < c.width; b++)
        changed |= slot[8 + b] != 0x5A;
    }
    EXPECT_TRUE(changed) << c.name;
    // Looks only at bytes outside the member: for s16 these are 0 to 7 and 10 to 23.
    for (size_t b = 0; b < sizeof(slot); b++)
      if (b < 8 || b >= 8 + c.width)
        EXPECT_EQ(slot[b], 0x5A) << c.name << " byte " << b;
  }
  S16 s;
  EXPECT_EQ(*s16_init_copy(&s, -2), -2);
  Uw w;
  EXPECT_EQ(*uw_init_copy(&w, UINT64_MAX), UINT64_MAX);
}

TEST_F(FixedWidthTest, RandomUniform)
{
  U8 u8 = 9;
  // A bound of 0 gives 0 instead of failing. The variable starts at 9, so the 0 must have been
  // stored by the call.
  EXPECT_EQ(*u8_random_uniform(&u8, 0), 0);
  EXPECT_EQ(*u8_random_uniform(&u8, 1), 0);
  U64 u64 = 9;
  EXPECT_EQ(*u64_random_uniform(&u64, 0), 0u);
  Uw uw = 9;
  EXPECT_EQ(*uw_random_uniform(&uw, 0), 0u);
  for (int i = 0; i < 1000; i++) {
    U16 a;
    U32 b;
    U64 c;
    Uw d;
    EXPECT_LT(*u16_random_uniform(&a, 7), 7);
    EXPECT_LT(*u32_random_uniform(&b, 3), 3u);
    // The 64-bit draws are compared with the bound included, so 0 and 1 both pass for a bound of
    // 1. The narrower draws must stay below their bound.
    EXPECT_LE(*u64_random_uniform(&c, 1), 1u);
    EXPECT_LE(*uw_random_uniform(&d, UINT64_MAX), UINT64_MAX);
    EXPECT_LT(*u8_random_uniform(&u8, 200), 200);
  }
}

TEST_F(FixedWidthTest, SquareRoots)
{
  // Every member: the root of 16 is the F64 4.
  const struct { const char *name; Tag * (*root) (Tag *); } sixteen[] = {
    {"s8",  [] (Tag *t) { return s8_sqrt(16, t); }},
    {"s16", [] (Tag *t) { return s16_sqrt(16, t); }},
    {"s32", [] (Tag *t) { return s32_sqrt(16, t); }},
    {"s64", [] (Tag *t) { return s64_sqrt(16, t); }},
    {"sw",  [] (Tag *t) { return sw_sqrt(16, t); }},
    {"u8",  [] (Tag *t) { return u8_sqrt(16, t); }},
    {"u16", [] (Tag *t) { return u16_sqrt(16, t); }},
    {"u32", [] (Tag *t) { return u32_sqrt(16, t); }},
    {"u64", [] (Tag *t) { return u64_sqrt(16, t); }},
    {"uw",  [] (Tag *t) { return uw_sqrt(16, t); }},
  };
  for (const auto &c : sixteen) {
    TagBox t;
    ASSERT_EQ(c.root(&t.t), &t.t) << c.name;
    EXPECT_EQ(t.t.type, TAG_F64) << c.name;
    EXPECT_EQ(t.t.data.f64, 4.0) << c.name;
  }
  // Signed members: a negative value gives the Complex (U8 0, F64 root
  // of the magnitude), exact for the most negative value too.
  const struct { const char *name; Tag * (*root) (Tag *); F64 im; } negative[] = {
    {"s8",  [] (Tag *t) { return s8_sqrt(-128, t); }, std::sqrt(128.0)},
    {"s16", [] (Tag *t) { return s16_sqrt(-4, t); }, 2.0},
    {"s32", [] (Tag *t) { return s32_sqrt(-4, t); }, 2.0},
    {"s32", [] (Tag *t) { return s32_sqrt(INT32_MIN, t); }, 46340.95001184158},
    {"s64", [] (Tag *t) { return s64_sqrt(INT64_MIN, t); }, 3037000499.97605},
    {"sw",  [] (Tag *t) { return sw_sqrt(-9, t); }, 3.0},
  };
  // The magnitude of a most negative value does not fit its own type: for S8, -128 has to give the
  // root of 128. The tolerance is wide enough for the rounded decimal constants in the table.
  for (const auto &c : negative) {
    TagBox t;
    ASSERT_EQ(c.root(&t.t), &t.t) << c.name;
    // Must stop the test on a mismatch, because the next line reads the cell's pointer, which is
    // valid only for this type.
    ASSERT_EQ(t.t.type, TAG_PCOMPLEX) << c.name;
    const Complex *z = t.t.data.pcomplex;
    EXPECT_EQ(z->x.type, TAG_U8);
    EXPECT_EQ(z->x.data.u8, 0);
    EXPECT_EQ(z->y.type, TAG_F64);
    EXPECT_NEAR(z->y.data.f64, c.im, 1e-5) << c.name;
  }
  TagBox zero, top;
  s8_sqrt(0, &zero.t);
  EXPECT_EQ(zero.t.type, TAG_F64);
  EXPECT_EQ(zero.t.data.f64, 0.0);
  u64_sqrt(UINT64_MAX, &top.t);
  // UINT64_MAX has no exact F64 and rounds to 2^64, whose root is exactly 2^32.
  EXPECT_EQ(top.t.data.f64, 4294967296.0);
}

} // namespace
