// Var and Cow: binding and resetting, versions, and the copy rules of
// their slots in both copy modes.
#include "capture.h"

namespace {

Tag u8 (U8 v) { Tag t; tag_init_u8(&t, v); return t; }
Tag u16 (U16 v) { Tag t; tag_init_u16(&t, v); return t; }

class VarTest : public Captured {};

// A variable takes one value until it is reset. The reset empties the cell and allows a new
// binding.
TEST_F(VarTest, BindOnceResetAndBindAgain)
{
  Var *var = var_new(&g_sym_Str);
  ASSERT_NE(var, nullptr);
  Bool unbound = false;
  // The answer is written to the given Bool and its address is returned, hence the dereference.
  EXPECT_TRUE(*var_is_unbound(var, &unbound));
  Tag a, b;
  tag_init_str_1(&a, nullptr, "a");
  tag_init_str_1(&b, nullptr, "b");
  ASSERT_TRUE(var_set(var, &a));
  EXPECT_FALSE(*var_is_unbound(var, &unbound));
  EXPECT_EQ(var_set(var, &b), nullptr);
  EXPECT_EQ(err(), "var_set: var is already bound\n");
  // The refused second value must not have replaced the first.
  EXPECT_EQ(std::string(var->value.data.str.ptr, 1), "a");
  var_reset(var);
  EXPECT_EQ(var->value.type, TAG_VOID);
  ASSERT_TRUE(var_set(var, &b));
  EXPECT_EQ(std::string(var->value.data.str.ptr, 1), "b");
  var_delete(var);
}

TEST_F(VarTest, TypesAreCheckedByIdentity)
{
  Var *var = var_new(&g_sym_U8);
  // The number 1 would fit in a U8, but the types are compared and nothing is converted. The
  // variable stays unbound.
  Tag v = u16(1);
  EXPECT_EQ(var_set(var, &v), nullptr);
  EXPECT_EQ(err(), "var_set: type mismatch: U8 != U16\n");
  EXPECT_FALSE(var->bound);
  var_delete(var);
  // A variable of type Tag takes a value of another type after each reset: here a string, then a
  // U16.
  Var *any = var_new(&g_sym_Tag);
  Tag s;
  tag_init_str_1(&s, nullptr, "x");
  ASSERT_TRUE(var_set(any, &s));
  var_reset(any);
  ASSERT_TRUE(var_set(any, &v));
  Tag dest;
  var_reset(any);
  // Unlike var_set, the assignment also gives its result in a cell of the caller's.
  ASSERT_TRUE(var_assign(any, &v, &dest));
  EXPECT_EQ(dest.data.u16, 1);
  var_delete(any);
  EXPECT_EQ(var_new(sym_1("u8")), nullptr);
  EXPECT_EQ(err(), "var_init: invalid type: :u8\n");
}

TEST_F(VarTest, CopyIsUnnamedAndIndependent)
{
  Var *var = var_new(&g_sym_Str);
  Ident name = {sym_1("M"), sym_1("x")};
  var_set_name(var, &name);
  Ident other = {nullptr, sym_1("y")};
  // The name is already x, so this call must change nothing.
  var_set_name_if_null(var, &other);
  EXPECT_EQ(var->name.sym, sym_1("x"));
  Tag s;
  tag_init_str_1_alloc(&s, "value");
  ASSERT_TRUE(var_set(var, &s));
  // The caller's string is released before the variable is read again, so the variable must have
  // its own text.
  tag_clean(&s);
  Var *copy = var_new_copy(var);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->bound);
  EXPECT_EQ(copy->name.sym, nullptr);
  EXPECT_EQ(copy->ref_count, 1);
  // Separate text in the copy is what lets it be deleted first while the original is still read
  // below.
  EXPECT_NE(copy->value.data.str.ptr, var->value.data.str.ptr);
  var_delete(copy);
  EXPECT_EQ(std::string(var->value.data.str.ptr, 5), "value");
  var_delete(var);
}

