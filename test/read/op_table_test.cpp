/*
 * Checks the table that finds an operator by symbol and arity, and the Op records it holds.
 * Records are wrapped in struct tags, so most tests define the struct type for Op before adding
 * anything with def_op or ops_add_tag. A lookup fills a tag that the caller must clean, and the
 * record is read through that tag. One test also reads text, which goes by whichever table
 * env_->ops points to at that moment.
 */
#include <cstddef>
#include "op_table_fixture.h"

namespace {

class OpsTest : public OpsEnv {
protected:
  // Returns the record inside the struct that dest holds, so the pointer is good only until the
  // caller cleans dest. On a miss it returns null and there is nothing to clean.
  const Op * get (Ops *ops, const char *name, U8 arity, Tag *dest)
  {
    if (! ops_get_tag(ops, sym_1(name), arity, dest))
      return nullptr;
    EXPECT_EQ(dest->type, (TagType) TAG_PSTRUCT);
    return static_cast<const Op *>(dest->data.pstruct->data);
  }
};

TEST_F(OpsTest, RecordMatchesTheStructLayout)
{
  StructType *st = define_op_type();
  ASSERT_TRUE(st) << err();
  ASSERT_EQ(st->map.count, 6u);
  const size_t offsets[] = {
    offsetof(Op, sym), offsetof(Op, arity), offsetof(Op, special),
    offsetof(Op, precedence), offsetof(Op, associativity),
    offsetof(Op, callable)};
  // Lookups cast a struct's data straight to Op, so the described offsets, size and alignment must
  // be those the compiler gives the C++ type.
  for (Uw i = 0; i < 6; i++)
    EXPECT_EQ(st->offset[i], offsets[i]) << i;
  EXPECT_EQ(st->size, sizeof(Op));
  EXPECT_EQ(st->align, alignof(Op));
}

TEST_F(OpsTest, ValidationRefusesIncompleteRecords)
{
  // The type is defined first, so each refusal comes from the record and not from a missing type.
  ASSERT_TRUE(define_op_type());
  const struct { U8 arity; U8 assoc; bool has_sym; bool has_callable; }
  // Each row breaks one rule: the arity must be 1 or 2, the associativity 1 or 2, and both the
  // symbol and the callable must be present.
  cases[] = {{3, 1, true, true}, {0, 1, true, true}, {2, 0, true, true},
             {2, 3, true, true}, {2, 1, false, true}, {2, 1, true, false}};
  for (const auto &c : cases) {
    Op op;
    op_init(&op);
    op.sym = c.has_sym ? sym_1("+") : nullptr;
    op.arity = c.arity;
    op.associativity = c.assoc;
    // A direct assignment takes no reference, so op is not cleaned.
    op.callable = c.has_callable ? callable_ : nullptr;
    EXPECT_FALSE(ops_add(env_->ops, &op));
    EXPECT_EQ(err(), "ops_add: invalid op\n");
  }
  EXPECT_EQ(env_->ops->count, 0u);
}

TEST_F(OpsTest, WithoutTheStructTypeNothingIsAdded)
{
  EXPECT_FALSE(def_op("+", 2, 10, 1));
  std::string e = err();
  EXPECT_NE(e.find("ops_add: tag_init_pstruct_copy_data\n"),
            std::string::npos) << e;
  EXPECT_EQ(env_->ops->count, 0u);
}

TEST_F(OpsTest, KeyIsSymbolAndArity)
{
  ASSERT_TRUE(define_op_type());
  ASSERT_TRUE(def_op("+", 2, 10, 1));
  // The same symbol and arity replace the earlier entry: four additions leave a count of 3, and
  // precedence 12 is the one found.
  ASSERT_TRUE(def_op("+", 2, 12, 2));
  ASSERT_TRUE(def_op("-", 2, 10, 1));
  ASSERT_TRUE(def_op("-", 1, 30, 1));
  EXPECT_EQ(env_->ops->count, 3u);
  Tag t;
  const Op *op = get(env_->ops, "+", 2, &t);
  ASSERT_TRUE(op);
  EXPECT_EQ(op->precedence, 12);
  EXPECT_EQ(op->associativity, 2);
  EXPECT_EQ(op->callable, callable_);
  tag_clean(&t);
  ASSERT_TRUE((op = get(env_->ops, "-", 2, &t)));
  EXPECT_EQ(op->arity, 2);
  EXPECT_EQ(op->precedence, 10);
  tag_clean(&t);
  ASSERT_TRUE((op = get(env_->ops, "-", 1, &t)));
  EXPECT_EQ(op->arity, 1);
  EXPECT_EQ(op->precedence, 30);
  tag_clean(&t);
  EXPECT_FALSE(get(env_->ops, "+", 1, &t));
  EXPECT_FALSE(get(env_->ops, "+", 0, &t));
  EXPECT_FALSE(get(env_->ops, "*", 2, &t));
  EXPECT_FALSE(ops_get_tag(env_->ops, nullptr, 2, &t));
  // While the environment is not marked as loaded, a lookup misses even an operator that is in the
  // table.
  env_->loaded = false;
  EXPECT_FALSE(get(env_->ops, "+", 2, &t));
  EXPECT_EQ(err(), "");
}

TEST_F(OpsTest, CopiesShareEntriesButNotLaterAdditions)
{
  ASSERT_TRUE(define_op_type());
  ASSERT_TRUE(def_op("+", 2, 10, 1));
  Ops *copy = ops_new_copy(env_->ops);
  ASSERT_TRUE(copy);
  ASSERT_TRUE(def_op("*", 2, 15, 1));
  Tag a, b;
  ASSERT_TRUE(ops_get_tag(env_->ops, sym_1("+"), 2, &a));
  ASSERT_TRUE(ops_get_tag(copy, sym_1("+"), 2, &b));
  // The copy has a table of its own but refers to the same structs, so a change made inside a
  // struct shows in both.
  EXPECT_EQ(a.data.pstruct, b.data.pstruct);
  tag_clean(&a);
  tag_clean(&b);
  EXPECT_FALSE(ops_get_tag(copy, sym_1("*"), 2, &b));
  EXPECT_EQ(copy->count, 1u);
  EXPECT_EQ(copy->size, 256u);
  ops_delete(copy);
}

// The reader knows an operator from the moment it is added, to the
// table it reads with or to another one it read with in between.
TEST_F(OpsTest, TheReaderSeesEveryAddition)
{
  ASSERT_TRUE(define_op_type());
  // The answer tells whether the operator was known: 5 means all of "a + b" was read, 1 that
  // reading stopped after the operand "a".
  auto read = [] (const char *text) {
    Buf buf;
    buf_init_1_const(&buf, text);
    Tag tag = {};
    Sw r = buf_parse_tag(&buf, &tag);
    if (r > 0)
      tag_clean(&tag);
    buf_clean(&buf);
    return r;
  };
  ASSERT_TRUE(def_op("+", 2, 10, 1));
  EXPECT_EQ(read("a + b"), 5);
  EXPECT_EQ(read("a & b"), 1);
  ASSERT_TRUE(def_op("&", 2, 11, 1));
  EXPECT_EQ(read("a & b"), 5);
  Ops *ops = env_->ops;
  Ops *copy = ops_new_copy(ops);
  ASSERT_TRUE(copy);
  // The reader must follow the switch of tables, in both directions, and not keep what it learned
  // from the previous one.
  env_->ops = copy;
  EXPECT_EQ(read("a & b"), 5);
  env_->ops = ops;
  ASSERT_TRUE(def_op("~", 2, 30, 2));
  EXPECT_EQ(read("a ~ b"), 5);
  env_->ops = copy;
  EXPECT_EQ(read("a ~ b"), 1);
  Op op;
  op_init(&op);
  op.sym = sym_1("?>");
  op.arity = 2;
  op.associativity = 1;
  op.callable = callable_;
  Tag t;
  // The tag is built by hand because this operator goes into the copy through ops_add_tag.
  ASSERT_TRUE(tag_init_pstruct_copy_data(&t, &g_sym_TYX_Op, &op)) << err();
  ASSERT_TRUE(ops_add_tag(copy, &t));
  tag_clean(&t);
  EXPECT_EQ(read("a ?> b"), 6);
  // The environment gets its own table back before the copy is deleted, as it must not be left
  // pointing to a deleted table.
  env_->ops = ops;
  EXPECT_EQ(read("a ?> b"), 1);
  EXPECT_EQ(read("a ~ b"), 5);
  ops_delete(copy);
  err();
}

TEST_F(OpsTest, AddTagTakesOnlyOpStructs)
{
  ASSERT_TRUE(define_op_type());
  Tag n = u8(1);
  EXPECT_FALSE(ops_add_tag(env_->ops, &n));
  EXPECT_EQ(err(), "ops_add_tag: invalid op\n");
  Op op;
  op_init(&op);
  op.sym = sym_1("?>");
  op.arity = 2;
  op.associativity = 1;
  op.precedence = 3;
  op.special = true;
  op.callable = callable_;
  Tag t;
  ASSERT_TRUE(tag_init_pstruct_copy_data(&t, &g_sym_TYX_Op, &op)) << err();
  EXPECT_TRUE(ops_add_tag(env_->ops, &t));
  // Marking the callable special changes it for every holder.
  EXPECT_TRUE(callable_->data.fn.special_operator);
  Tag found;
  ASSERT_TRUE(ops_get_tag(env_->ops, sym_1("?>"), 2, &found));
  // The table keeps the very struct it was given, so the arity changed below changes the stored
  // entry too.
  EXPECT_EQ(found.data.pstruct, t.data.pstruct);
  tag_clean(&found);
  // A struct of the right type with an invalid record is refused.
  static_cast<Op *>(t.data.pstruct->data)->arity = 3;
  EXPECT_FALSE(ops_add_tag(env_->ops, &t));
  EXPECT_EQ(err(), "ops_add_tag: invalid op\n");
  tag_clean(&t);
}

TEST_F(OpsTest, OpRecordsHoldACallableReference)
{
  Op *op = op_new();
  ASSERT_TRUE(op);
  EXPECT_EQ(op->sym, nullptr);
  op->special = true;
  // Setting the callable takes a reference and passes on the special mark set before it. The count
  // goes from 1 to 2, then to 3 with the copy, and back to 1 after both deletions.
  ASSERT_EQ(op_set_callable(op, callable_), op);
  EXPECT_EQ(callable_->ref_count, 2);
  EXPECT_TRUE(callable_->data.fn.special_operator);
  Op *copy = op_new_copy(op);
  ASSERT_TRUE(copy);
  EXPECT_EQ(callable_->ref_count, 3);
  // Both records share one callable, so clearing the mark through the copy clears it for op as
  // well.
  op_set_special(copy, false);
  EXPECT_FALSE(callable_->data.fn.special_operator);
  op_delete(copy);
  op_delete(op);
  EXPECT_EQ(callable_->ref_count, 1);
  // A void callable cannot be marked; the record still takes it.
  Callable *v = callable_new();
  Op o;
  op_init(&o);
  EXPECT_EQ(op_set_special(&o, true), &o);
  ASSERT_EQ(op_set_callable(&o, v), &o);
  EXPECT_EQ(err(), "callable_set_special: CALLABLE_TYPE_VOID\n");
  // The record gives back its own reference first; the one from callable_new is released after it.
  op_clean(&o);
  callable_delete(v);
}

TEST_F(OpsTest, CompareStopsOnForeignTags)
{
  ASSERT_TRUE(define_op_type());
  Tag n = u8(1);
  // A tag compared with itself is equal and null sorts first, both without looking for an operator
  // inside. Two different tags that are not operators end the process, which EXPECT_DEATH observes
  // in a child.
  EXPECT_EQ(ops_compare_tag(&n, &n), 0);
  EXPECT_LT(ops_compare_tag(nullptr, &n), 0);
  Tag m = u8(2);
  EXPECT_DEATH(ops_compare_tag(&n, &m), "");
}

} // namespace
