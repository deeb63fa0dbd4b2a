/*
 * Checks how calls, blocks and callables are built, copied and released. Operator calls get their
 * arity from Void argument slots made ahead of time. Calls and callables held through a pointer
 * share one record and count references, while call_new_copy and the copy of a block tag duplicate
 * the contents. Failing cases read the captured error text through err(), which also empties it,
 * so each check sees only the message of the step before it.
 */
#include <cstdlib>
#include "capture.h"

namespace {

class CallTest : public Captured {};

TEST_F(CallTest, OperatorCallsHaveVoidSlots)
{
  Call c;
  ASSERT_TRUE(call_init_op(&c));
  EXPECT_EQ(c.ref_count, 1);
  EXPECT_EQ(c.ident.sym, nullptr);
  ASSERT_EQ(call_arity(&c), 2u);
  EXPECT_EQ(c.arguments->tag.type, (TagType) TAG_VOID);
  EXPECT_EQ(c.arguments->next.data.plist->tag.type, (TagType) TAG_VOID);
  call_clean(&c);
  ASSERT_TRUE(call_init_op_unary(&c));
  EXPECT_EQ(call_arity(&c), 1u);
  call_clean(&c);
  call_init(&c);
  EXPECT_EQ(call_arity(&c), 0u);
  call_clean(&c);
}

TEST_F(CallTest, CopiesAndReferences)
{
  Call *c = call_new();
  ASSERT_TRUE(c);
  c->ident.sym = sym_1("f");
  // The call owns this list, so call_delete of the copy must leave it usable.
  c->arguments = list_new_u8(1, list_new_u8(2, nullptr));
  Call *copy = call_new_copy(c);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->arguments, c->arguments);
  EXPECT_EQ(copy->ident.sym, c->ident.sym);
  EXPECT_EQ(call_arity(copy), 2u);
  EXPECT_EQ(copy->arguments->next.data.plist->tag.data.u8, 2);
  call_delete(copy);

  // A Call tag copies by reference and releases one reference.
  Tag t = {};
  t.type = TAG_PCALL;
  // No reference is added here: t takes over the single one c holds, and cleaning t at the end
  // releases the call.
  t.data.pcall = c;
  Tag u;
  ASSERT_TRUE(tag_init_copy(&u, &t));
  EXPECT_EQ(u.data.pcall, c);
  EXPECT_EQ(c->ref_count, 2);
  tag_clean(&u);
  EXPECT_EQ(c->ref_count, 1);
  tag_clean(&t);

  // A zeroed record has a count of 0. Both functions must refuse it before touching the count or
  // freeing it, since it lives on the stack.
  Call dead = {};
  call_delete(&dead);
  EXPECT_EQ(err(), "call_delete: invalid ref count\n");
  EXPECT_FALSE(call_new_ref(&dead));
  EXPECT_EQ(err(), "call_new_ref: invalid ref count\n");
}

TEST_F(CallTest, BlocksCopyTheirForms)
{
  Block b;
  ASSERT_TRUE(do_block_init(&b, 2));
  tag_init_u8(&b.tag[0], 7);
  tag_init_str_1(&b.tag[1], nullptr, "x");
  b.short_form = true;
  Tag t = {};
  t.type = TAG_DO_BLOCK;
  // The struct assignment hands the forms to t, so b is not cleaned before it is initialised
  // again.
  t.data.do_block = b;
  Tag u;
  ASSERT_TRUE(tag_init_copy(&u, &t));
  EXPECT_EQ(u.data.do_block.count, 2u);
  EXPECT_TRUE(u.data.do_block.short_form);
  EXPECT_EQ(u.data.do_block.tag[0].data.u8, 7);
  EXPECT_EQ(u.data.do_block.tag[1].type, (TagType) TAG_STR);
  tag_clean(&u);
  tag_clean(&t);
  ASSERT_TRUE(do_block_init(&b, 0));
  EXPECT_EQ(b.tag, nullptr);
  do_block_clean(&b);
}

TEST_F(CallTest, CallablesCountReferencesAndTakeTheSpecialFlag)
{
  Callable *c = callable_new();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->type, (CallableType) CALLABLE_VOID);
  EXPECT_FALSE(callable_set_special(c, true));
  EXPECT_EQ(err(), "callable_set_special: CALLABLE_TYPE_VOID\n");
  c->type = CALLABLE_FN;
  EXPECT_EQ(callable_set_special(c, true), c);
  EXPECT_TRUE(c->data.fn.special_operator);
  // 9 stands for no callable type here; the type is put back to CALLABLE_VOID before the record is
  // shared and released.
  c->type = 9;
  EXPECT_FALSE(callable_set_special(c, true));
  EXPECT_EQ(err(), "callable_set_special: unknown callable type\n");
  c->type = CALLABLE_VOID;
  Callable *d;
  ASSERT_TRUE(pcallable_init_copy(&d, &c));
  EXPECT_EQ(d, c);
  EXPECT_EQ(c->ref_count, 2);
  pcallable_clean(&d);
  EXPECT_EQ(c->ref_count, 1);
  callable_delete(c);
}

} // namespace