TEST_F(VarTest, BadCountsEndTheProcess)
{
  Var var;
  var_init(&var, &g_sym_U8);
  var.ref_count = 0;
  // The death check runs the call in a child process, so the count here is still 0 for the second
  // check. The empty pattern accepts whatever is printed.
  EXPECT_DEATH(var_new_ref(&var), "");
  EXPECT_DEATH(var_delete(&var), "");
}

class CowTest : public Captured {};

TEST_F(CowTest, FreezeThawAndVersions)
{
  Cow *cow = cow_new(&g_sym_U8);
  ASSERT_NE(cow, nullptr);
  // A new Cow has just its writable version, so there is nothing to read as frozen and nothing to
  // thaw.
  EXPECT_EQ(cow_read_only(cow), nullptr);
  EXPECT_EQ(cow_thaw(cow), nullptr);
  EXPECT_EQ(err(), "cow_thaw: nothing to thaw\n");
  *cow_read_write(cow) = u8(1);
  // Freezing puts a copy of the writable value behind it in the list, so the 2 written next leaves
  // the frozen 1 alone.
  ASSERT_TRUE(cow_freeze(cow));
  *cow_read_write(cow) = u8(2);
  EXPECT_EQ(cow_read_only(cow)->data.u8, 1);
  // Thawing overwrites the writable 2 with the newest frozen value, 1.
  ASSERT_TRUE(cow_thaw(cow));
  EXPECT_EQ(cow_read_write(cow)->data.u8, 1);
  *cow_read_write(cow) = u8(2);
  ASSERT_TRUE(cow_freeze(cow));
  EXPECT_EQ(cow_read_only(cow)->data.u8, 2);
  // The list is the writable 2, then the frozen 2 and 1, newest first. That makes three, and the
  // third is the oldest.
  EXPECT_EQ(list_length(cow->list), 3);
  EXPECT_EQ(list_next(list_next(cow->list))->tag.data.u8, 1);
  Tag three = u8(3);
  // The given value goes in as the newest frozen version without passing through the writable one:
  // the list is now 2, 3, 2, 1.
  ASSERT_TRUE(cow_freeze_copy(cow, &three));
  EXPECT_EQ(cow_read_only(cow)->data.u8, 3);
  EXPECT_EQ(cow_read_write(cow)->data.u8, 2);
  EXPECT_EQ(list_length(cow->list), 4);
  // An independent copy with the same versions.
  Cow *copy = cow_new_copy(cow);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(list_length(copy->list), 4);
  // The extra version goes into the copy's list; the original must stay at four.
  ASSERT_TRUE(cow_freeze(copy));
  EXPECT_EQ(list_length(cow->list), 4);
  cow_delete(copy);
  cow_delete(cow);
  Cow *fresh = cow_new(&g_sym_U8);
  for (int i = 0; i < 3; i++)
    ASSERT_TRUE(cow_freeze(fresh));
  // One writable version and three frozen ones: a freeze adds a version even when the value did
  // not change.
  EXPECT_EQ(list_length(fresh->list), 4);
  cow_delete(fresh);
}

TEST_F(CowTest, TaggedCopyChecksTheType)
{
  Tag v = u16(7);
  EXPECT_EQ(cow_new_tag_copy(&g_sym_U8, &v), nullptr);
  EXPECT_EQ(err(), "cow_init_tag_copy: type mismatch\n");
  Cow *cow = cow_new_tag_copy(&g_sym_Tag, &v);
  ASSERT_NE(cow, nullptr);
  // The copied value arrives as the writable version and is not frozen yet.
  EXPECT_EQ(cow_read_only(cow), nullptr);
  EXPECT_EQ(cow_read_write(cow)->data.u16, 7);
  Tag s;
  tag_init_str_1_alloc(&s, "s");
  // The type Tag lets a string replace the U16. The caller's cell is released right after, as the
  // Cow keeps its own.
  ASSERT_TRUE(cow_thaw_copy(cow, &s));
  tag_clean(&s);
  cow_delete(cow);
  // All zero, so the count is 0. Unlike a Var, a Cow with a bad count is reported and the process
  // goes on.
  Cow bad = {};
  EXPECT_EQ(cow_new_ref(&bad), nullptr);
  EXPECT_EQ(err(), "cow_new_ref: invalid reference count\n");
  cow_delete(&bad);
  EXPECT_EQ(err(), "cow_delete: invalid reference count\n");
}

