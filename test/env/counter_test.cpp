// Counters: definition, lookup by identifier and module, reading,
// increasing and decreasing.
#include <string>
#include "capture.h"
#include "number_test.h"
#include "values.h"

namespace {

// An environment with a facts database in which the module Counter has
// its struct type, a counters table and the current module M.
class CounterTest : public Captured {
protected:
  void SetUp () override
  {
    // The base runs first because the lines below fill in the env_ it prepares.
    Captured::SetUp();
    env_->facts = facts_new();
    env_->counters = counter_ht_new();
    env_->current_defmodule = sym_1("M");
    // The value field is typed by a variable of type Tag, so a counter can change integer type as
    // it grows or turns negative.
    Tag any{};
    ASSERT_TRUE(tag_init_pvar(&any, &g_sym_Tag));
    Tag id{};
    id.type = TAG_IDENT;
    Tag spec = list({tuple({sym("ident"), id}),
                     tuple({sym("reserved"), [] { Tag t{}; t.type = TAG_UW;
                                                  return t; }()}),
                     tuple({sym("value"), any})});
    StructType *st = struct_type_new(&g_sym_Counter, spec.data.plist);
    value_free(&spec);
    tag_clean(&any);
    ASSERT_TRUE(st) << err();
    // The tests read Counter members directly, so the size computed from the field list must agree
    // with the C++ struct.
    EXPECT_EQ(st->size, sizeof(Counter));
    Tag subject = sym("Counter"), predicate = sym("struct_type");
    Tag object{};
    object.type = TAG_PSTRUCT_TYPE;
    object.data.pstruct_type = st;
    ASSERT_TRUE(facts_add_tags(env_->facts, &subject, &predicate, &object));
    struct_type_delete(st);
  }
  void TearDown () override
  {
    // Undoes SetUp in reverse: the counters, then the facts, then the base, which goes last
    // because both deletes still read env_.
    counter_ht_delete(env_->counters);
    facts_delete(env_->facts);
    Captured::TearDown();
  }

  // A null module leaves the identifier unqualified, to be resolved against current_defmodule.
  Ident ident (const char *module, const char *name)
  {
    return Ident{module ? sym_1(module) : nullptr, sym_1(name)};
  }

  // Gives the table's own entry, not a copy, so a pointer kept by a test shows later changes to
  // the counter. Null means not found.
  Counter * find (const char *module, const char *name)
  {
    Ident id = ident(module, name);
    Counter *c = nullptr;
    return counter_find(&id, &c) ? c : nullptr;
  }

  std::string print (const Tag &t)
  {
    Buf buf;
    buf_init_alloc(&buf, 256);
    buf_inspect_tag(&buf, &t);
    std::string s = buf_text(&buf);
    buf_clean(&buf);
    return s;
  }

