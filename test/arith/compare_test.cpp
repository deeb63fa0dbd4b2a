/*
 * Pins down the order of tagged values: numbers across types, texts, symbols, compound values and
 * facts, then the six operators built on that order. Operands are mostly built in place by small
 * helpers, and a table row or a single check gives the expected sign. Several checks fix results
 * that do not mirror when the operands are swapped, so an expectation must not be derived from its
 * reverse. Reading err() takes the text captured so far, so each such check covers the calls since
 * the previous reading.
 */
#include <cmath>
#include "capture.h"
#include "tag_arith_test.h"
#include "libtyx/arith/compare_internal.h"

namespace {

class CompareTest : public Captured {};

// The expected sign holds for a against b in this order only; where the reverse matters, it has a
// row of its own.
struct Pair {
  Tag a;
  Tag b;
  S8 expected;
};

// Both tags are dropped after their comparison, as Integer and Ratio values own memory. A table
// can therefore be checked only once.
void check_pairs (Pair *pairs, size_t n)
{
  for (size_t i = 0; i < n; i++) {
    Pair &p = pairs[i];
    EXPECT_EQ(compare_tag(&p.a, &p.b), p.expected)
      << show(p.a) << " against " << show(p.b);
    drop(p.a);
    drop(p.b);
  }
}

// The count comes from sizeof, so the argument must be an array and not a pointer.
#define CHECK(pairs) check_pairs(pairs, sizeof(pairs) / sizeof(*pairs))

TEST_F(CompareTest, NumbersByValueAcrossTypes)
{
  // Several rows catch conversions to a common fixed type: -1 turned into U64 would equal U64_MAX,
  // and 40000 turned into S16 would be -25536, below 1. A float on the left compares by value,
  // even with a Ratio, while a Ratio on the left goes by type order against a float. F32 cannot
  // hold 16777217 and rounds it to 16777216, hence 0 one way and 1 the other. NaN is neither below
  // nor above 1.0, which gives 0.
  Pair pairs[] = {
    {u8(1), s8(1), 0},
    {u8(1), integer("1"), 0},
    {u8(1), u64(1), 0},
    {u8(1), sw(1), 0},
    {f64(1.0), u8(1), 0},
    {s8(-1), u64(0), -1},
    {u64(U64_MAX), s64(-1), 1},
    {sw(-1), uw(0), -1},
    {u16(40000), s16(1), 1},
    {u16(40000), s8(1), 1},
    {s16(1), u16(40000), -1},
    {integer("18446744073709551616"), u64(U64_MAX), 1},
    {u64(U64_MAX), integer("18446744073709551616"), -1},
    {integer("-9223372036854775808"), s64(S64_MIN), 0},
    {integer("-9223372036854775809"), s64(S64_MIN), -1},
    {s32(-5), integer("-4"), -1},
    {integer("2"), f32(2.5f), -1},
    {f32(0.5f), ratio("1", "2"), 0},
    {ratio("1", "2"), f32(0.5f), 1},           // type order
    {f64(0.5), ratio("1", "2"), -1},           // type order
    {integer("2"), ratio("1", "2"), -1},       // type order
    {ratio("1", "2"), integer("2"), 1},
    {ratio("1", "2"), ratio("2", "4"), 0},
    {ratio("-1", "3"), ratio("1", "4"), -1},
    {f64(NAN), f64(1.0), 0},
    {f64(1.0), f64(NAN), 0},
    {f32(-0.0f), f32(0.0f), 0},
    {f32(16777216.0f), integer("16777217"), 0},  // not a strict weak order
    {integer("16777217"), f32(16777216.0f), 1},
  };
  CHECK(pairs);
  EXPECT_EQ(err(), "");
}

TEST_F(CompareTest, TypeOrderAndSentinels)
{
  Tag s = cell(TAG_STR, Str{nullptr, 0, nullptr});
  Tag zero = u8(0), v = void_();
  EXPECT_EQ(compare_tag(&s, &zero), 1);
  EXPECT_EQ(compare_tag(&zero, &s), -1);
  EXPECT_EQ(compare_tag(&v, &zero), -1);
  EXPECT_EQ(compare_tag(&v, &v), 0);
  Tag v2 = void_();
  EXPECT_EQ(compare_tag(&v, &v2), 0);
  // The first sentinel is below everything, the last sentinel included. Null is the one exception
  // to mirroring: it gives -1 on either side of the first sentinel.
  for (const Tag *t : std::initializer_list<const Tag *>{&s, &zero, &v, nullptr,
                       (const Tag *) &g_tag_last}) {
    EXPECT_EQ(compare_tag(&g_tag_first, t), -1);
    EXPECT_EQ(compare_tag(t, &g_tag_first), t ? 1 : -1);
  }
  for (const Tag *t : std::initializer_list<const Tag *>{&s, &zero, &v, nullptr}) {
    EXPECT_EQ(compare_tag(t, &g_tag_last), -1);
    EXPECT_EQ(compare_tag(&g_tag_last, t), 1);
  }
  EXPECT_EQ(compare_tag(nullptr, nullptr), 0);
  EXPECT_EQ(compare_tag(nullptr, &zero), -1);
  EXPECT_EQ(compare_tag(&zero, nullptr), 1);
  // The sentinel has the type of a plain Void and yet sorts below one, so the type alone cannot
  // tell them apart.
  EXPECT_EQ(g_tag_first.type, (TagType) TAG_VOID);
}

TEST_F(CompareTest, VariablesAndFixedWidthFamily)
{
  Var bound = {};
  bound.bound = true;
  bound.value = u8(3);
  Var unbound = {}, other = {};
  Tag vb = cell(TAG_PVAR, &bound), vu = cell(TAG_PVAR, &unbound);
  Tag vo = cell(TAG_PVAR, &other), three = u8(3);
  // A bound variable stands for its value on either side, while an unbound one sorts above the
  // number.
  EXPECT_EQ(compare_tag(&vb, &three), 0);
  EXPECT_EQ(compare_tag(&three, &vb), 0);
  EXPECT_EQ(compare_tag(&vu, &three), 1);
  EXPECT_EQ(compare_tag(&vu, &vu), 0);
  // Which of two unbound variables comes first is left open; they must only differ and give
  // opposite signs when swapped.
  EXPECT_NE(compare_tag(&vu, &vo), 0);
  EXPECT_EQ(compare_tag(&vu, &vo), -compare_tag(&vo, &vu));

  EXPECT_EQ(compare_s64_u64(-1, 0), -1);
  // Read as signed, 2^63 would be the lowest S64 and 5 would come out above it.
  EXPECT_EQ(compare_s64_u64(5, 1ull << 63), -1);
  EXPECT_EQ(compare_s64_u64(5, 5), 0);
  EXPECT_EQ(compare_u8(200, 100), 1);
  EXPECT_EQ(compare_s8(-1, 1), -1);
  EXPECT_EQ(compare_f64(NAN, 2), 0);

  // These Integers hold values that fit a fixed type too, so equality must come from the value and
  // not from the way it is stored.
  Tag big = integer("1152921504606846976");   // 2^60
  Tag fixed = u64(1ull << 60), neg = integer("-9223372036854775808");
  Tag smin = s64(S64_MIN);
  EXPECT_EQ(compare_tag_number(&big, &fixed), 0);
  EXPECT_EQ(compare_tag_number(&neg, &smin), 0);
  EXPECT_EQ(compare_tag_number(&smin, &big), -1);
  Tag a = s16(1), b = u16(40000);
  EXPECT_EQ(compare_tag_number(&a, &b), -1);
  EXPECT_EQ(err(), "");
  Tag f = f64(1);
  // Only the message is checked: this entry point takes no floats, and the result for one is not
  // relied on.
  compare_tag_number(&f, &a);
  EXPECT_EQ(err(), "compare_tag: not a number\n");
  drop(big);
  drop(neg);
}

// Complex numbers are compared by the square of their modulus.
TEST_F(CompareTest, ComplexByModulus)
{
  Complex c34 = {u8(3), u8(4)}, c50 = {u8(5), u8(0)}, c11 = {u8(1), u8(1)};
  // The squares are 9 + 16 = 25 and 25 + 0 = 25, hence equal; the next line sets 1 + 1 = 2 against
  // 25.
  EXPECT_EQ(compare_complex(&c34, &c50), 0);
  EXPECT_EQ(compare_complex(&c11, &c50), -1);
  Complex *p = &c34, *q = &c11, *n = nullptr;
  EXPECT_EQ(compare_pcomplex(&p, &q), 1);
  // A null pointer sorts before any Complex.
  EXPECT_EQ(compare_pcomplex(&n, &q), -1);
  EXPECT_EQ(compare_pcomplex(&p, &p), 0);
  Tag t = cell(TAG_PCOMPLEX, &c34), u = u8(200);
  // 200 is above both the modulus 5 and its square 25, so the 1 can only come from the type.
  EXPECT_EQ(compare_tag(&t, &u), 1);     // type order: Complex after U8

  // A float against a Complex goes by the modulus; the reverse pair by
  // type order.
  Tag five = f64(5.0), four = f32(4.0f), six = f32(6.0f);
  EXPECT_EQ(compare_tag(&five, &t), 0);
  EXPECT_EQ(compare_tag(&four, &t), -1);
  // The float is held against the modulus itself: 6 is above 5 but would be below the square 25.
  EXPECT_EQ(compare_tag(&six, &t), 1);
  EXPECT_EQ(compare_tag(&t, &five), 1);
  Tag small = f64(0.5);
  EXPECT_EQ(compare_tag(&t, &small), 1);
  EXPECT_EQ(compare_tag(&small, &t), -1);
  EXPECT_EQ(err(), "");
}

Str str (const char *text)
{
  Str s;
  str_init_1(&s, nullptr, text);
  return s;
}

TEST_F(CompareTest, StringsAndSymbols)
{
  // Bytes count as unsigned: 0x80 sorts after 0x7F, and 0xC3 after the letter A. A text that is
  // the start of another sorts first. The longer rows place the first difference, or the end of
  // the shorter text, before, at and after the eighth byte.
  const struct { const char *a; const char *b; S8 expected; } cases[] = {
    {"abc", "abd", -1}, {"ab", "abc", -1}, {"", "", 0}, {"b", "abc", 1},
    {"\xC3\x89", "A", 1}, {"", "a", -1}, {"a\x7F", "a\x80", -1},
    {"a\xFF", "b", -1}, {"abcdefg", "abcdefh", -1}, {"abcdefg", "abcdefg", 0},
    {"abcdefgh", "abcdefg", 1}, {"abcdefgh", "abcdefgi", -1},
    {"abcdefghij", "abcdefghik", -1}, {"abcdefghi", "abcdefgh", 1},
    {"abcdefg\xC3\x89", "abcdefgZ", 1},
  };
  for (auto &c : cases) {
    Tag a = str_tag(c.a), b = str_tag(c.b);
    EXPECT_EQ(compare_tag(&a, &b), c.expected) << c.a << " " << c.b;
    Str x = str(c.a), y = str(c.b);
    EXPECT_EQ(compare_str(&x, &y), c.expected);
    // The facts indexes' inline route orders texts and symbols alike.
    EXPECT_EQ(fact_order::compare_place(&a, &b), c.expected) << c.a;
    // Symbols must follow their text exactly as strings do, whichever of the two routes compares
    // them.
    Tag sx = cell(TAG_PSYM, sym_1(c.a)), sy = cell(TAG_PSYM, sym_1(c.b));
    EXPECT_EQ(fact_order::compare_place(&sx, &sy), c.expected) << c.a;
    EXPECT_EQ(compare_tag(&sx, &sy), c.expected) << c.a;
  }
  Tag sa = cell(TAG_PSYM, sym_1("b_later")), sb = cell(TAG_PSYM, sym_1("a"));
  EXPECT_EQ(compare_tag(&sa, &sb), 1);
  const Sym *p = sym_1("a"), *n = nullptr;
  EXPECT_EQ(compare_psym(&n, &p), -1);
  EXPECT_EQ(compare_sym(p, nullptr), 1);
}

// Builds the links in order, each typed as a list link with a null pointer, which ends a proper
// list. A tail other than Void replaces the last link's next and makes a dotted list; with no
// values there is no link to hold it and the result is null.
List * list_of (std::initializer_list<Tag> values, Tag tail = void_())
{
  List *head = nullptr, **at = &head;
  for (const Tag &v : values) {
    List *l = static_cast<List *>(calloc(1, sizeof(List)));
    l->tag = v;
    l->next.type = TAG_PLIST;
    *at = l;
    at = &l->next.data.plist;
  }
  if (head && tail.type != TAG_VOID) {
    List *last = head;
    // The walk may read plist without looking at the type, because the tail is not stored yet.
    while (last->next.data.plist)
      last = last->next.data.plist;
    last->next = tail;
  }
  return head;
}

void list_free (List *l)
{
  while (l) {
    // A dotted tail is no pointer to follow, so the type is checked first. Only the links are
    // freed, not what their tags may own.
    List *next = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
    free(l);
    l = next;
  }
}

TEST_F(CompareTest, CompoundValues)
{
  List *empty = nullptr, *one = list_of({u8(1)});
  List *l12 = list_of({u8(1), u8(2)}), *l13 = list_of({u8(1), u8(3)});
  List *dot2 = list_of({u8(1)}, u8(2)), *dot3 = list_of({u8(1)}, u8(3));
  EXPECT_EQ(compare_list(empty, one), -1);
  EXPECT_EQ(compare_list(l12, l13), -1);
  // The tails 2 and 3 do not count: dotted lists with equal elements compare as equal.
  EXPECT_EQ(compare_list(dot2, dot3), 0);
  EXPECT_EQ(compare_plist(&l13, &l12), 1);
  for (List *l : {one, l12, l13, dot2, dot3})
    list_free(l);

  Tag ka = cell(TAG_PSYM, sym_1("a")), kb = cell(TAG_PSYM, sym_1("b"));
  Tag k1[] = {ka}, v1[] = {u8(2)}, k2[] = {ka, kb}, v2[] = {u8(1), u8(0)};
  Tag kb1[] = {kb}, v0[] = {u8(0)}, va1[] = {u8(1)};
  Map m_a2 = {1, k1, v1}, m_a1b0 = {2, k2, v2};
  Map m_a1 = {1, k1, va1}, m_b0 = {1, kb1, v0};
  // The value under a is 2 against 1, so -1 shows that the extra key decides before the values do.
  // The next check has key a before key b although its value is the larger.
  EXPECT_EQ(compare_map(&m_a2, &m_a1b0), -1);
  EXPECT_EQ(compare_map(&m_a1, &m_b0), -1);

  Tag t12[] = {u8(1), u8(2)}, t123[] = {u8(1), u8(2), u8(3)};
  Tag t21[] = {u8(2), u8(1)};
  Tuple a = {2, t12}, b = {3, t123}, c = {2, t21};
  EXPECT_EQ(compare_tuple(&a, &b), -1);
  // The size comes first: (2, 1) sorts before (1, 2, 3) although its first element is larger. Only
  // equal sizes are compared element by element.
  EXPECT_EQ(compare_tuple(&c, &b), -1);
  EXPECT_EQ(compare_tuple(&a, &c), -1);

  // The two blocks share their tags and differ only in the last member; the one with true sorts
  // first.
  Block full = {2, t12, false}, shrt = {2, t12, true};
  EXPECT_EQ(compare_do_block(&shrt, &full), -1);
  EXPECT_EQ(compare_do_block(&full, &shrt), 1);

  EXPECT_EQ(compare_bool(false, true), -1);
  Tag bf = boolean(0), bt = boolean(2);
  EXPECT_EQ(compare_tag(&bf, &bt), -1);

  Time t1 = {5, 1, nullptr}, t2 = {5, 2, nullptr};
  EXPECT_EQ(compare_time(&t1, &t2), -1);
  Tag pair[] = {u8(5), u8(0)};
  // When the third member is set, the time is read from that pair: {5, 0} is used and the zeros
  // beside it are ignored, otherwise 0 against 5 would give -1.
  Time tagged = {0, 0, pair}, plain = {5, 0, nullptr};
  EXPECT_EQ(compare_time(&tagged, &plain), 0);
  EXPECT_EQ(compare_time(&plain, &tagged), 0);
  EXPECT_EQ(compare_time(nullptr, &plain), -1);

  Ident i1 = {nullptr, sym_1("x")}, i2 = {sym_1("M"), sym_1("a")};
  // A missing first member sorts before a present one, even though x comes after a.
  EXPECT_EQ(compare_ident(&i1, &i2), -1);

  U8 da[] = {1, 2}, db[] = {1, 3};
  ArrayDimension dim = {2, 1};
  Array aa = {}, ab = {};
  aa.dimension_count = ab.dimension_count = 1;
  aa.dimensions = ab.dimensions = &dim;
  aa.data = da; ab.data = db;
  aa.size = ab.size = 2;
  EXPECT_EQ(compare_array(&aa, &ab), -1);
  ab.data = nullptr;
  // An array without data sorts before one with data, whatever the bytes.
  EXPECT_EQ(compare_array(&aa, &ab), 1);
  EXPECT_EQ(err(), "");
}

// The Fact keeps the three pointers, so the tags must outlive it.
Fact fact (Tag *s, Tag *p, Tag *o, U64 id = 0)
{
  return Fact{s, p, o, id};
}

TEST_F(CompareTest, FactOrders)
{
  Tag a = cell(TAG_PSYM, sym_1("a")), b = cell(TAG_PSYM, sym_1("b"));
  Tag c = cell(TAG_PSYM, sym_1("c")), d = cell(TAG_PSYM, sym_1("d"));
  Tag x = cell(TAG_PSYM, sym_1("x")), z = cell(TAG_PSYM, sym_1("z"));
  Fact abc = fact(&a, &b, &c), abd = fact(&a, &b, &d), aaz = fact(&a, &a, &z);
  EXPECT_EQ(compare_fact(&abc, &abd), -1);
  // The predicates b and a decide before the objects c and z are looked at.
  EXPECT_EQ(compare_fact(&abc, &aaz), 1);
  Fact xbc = fact(&x, &b, &c);
  // The predicate is b in both, so the object c before d decides, ahead of the subjects x and a.
  EXPECT_EQ(compare_fact_pos(&xbc, &abd), -1);
  Fact bzc = fact(&b, &z, &c), aad = fact(&a, &a, &d);
  // Here the object is first in the order: c before d outweighs subject b after a.
  EXPECT_EQ(compare_fact_osp(&bzc, &aad), -1);
  Fact f3 = fact(&z, &z, &z, 3), f5 = fact(&a, &a, &a, 5);
  EXPECT_EQ(compare_fact_id(&f3, &f5), -1);
  Fact g3 = fact(&a, &z, &z, 3);
  // With equal ids the subject, predicate and object decide, here z after a.
  EXPECT_EQ(compare_fact_id(&f3, &g3), 1);
  EXPECT_EQ(compare_fact(nullptr, &abc), -1);

  // The bounds of a query on subject a hold every fact with subject a.
  Fact lo = fact(&a, &g_tag_first, &g_tag_first);
  Fact hi = fact(&a, &g_tag_last, &g_tag_last);
  for (Fact *f : {&abc, &abd, &aaz}) {
    EXPECT_EQ(compare_fact(&lo, f), -1);
    EXPECT_EQ(compare_fact(&hi, f), 1);
  }
  // The upper bound stays below every fact of a later subject, because the subject is compared
  // before the sentinels.
  EXPECT_EQ(compare_fact(&hi, &xbc), -1);

  Var v = {};
  v.bound = true;
  v.value = u8(1);
  Tag var = cell(TAG_PVAR, &v), one = u8(1);
  Var vv = {};
  vv.bound = true;
  // A variable bound to another bound variable: the comparison must follow the chain down to the
  // 1.
  vv.value = var;
  Tag varvar = cell(TAG_PVAR, &vv);
  Fact fv = fact(&varvar, &a, &a), f1 = fact(&one, &a, &a);
  EXPECT_EQ(compare_fact(&fv, &f1), 0);

  Var u1 = {}, u2 = {};
  Tag x1 = cell(TAG_PVAR, &u1), x2 = cell(TAG_PVAR, &u2);
  Fact two = fact(&x1, &x2, &a), one_var = fact(&x1, &a, &a);
  Fact other = fact(&a, &x2, &a);
  // Only the number of unbound places counts, 2 against 1, and not where they stand: the next pair
  // has one each, in different places, and is equal.
  EXPECT_EQ(compare_fact_unbound_var_count(&two, &one_var), 1);
  EXPECT_EQ(compare_fact_unbound_var_count(&one_var, &other), 0);
  EXPECT_EQ(err(), "");
  Fact missing = fact(&a, nullptr, &a);
  // -2 lies outside the usual -1 to 1, so a failed count cannot pass for an order.
  EXPECT_EQ(compare_fact_unbound_var_count(&missing, &two), -2);
  EXPECT_EQ(err(), "tag_is_unbound_var: NULL tag\n");
}

} // namespace