// Copying a cell: Var, Cow and Facts* are shared in both modes,
// Complex is deep in both.
TEST_F(CowTest, CopyRulesInBothModes)
{
  for (bool copy_mode : {false, true}) {
    // Set on the test's own environment, which is discarded afterwards, so the mode needs no
    // putting back.
    env_->pass_by_copy = copy_mode;
    Tag cow = {}, var = {}, facts = {}, cx = {};
    cow.type = TAG_PCOW;
    ASSERT_TRUE(pcow_init(&cow.data.pcow, &g_sym_U8));
    ASSERT_TRUE(tag_init_pvar(&var, &g_sym_U8));
    facts.type = TAG_PFACTS;
    ASSERT_TRUE(pfacts_init(&facts.data.pfacts));
    cx.type = TAG_PCOMPLEX;
    ASSERT_TRUE(pcomplex_init(&cx.data.pcomplex));
    Tag c2, v2, f2, x2;
    ASSERT_TRUE(tag_init_copy(&c2, &cow));
    ASSERT_TRUE(tag_init_copy(&v2, &var));
    ASSERT_TRUE(tag_init_copy(&f2, &facts));
    ASSERT_TRUE(tag_init_copy(&x2, &cx));
    // The same address and a count of 2 show a shared slot; a deep copy, as for the Complex below,
    // gives a different address.
    EXPECT_EQ(c2.data.pcow, cow.data.pcow);
    EXPECT_EQ(cow.data.pcow->ref_count, 2);
    EXPECT_EQ(v2.data.pvar, var.data.pvar);
    EXPECT_EQ(f2.data.pfacts, facts.data.pfacts);
    EXPECT_EQ(facts.data.pfacts->ref_count, 2);
    EXPECT_NE(x2.data.pcomplex, cx.data.pcomplex);
    // A binding through one holder is seen through the other.
    Tag one = u8(1);
    ASSERT_TRUE(var_set(v2.data.pvar, &one));
    EXPECT_TRUE(var.data.pvar->bound);
    // Copying a bound variable copies its value.
    Tag v3;
    ASSERT_TRUE(tag_init_copy(&v3, &var));
    EXPECT_EQ(v3.type, TAG_U8);
    // Releasing one of two Cow holders leaves the other's slot.
    tag_clean(&c2);
    EXPECT_EQ(cow.data.pcow->ref_count, 1);
    // The slot gives up the last reference and is set to null. The cell cow still has the old
    // address, so it must not be cleaned after this.
    Cow *slot = cow.data.pcow;
    pcow_clean(&slot);
    EXPECT_EQ(slot, nullptr);
    // For the shared kinds each cell holds a reference, and for the Complex its own value, so
    // every cell is released.
    tag_clean(&v2);
    tag_clean(&var);
    tag_clean(&f2);
    tag_clean(&facts);
    tag_clean(&x2);
    tag_clean(&cx);
  }
}

TEST_F(CowTest, AssignmentFreezesTheValue)
{
  Cow *cow = cow_new(&g_sym_U8);
  Tag v = u8(4), dest;
  // The 4 becomes both the writable and the frozen version, and dest receives a second reference
  // to the same Cow, not a copy.
  ASSERT_TRUE(pcow_assign(&cow, &v, &dest));
  EXPECT_EQ(dest.type, TAG_PCOW);
  EXPECT_EQ(dest.data.pcow, cow);
  EXPECT_EQ(cow->ref_count, 2);
  EXPECT_EQ(cow_read_only(cow)->data.u8, 4);
  EXPECT_EQ(cow_read_write(cow)->data.u8, 4);
  tag_clean(&dest);
  Cow *none = nullptr;
  // The null source is refused and the destination keeps its Cow, which cow_delete then releases
  // as the last holder.
  EXPECT_EQ(pcow_init_copy(&cow, &none), nullptr);
  EXPECT_EQ(err(), "pcow_init_copy: NULL src\n");
  cow_delete(cow);
}

} // namespace
