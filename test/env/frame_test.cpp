// Frames and bindings: lookup from the innermost frame outwards,
// rebinding, copies and the naming of bound variables.
#include "capture.h"

namespace {

class Frames : public Captured {
protected:
  Tag u8 (U8 v) { Tag t; tag_init_u8(&t, v); return t; }
  U8 get (const Frame *f, const char *name)
  {
    const Tag *t = frame_get(f, sym_1(name));
    return t && t->type == TAG_U8 ? t->data.u8 : 0;
  }
};

TEST_F(Frames, InnermostFirstAndNewestFirst)
{
  Frame outer, inner;
  frame_init(&outer, nullptr);
  frame_init(&inner, &outer);
  Tag v1 = u8(1), v2 = u8(2), v3 = u8(3);
  ASSERT_TRUE(frame_binding_new(&outer, sym_1("a"), &v1));
  ASSERT_TRUE(frame_binding_new(&inner, sym_1("a"), &v2));
  ASSERT_TRUE(frame_binding_new(&inner, sym_1("a"), &v3));
  EXPECT_EQ(get(&inner, "a"), 3);
  EXPECT_EQ(frame_get(&inner, sym_1("nope")), nullptr);
  frame_binding_delete(&inner, sym_1("a"));
  EXPECT_EQ(get(&inner, "a"), 2);
  // Replacing in the inner frame never touches the outer one.
  ASSERT_TRUE(frame_replace(&inner, sym_1("a"), &v1));
  EXPECT_EQ(get(&inner, "a"), 1);
  EXPECT_EQ(get(&outer, "a"), 1);
  ASSERT_TRUE(frame_binding_replace(&inner, sym_1("a"), &v3));
  EXPECT_EQ(get(&inner, "a"), 3);
  EXPECT_EQ(get(&outer, "a"), 1);
  frame_binding_delete(&inner, sym_1("a"));
  EXPECT_EQ(get(&inner, "a"), 1);  // now from the outer frame
  // frame_replace of a name the frame lacks binds it there.
  ASSERT_TRUE(frame_replace(&inner, sym_1("b"), &v2));
  EXPECT_EQ(frame_get(&outer, sym_1("b")), nullptr);
  frame_clean(&inner);
  frame_clean(&outer);
}

TEST_F(Frames, CopiesOfFramesAndBindingLists)
{
  Frame *a = frame_new(nullptr);
  Frame *b = frame_new(a);
  Frame *c = frame_new(b);
  Tag v = u8(1);
  ASSERT_TRUE(frame_binding_new(a, sym_1("x"), &v));
  v = u8(2);
  ASSERT_TRUE(frame_binding_new(c, sym_1("y"), &v));
  EXPECT_EQ(frame_new_copy(nullptr), nullptr);
  Frame *copy = frame_new_copy(c);
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->next, nullptr);
  ASSERT_NE(copy->next->next, nullptr);
  EXPECT_EQ(copy->next->next->next, nullptr);
  EXPECT_EQ(get(copy, "x"), 1);
  EXPECT_NE(frame_get(copy, sym_1("x")), frame_get(c, sym_1("x")));
  frame_delete_all(copy);
  Frame single;
  ASSERT_TRUE(frame_init_copy(&single, c));
  EXPECT_EQ(single.next, nullptr);
  EXPECT_EQ(get(&single, "y"), 2);
  EXPECT_EQ(frame_get(&single, sym_1("x")), nullptr);
  frame_clean(&single);
  EXPECT_EQ(frame_init_copy(nullptr, c), nullptr);
  EXPECT_EQ(err(), "frame_init_copy: invalid argument\n");
  // Pushing a, b, c in list order leaves c found first.
  Binding *list = binding_new(sym_1("k"), nullptr);
  tag_init_u8(&list->value, 1);
  list = binding_new(sym_1("k"), list);
  tag_init_u8(&list->value, 2);
  list = binding_new(sym_1("k"), list);
  tag_init_u8(&list->value, 3);
  Frame f;
  frame_init(&f, nullptr);
  ASSERT_TRUE(frame_binding_new_copy(&f, list));
  EXPECT_EQ(get(&f, "k"), 1);
  frame_clean(&f);
  binding_delete_all(list);
  frame_delete_all(c);
}

TEST_F(Frames, VariablesAreNamedAndShared)
{
  env_->current_defmodule = sym_1("M");
  Frame f;
  frame_init(&f, nullptr);
  Tag var;
  ASSERT_TRUE(tag_init_pvar(&var, &g_sym_Tag));
  ASSERT_TRUE(frame_binding_new(&f, sym_1("f"), &var));
  EXPECT_EQ(var.data.pvar->name.module, sym_1("M"));
  EXPECT_EQ(var.data.pvar->name.sym, sym_1("f"));
  EXPECT_EQ(var.data.pvar->ref_count, 2);
  // frame_replace over an existing binding keeps the variable itself:
  // binding it later shows through the frame.
  Tag other;
  ASSERT_TRUE(tag_init_pvar(&other, &g_sym_Tag));
  ASSERT_TRUE(frame_replace(&f, sym_1("f"), &other));
  EXPECT_EQ(var.data.pvar->ref_count, 1);
  Tag v = u8(5);
  ASSERT_TRUE(var_set(other.data.pvar, &v));
  EXPECT_EQ(get(&f, "f"), 0);  // the binding holds the Var
  const Tag *held = frame_get(&f, sym_1("f"));
  ASSERT_EQ(held->type, TAG_PVAR);
  EXPECT_EQ(held->data.pvar, other.data.pvar);
  // A bound variable for a new name: the binding holds its value.
  ASSERT_TRUE(frame_replace(&f, sym_1("g"), &other));
  EXPECT_EQ(get(&f, "g"), 5);
  Binding *anon = nullptr;
  Tag *slot = frame_binding_new_var(&anon);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->type, TAG_PVAR);
  EXPECT_EQ(anon->name, nullptr);
  EXPECT_FALSE(slot->data.pvar->bound);
  binding_delete_all(anon);
  frame_clean(&f);
  tag_clean(&var);
  tag_clean(&other);
}

TEST_F(Frames, SlotFollowsCopyMode)
{
  Frame *f = frame_new(nullptr);
  Tag v = u8(1);
  ASSERT_TRUE(frame_binding_new(f, sym_1("x"), &v));
  Frame *dest = nullptr;
  ASSERT_TRUE(pframe_init_copy(&dest, &f));
  EXPECT_EQ(dest, f);
  env_->pass_by_copy = true;
  ASSERT_TRUE(pframe_init_copy(&dest, &f));
  EXPECT_NE(dest, f);
  EXPECT_EQ(get(dest, "x"), 1);
  frame_delete_all(dest);
  frame_delete_all(f);
}

} // namespace