namespace {

TEST(CompareDeathTest, ReservedTypeCodeEndsTheProcess)
{
  // Equal type codes force a look at the values, and code 7 has no comparison for them. With
  // different codes the code alone decides, as the last check shows.
  Tag a = cell<U8>(7, 0), b = cell<U8>(7, 1);
  EXPECT_DEATH(compare_tag(&a, &b), "");
  // Reserved codes against other types are still ordered by code.
  Tag c = u8(1);
  EXPECT_EQ(compare_tag(&a, &c), -1);
}

// The six comparisons answer by the total order: numbers by value
// across types, other values by type code.
TEST_F(CompareTest, ComparisonOperators)
{
  // Exactly one of the three flags is 1 in a row; the other three answers follow from them. For 2
  // against 1.5, gt gives not_eq and gte as well, and leaves lte at 0.
  struct Case { const char *a, *b; int eq, lt, gt; };
  const Case cases[] = {
    {"1", "(U16) 1", 1, 0, 0},
    {"2", "1.5", 0, 0, 1},
    {"-1", "(U8) 0", 0, 1, 0},
    {"\"a\"", "\"b\"", 0, 1, 0},
    {"[1, 2]", "[1, 2]", 1, 0, 0},
    {"1", "\"1\"", 0, 1, 0},
  };
  for (const Case &c : cases) {
    Tag a, b;
    ASSERT_EQ(tag_init_1(&a, c.a), &a) << c.a;
    ASSERT_EQ(tag_init_1(&b, c.b), &b) << c.b;
    Bool r[6] = {};
    EXPECT_EQ(tag_eq(&a, &b, &r[0]), &r[0]);
    EXPECT_EQ(tag_not_eq(&a, &b, &r[1]), &r[1]);
    EXPECT_EQ(tag_lt(&a, &b, &r[2]), &r[2]);
    EXPECT_EQ(tag_lte(&a, &b, &r[3]), &r[3]);
    EXPECT_EQ(tag_gt(&a, &b, &r[4]), &r[4]);
    EXPECT_EQ(tag_gte(&a, &b, &r[5]), &r[5]);
    const Bool want[6] = {Bool(c.eq), Bool(! c.eq), Bool(c.lt),
                          Bool(c.lt || c.eq), Bool(c.gt), Bool(c.gt || c.eq)};
    for (int i = 0; i < 6; i++)
      EXPECT_EQ(r[i], want[i]) << c.a << " vs " << c.b << " #" << i;
    // Parsed strings and lists may own memory, so both tags are cleaned after each row.
    tag_clean(&a);
    tag_clean(&b);
  }
}

} // namespace