  // Defines the counter c of the current module with the value.
  bool define (const char *name, Tag value)
  {
    Ident id = ident(nullptr, name);
    Tag r;
    bool ok = env_defcounter(env_, &id, &value, &r);
    if (ok)
      tag_clean(&r);
    // The value is cleaned whether or not the definition succeeded, so callers hand it over and
    // must not use it again. The result r is cleaned only on success.
    tag_clean(&value);
    return ok;
  }
};

Tag s8 (S8 v) { Tag t{}; t.type = TAG_S8; t.data.s8 = v; return t; }

TEST_F(CounterTest, DefineFindAndRead)
{
  ASSERT_TRUE(define("c", u8(0))) << err();
  Counter *c = find(nullptr, "c");
  ASSERT_TRUE(c);
  // The identifier was given without a module; the stored one carries the current module M.
  EXPECT_EQ(c->ident.module, sym_1("M"));
  EXPECT_EQ(c->ident.sym, sym_1("c"));
  EXPECT_EQ(c->reserved, 0u);
  EXPECT_EQ(find("M", "c"), c);
  Tag r;
  ASSERT_TRUE(counter_get(c, &r));
  EXPECT_EQ(print(r), "0");
  // Another current module does not see it; a missing counter is not
  // reported here.
  env_->current_defmodule = sym_1("N");
  EXPECT_EQ(find(nullptr, "c"), nullptr);
  EXPECT_EQ(find("M", "d"), nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(CounterTest, DefinitionRefusals)
{
  ASSERT_TRUE(define("c", u8(0)));
  // In a debug build a refusal ends the process, and EXPECT_DEATH runs it in a child, so this
  // table stays unchanged. Otherwise the call returns false and reports, and the messages can be
  // checked.
  if (debug_build()) {
    EXPECT_DEATH(define("c", u8(5)), "");
    EXPECT_DEATH(define("x", f64(1.5)), "");
  }
  else {
    EXPECT_FALSE(define("c", u8(5)));
    EXPECT_EQ(err(), "env_defcounter: counter is already defined\n");
    Tag r;
    // The refused second definition must leave the first value, 0, and not the 5.
    counter_get(find(nullptr, "c"), &r);
    EXPECT_EQ(print(r), "0");
    EXPECT_FALSE(define("x", f64(1.5)));
    EXPECT_FALSE(define("y", str("1")));
    EXPECT_EQ(err(), "env_defcounter: value is not an integer\n"
              "env_defcounter: value is not an integer\n");
    EXPECT_EQ(find(nullptr, "x"), nullptr);
  }
}

TEST_F(CounterTest, IncreaseAndDecrease)
{
  ASSERT_TRUE(define("c", u8(255)));
  Counter *c = find(nullptr, "c");
  Tag one = u8(1), three = u8(3), r;
  ASSERT_TRUE(counter_increase(c, &one, &r));
  // 255 + 1 does not fit a U8, so the result moves up to U16; the stored value changes along with
  // the returned one.
  EXPECT_EQ(r.type, TAG_U16);
  EXPECT_EQ(print(r), "256");
  EXPECT_EQ(print(c->value), "256");
  tag_clean(&r);
  ASSERT_TRUE(define("d", u8(0)));
  Counter *d = find(nullptr, "d");
  ASSERT_TRUE(counter_decrease(d, &three, &r));
  // 0 - 3 is negative, so an unsigned counter becomes S8 instead of wrapping around.
  EXPECT_EQ(r.type, TAG_S8);
  EXPECT_EQ(print(r), "-3");
  ASSERT_TRUE(counter_decrease(d, &one, &r));
  EXPECT_EQ(print(d->value), "-4");
  // The result is the caller's own: releasing it leaves the counter.
  tag_clean(&r);
  ASSERT_TRUE(counter_get(d, &r));
  EXPECT_EQ(print(r), "-4");
  EXPECT_EQ(err(), "");
}

TEST_F(CounterTest, AmountsThatAreNotPositiveIntegers)
{
  ASSERT_TRUE(define("c", u8(7)));
  Counter *c = find(nullptr, "c");
  struct Case { Tag amount; const char *printed; };
  // Zero is refused along with negatives, and 2.0 is refused for its type although its value is
  // whole.
  Case cases[] = {{u8(0), "0"}, {s8(-1), "-1"}, {f64(2.0), "(F64) 2.0"}};
  for (Case &k : cases) {
    Tag r;
    if (debug_build()) {
      EXPECT_DEATH(counter_increase(c, &k.amount, &r), "");
      EXPECT_DEATH(counter_decrease(c, &k.amount, &r), "");
    }
    else {
      EXPECT_FALSE(counter_increase(c, &k.amount, &r));
      // The increase report includes the printed amount; the decrease report below does not.
      EXPECT_EQ(err(), "counter_increase: tag_is_positive_integer: " +
                std::string(k.printed) + "\n");
      EXPECT_FALSE(counter_decrease(c, &k.amount, &r));
      EXPECT_EQ(err(), "counter_decrease: tag_is_positive_integer\n");
    }
    // A refused amount leaves the counter at 7.
    EXPECT_EQ(print(c->value), "7");
  }
}

TEST_F(CounterTest, DefcounterForm)
{
  // defcounter c = 3, as the parser gives it: a call of = with the
  // identifier and the value as written.
  Call call{};
  call.ident = ident(nullptr, "=");
  Tag id{};
  id.type = TAG_IDENT;
  id.data.ident = ident(nullptr, "c");
  Tag form = list({id, u8(3)});
  // The call borrows the list held by form, so form is freed only after the last use of call, and
  // call itself is not cleaned.
  call.arguments = form.data.plist;
  Tag r;
  ASSERT_TRUE(env_tyx_defcounter(env_, &call, &r)) << err();
  EXPECT_EQ(print(r), "3");
  // The form names c without a module, yet it is found under M, the module current at the
  // definition.
  ASSERT_TRUE(find("M", "c"));
  // Another operator is not a definition.
  call.ident = ident(nullptr, "+");
  if (debug_build())
    EXPECT_DEATH(env_tyx_defcounter(env_, &call, &r), "");
  else {
    EXPECT_FALSE(env_tyx_defcounter(env_, &call, &r));
    EXPECT_EQ(err(), "env_tyx_defcounter: expected Ident = value\n");
  }
  value_free(&form);
}

TEST_F(CounterTest, TableEntriesAreCounterStructs)
{
  // A plain U8 is not a Counter struct. There is no debug_build branch here: hashing or comparing
  // such an entry must end the process in either build.
  Tag bad = u8(1);
  EXPECT_DEATH(counter_ht_hash(&bad), "");
  EXPECT_DEATH(counter_ht_compare(&bad, &bad), "");
}

} // namespace
