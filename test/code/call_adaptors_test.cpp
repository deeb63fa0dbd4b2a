// The Call slot adaptors, cast calls and callable arities.
#include "control_fixture.h"

namespace {

class CallAdaptors : public ControlTest {};

TEST_F(CallAdaptors, ReadCastCopyAndTakeApart)
{
  Call *call = nullptr;
  ASSERT_EQ(pcall_init_1(&call, "M.f(1, x)"), &call) << err();
  Ident id;
  const Sym *sym = nullptr;
  // The ident is taken apart into module and name: M.f gives M and f. A slot holding a null call
  // is refused with its own message, as the two checks on none show.
  ASSERT_EQ(pcall_ident(&call, &id), &id);
  EXPECT_EQ(id.module, sym_1("M"));
  EXPECT_EQ(id.sym, sym_1("f"));
  ASSERT_EQ(pcall_sym(&call, &sym), &sym);
  EXPECT_EQ(sym, sym_1("f"));
  Call *none = nullptr;
  EXPECT_EQ(pcall_ident(&none, &id), nullptr);
  EXPECT_EQ(err(), "pcall_ident: invalid argument\n");
  EXPECT_EQ(pcall_sym(&none, &sym), nullptr);
  EXPECT_EQ(err(), "pcall_sym: invalid argument\n");

  Tag t = {};
  t.type = TAG_PCALL;
  // t takes over the call without a new reference, so the tag_clean of t further down is what
  // releases it.
  t.data.pcall = call;
  const Sym *type = &g_sym_Call;
  Call *copy = nullptr;
  ASSERT_EQ(pcall_init_cast(&copy, &type, &t), &copy);
  Tag c = {};
  c.type = TAG_PCALL;
  // c only lends copy to compare_tag; copy is released once, through pcall_clean.
  c.data.pcall = copy;
  EXPECT_EQ(compare_tag(&c, &t), 0);
  pcall_clean(&copy);
  Tag s;
  tag_init_str_1(&s, nullptr, "x");
  EXPECT_EQ(pcall_init_cast(&copy, &type, &s), nullptr);
  EXPECT_EQ(err(), "call_init_cast: cannot cast Str to Call\n");
  // When the requested type is not named Call, the message adds "aka Call" to the name asked for.
  const Sym *other = sym_1("Foo");
  EXPECT_EQ(pcall_init_cast(&copy, &other, &s), nullptr);
  EXPECT_EQ(err(), "call_init_cast: cannot cast Str to Foo aka Call\n");
  tag_clean(&t);

  // The marker address is never followed. It shows that a failed parse leaves the slot untouched:
  // the call ends after 4 of the 6 bytes.
  call = reinterpret_cast<Call *>(1);
  EXPECT_EQ(pcall_init_1(&call, "f(1) 2"), nullptr);
  EXPECT_EQ(err(), "call_init_1: invalid call: f(1) 2: 4 != 6\n");
  EXPECT_EQ(call, reinterpret_cast<Call *>(1));
}

TEST_F(CallAdaptors, CastCalls)
{
  Tag cast = {};
  ASSERT_EQ(tag_init_pcall_call_cast(&cast, &g_sym_Str), &cast);
  EXPECT_EQ(print(cast), "(Str) void");
  EXPECT_TRUE(tag_is_cast(&cast, &g_sym_Str));
  EXPECT_FALSE(tag_is_cast(&cast, &g_sym_U8));
  EXPECT_FALSE(tag_is_cast(&cast, nullptr));
  EXPECT_FALSE(tag_is_cast(nullptr, &g_sym_Str));
  // A call to a function in module Str is not a cast to Str.
  Tag f = form("Str.f(1)");
  EXPECT_FALSE(tag_is_cast(&f, &g_sym_Str));
  tag_clean(&f);
  tag_clean(&cast);
}

TEST_F(CallAdaptors, Arity)
{
  // Expected arity: a Result parameter is left out, so three declared types give 2, and a value
  // that cannot be called gives -1.
  struct Case {
    const char *text;
    S8 arity;
  };
  const Case cases[] = {
    {"fn (a, b) { a }", 2},
    {"fn { (a) { a } (b) { b } }", 1},
    {"cfn Tag \"tag_add\" (Tag, Tag, Result)", 2},
    {"1", -1},
    {"[]", -1},
  };
  for (const Case &c : cases) {
    Tag t = {};
    ASSERT_TRUE(eval(c.text, &t)) << c.text << err();
    EXPECT_EQ(tag_arity(&t), c.arity) << c.text;
    tag_clean(&t);
  }
  Tag empty = {};
  // A callable tag with a null pointer also gives -1.
  empty.type = TAG_PCALLABLE;
  EXPECT_EQ(tag_arity(&empty), -1);
}

} // namespace
