// Truth values, Quote and Unquote, and the truth operators.
#include <cmath>
#include <cstring>
#include "capture.h"

namespace {

// Folds the result of bool_init_cast into one number, so a table can state the expected answer,
// refusal included, as a plain int.
class Truth : public Captured {
protected:
  // 1 true, 0 false, -1 refused.
  int truth (const Tag *tag)
  {
    Bool b = 7;
    const Sym *type = &g_sym_Bool;
    if (! bool_init_cast(&b, &type, tag))
      return -1;
    // Success must leave exactly 0 or 1, not just some non-zero value.
    EXPECT_TRUE(b == 0 || b == 1);
    return b;
  }
};

TEST_F(Truth, OfValues)
{
  Tag t;
  // Values are built by a function in the loop rather than stored in the table, so each is made,
  // tested and cleaned in turn.
  struct Case { const char *what; Tag *(*make) (Tag *); int truth; };
  // Numbers are false only when they equal zero, which includes -0.0. NaN and the tiny 1e-45 are
  // true, and 2^32 would turn false if it were cut to 32 bits. The empty string, the empty list
  // and even the symbol Void are true, because only the Void value itself is false.
  const Case cases[] = {
    {"Void",     [] (Tag *t) { return tag_init_void(t); },          0},
    {"false",    [] (Tag *t) { return tag_init_bool(t, false); },   0},
    {"true",     [] (Tag *t) { return tag_init_bool(t, true); },    1},
    {"U8 0",     [] (Tag *t) { return tag_init_u8(t, 0); },         0},
    {"S16 -1",   [] (Tag *t) { return tag_init_s16(t, -1); },       1},
    {"U64 2^32", [] (Tag *t) { return tag_init_u64(t, 1ull << 32); }, 1},
    {"Sw 0",     [] (Tag *t) { return tag_init_sw(t, 0); },         0},
    {"F64 0.0",  [] (Tag *t) { return tag_init_f64(t, 0.0); },      0},
    {"F64 -0.0", [] (Tag *t) { return tag_init_f64(t, -0.0); },     0},
    {"F64 NaN",  [] (Tag *t) { return tag_init_f64(t, NAN); },      1},
    {"F32 -0.0", [] (Tag *t) { return tag_init_f32(t, -0.0f); },    0},
    {"F32 NaN",  [] (Tag *t) { return tag_init_f32(t, NAN); },      1},
    {"F32 1e-45", [] (Tag *t) { return tag_init_f32(t, 1e-45f); },  1},
    {"char 0",   [] (Tag *t) { return tag_init_character(t, 0); },  0},
    {"\"\"",     [] (Tag *t) { return tag_init_str_empty(t); },     1},
    {"[]",       [] (Tag *t) { return tag_init_plist(t, nullptr); }, 1},
    {"sym",      [] (Tag *t) { return tag_init_psym(t, &g_sym_Void); }, 1},
  };
  for (const Case &c : cases) {
    c.make(&t);
    EXPECT_EQ(truth(&t), c.truth) << c.what;
    tag_clean(&t);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(Truth, FollowsTagPointersVariablesAndFrozenCells)
{
  Tag zero, p1, p2;
  tag_init_u8(&zero, 0);
  memset(&p1, 0, sizeof(Tag));
  p1.type = TAG_PTAG;
  p1.data.ptag = &zero;
  // Builds a chain of two hops, p2 to p1 to zero, so following a single pointer would not reach
  // the number.
  p2 = p1;
  p2.data.ptag = &p1;
  EXPECT_EQ(truth(&p2), 0);
  // A tag pointer to nothing counts as false and is not refused.
  p1.data.ptag = nullptr;
  EXPECT_EQ(truth(&p1), 0);

  Var var = {};
  var.ref_count = 1;
  Tag v;
  memset(&v, 0, sizeof(Tag));
  v.type = TAG_PVAR;
  // The variable is on the stack, so v is never cleaned. Its truth changes below only through var.
  v.data.pvar = &var;
  EXPECT_EQ(truth(&v), 1);       // unbound
  var.bound = true;
  tag_init_void(&var.value);
  EXPECT_EQ(truth(&v), 0);       // bound to Void
  tag_init_plist(&var.value, nullptr);
  EXPECT_EQ(truth(&v), 1);       // bound to []

  // A copy-on-write cell answers by its read-only version.
  Cow cow = {};
  // The first cell holds 1 and the one after it, the read-only version, holds 0. The false answer
  // below therefore proves that the second cell was read.
  cow.list = list_new_u8(1, list_new_u8(0, nullptr));
  Tag c;
  memset(&c, 0, sizeof(Tag));
  c.type = TAG_PCOW;
  c.data.pcow = &cow;
  EXPECT_EQ(truth(&c), 0);
  EXPECT_EQ(tag_resolve_cow(&c), &list_next(cow.list)->tag);
  // Never frozen: no truth value.
  List *frozen = list_next(cow.list);
  // Cuts off the read-only cell. The pointer to it was saved first because deleting cow.list no
  // longer reaches it.
  cow.list->next.data.plist = nullptr;
  EXPECT_EQ(truth(&c), -1);
  EXPECT_EQ(err(), "bool_cast: cannot cast Cow to Bool\n");
  EXPECT_EQ(tag_resolve_cow(&c), nullptr);
  EXPECT_EQ(err(), "tag_resolve_cow: cow was not frozen\n");
  list_delete_all(cow.list);
  list_delete_all(frozen);
}

TEST_F(Truth, RefusedCodesAndReports)
{
  Tag bad;
  memset(&bad, 0, sizeof(Tag));
  bad.type = 8;
  Bool b = true;
  const Sym *type = &g_sym_Bool;
  EXPECT_EQ(bool_init_cast(&b, &type, &bad), nullptr);
  // Code 8 has no name, so the report has a blank where the name would stand.
  EXPECT_EQ(err(), "bool_cast: cannot cast  to Bool\n");
  // When the requested type is not Bool, the report names it first and adds "aka Bool".
  type = &g_sym_U8;
  Tag cow;
  memset(&cow, 0, sizeof(Tag));
  cow.type = TAG_PCOW;
  EXPECT_EQ(bool_init_cast(&b, &type, &cow), nullptr);
  EXPECT_EQ(err(), "bool_cast: cannot cast Cow to U8 aka Bool\n");

  Bool src = true, dest = false;
  EXPECT_EQ(bool_init_copy(&dest, &src), &dest);
  EXPECT_TRUE(dest);
  int anything = 3;
  // A cast to Void succeeds even from an invalid tag and leaves the destination as it was.
  EXPECT_EQ(void_init_cast(&anything, &type, &bad), &anything);
  EXPECT_EQ(anything, 3);
}

TEST_F(Truth, Operators)
{
  Tag one, str, none, f, t, zero, fzero, out;
  tag_init_u8(&one, 1);
  tag_init_str_1_alloc(&str, "s");
  tag_init_void(&none);
  tag_init_bool(&f, false);
  tag_init_bool(&t, true);
  tag_init_u8(&zero, 0);
  tag_init_f64(&fzero, 0.0);

  // When both operands are true, the result is a copy of the second. It has its own text and needs
  // its own clean.
  ASSERT_EQ(tag_and(&one, &str, &out), &out);
  EXPECT_EQ(out.type, TAG_STR);
  EXPECT_NE(out.data.str.ptr, str.data.str.ptr);
  tag_clean(&out);
  // A false operand on either side yields the Bool false rather than that operand, so Void and the
  // float 0.0 never come through as themselves.
  tag_and(&none, &str, &out);
  EXPECT_EQ(out.type, TAG_BOOL);
  EXPECT_FALSE(out.data.bool_);
  tag_and(&t, &none, &out);
  EXPECT_EQ(out.type, TAG_BOOL);
  EXPECT_FALSE(out.data.bool_);
  tag_and(&fzero, &one, &out);
  EXPECT_EQ(out.type, TAG_BOOL);
  EXPECT_FALSE(out.data.bool_);

  // When the first operand is false, the second is returned whatever its truth, so false or Void
  // gives Void and not a Bool.
  tag_or(&f, &none, &out);
  EXPECT_EQ(out.type, TAG_VOID);
  tag_or(&zero, &str, &out);
  EXPECT_EQ(out.type, TAG_STR);
  tag_clean(&out);
  // A true first operand is the result. It is a U8, so out needs no clean.
  tag_or(&one, &str, &out);
  EXPECT_EQ(out.type, TAG_U8);

  // Void is false to and, or and not, but true to xor.
  EXPECT_TRUE(tag_xor(&none, &f));
  EXPECT_FALSE(tag_xor(&none, &t));
  EXPECT_FALSE(tag_xor(&f, &f));
  EXPECT_TRUE(tag_xor(&f, &t));
  // U8 0 counts as true here, although tag_or above took the same value as false.
  EXPECT_FALSE(tag_xor(&zero, &one));   // both differ from false
  Bool b = false;
  EXPECT_EQ(tag_not(&none, &b), &b);
  EXPECT_TRUE(b);
  tag_not(&str, &b);
  EXPECT_FALSE(b);

  Tag bad;
  memset(&bad, 0, sizeof(Tag));
  bad.type = 43;
  // The first operand is true, so the second is examined and refused. Two reports follow, the
  // cast's own and then the operator's.
  EXPECT_EQ(tag_and(&t, &bad, &out), nullptr);
  EXPECT_EQ(err(), "bool_cast: cannot cast  to Bool\n"
                   "tag_and: cannot cast to Bool: \n");
  // A refused first operand fails the whole operation, even though the second is true.
  EXPECT_EQ(tag_or(&bad, &t, &out), nullptr);
  EXPECT_EQ(err(), "bool_cast: cannot cast  to Bool\n"
                   "tag_or: cannot cast to Bool: \n");
  EXPECT_EQ(tag_not(&bad, &b), nullptr);
  EXPECT_EQ(err(), "bool_cast: cannot cast  to Bool\n"
                   "tag_not: bool_init_cast: \n");

  // The first operand is dropped and the second copied, which is why str can still be cleaned at
  // the end.
  tag_semicolon(&one, &str, &out);
  EXPECT_EQ(out.type, TAG_STR);
  tag_clean(&out);
  tag_paren(&one, &out);
  EXPECT_EQ(out.data.u8, 1);
  tag_clean(&str);
}

TEST_F(Truth, Quotes)
{
  Tag form, q;
  tag_init_str_1_alloc(&form, "x");
  // The quote holds its own copy of form, so both are cleaned at the end.
  ASSERT_EQ(tag_init_quote(&q, &form), &q);
  Quote copy;
  const Sym *type = &g_sym_Quote;
  ASSERT_EQ(quote_init_cast(&copy, &type, &q), &copy);
  EXPECT_NE(copy.tag, q.data.quote.tag);
  quote_clean(&copy);
  // The original's text must still be readable after the copy has been cleaned.
  EXPECT_EQ(std::string(q.data.quote.tag->data.str.ptr), "x");

  Unquote u;
  EXPECT_EQ(unquote_init_cast(&u, &q), nullptr);
  EXPECT_EQ(err(), "unquote_init_cast: cannot cast Quote to Unquote\n");
  Tag uq;
  // unquote_init receives only the data part, so the type has to be set by hand.
  uq.type = TAG_UNQUOTE;
  ASSERT_EQ(unquote_init(&uq.data.unquote, &form), &uq.data.unquote);
  EXPECT_EQ(quote_init_cast(&copy, &type, &uq), nullptr);
  EXPECT_EQ(err(), "quote_init_cast: cannot cast Unquote to Quote\n");
  // As with the Bool cast, a requested type other than the target is named first, followed by "aka
  // Quote".
  type = &g_sym_Tag;
  EXPECT_EQ(quote_init_cast(&copy, &type, &uq), nullptr);
  EXPECT_EQ(err(), "quote_init_cast: cannot cast Unquote to Tag aka Quote\n");
  ASSERT_EQ(unquote_init_cast(&u, &uq), &u);
  unquote_clean(&u);
  tag_clean(&uq);
  tag_clean(&q);
  tag_clean(&form);
}

} // namespace
