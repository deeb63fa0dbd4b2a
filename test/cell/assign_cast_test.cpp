// Assignment to cells, casts into copy-on-write cells, and integer
// cells narrowed in place.
#include "control_fixture.h"

namespace {

class AssignCast : public ControlTest {};

TEST_F(AssignCast, CowCast)
{
  Tag three;
  tag_init_u8(&three, 3);
  const Sym *u16 = &g_sym_U16;
  Cow cow;
  ASSERT_EQ(cow_init_cast(&cow, &u16, &three), &cow) << err();
  EXPECT_EQ(cow.ref_count, 1);
  // The cast value is frozen at once: a Cow fresh from cow_new has no read-only version, but this
  // one can be read without a freeze.
  Tag *frozen = cow_read_only(&cow);
  ASSERT_NE(frozen, nullptr);
  EXPECT_EQ(frozen->type, TAG_U16);
  EXPECT_EQ(frozen->data.u16, 3);
  cow_clean(&cow);

  // A Cow cannot be the type of its own content, so the cast is refused before any value is looked
  // at as one.
  const Sym *type = &g_sym_Cow;
  EXPECT_EQ(cow_init_cast(&cow, &type, &three), nullptr);
  EXPECT_EQ(err(), "cow_init_cast: cannot cast to Cow\n");
  Tag s;
  tag_init_str_1(&s, nullptr, "x");
  EXPECT_EQ(cow_new_cast(&u16, &s), nullptr);

  Cow *slot = nullptr;
  ASSERT_EQ(pcow_init_cast(&slot, &u16, &three), &slot);
  EXPECT_EQ(cow_read_only(slot)->data.u16, 3);
  pcow_clean(&slot);
}

TEST_F(AssignCast, Assign)
{
  Tag var = {}, value, out = {};
  // The question mark evaluates to a variable not bound yet, and the assignment binds it in place,
  // as the print of var shows.
  ASSERT_TRUE(eval("?", &var)) << err();
  tag_init_u8(&value, 7);
  ASSERT_EQ(tag_assign(&var, &value, &out), &out) << err();
  EXPECT_EQ(print(var), "? = 7");
  tag_clean(&out);
  tag_clean(&var);

  Tag cow = {};
  ASSERT_TRUE(eval("cow 1", &cow)) << err();
  ASSERT_EQ(tag_assign(&cow, &value, &out), &out) << err();
  tag_clean(&out);
  tag_clean(&cow);

  // A plain number is no place to store into; only the variable and the Cow above accept a value.
  EXPECT_EQ(tag_assign(&value, &value, &out), nullptr);
  EXPECT_EQ(err(), "tag_assign: cannot assign to U8\n");
}

TEST_F(AssignCast, IntegerCellsNarrowInPlace)
{
  struct Case {
    Tag * (*cast) (Tag *);
    TagType type;
    const char *result;
  };
  // 10000000000 ends in the bytes 54 0B E4 00. The lowest byte is 0; the low two, E400, are 58368,
  // or 58368 - 65536 = -7168 when signed. The low four are 1410065408, below 2^31, so both signs
  // agree.
  const Case cases[] = {
    {tag_cast_integer_to_s8, TAG_S8, "(S8) 0"},
    {tag_cast_integer_to_u8, TAG_U8, "0"},
    {tag_cast_integer_to_s16, TAG_S16, "-7168"},
    {tag_cast_integer_to_u16, TAG_U16, "58368"},
    {tag_cast_integer_to_s32, TAG_S32, "(S32) 1410065408"},
    {tag_cast_integer_to_u32, TAG_U32, "1410065408"},
    {tag_cast_integer_to_s64, TAG_S64, "(S64) 10000000000"},
    {tag_cast_integer_to_u64, TAG_U64, "10000000000"},
  };
  for (const Case &c : cases) {
    // Built anew for each case, since the cast replaces the big integer in the cell itself.
    Tag t;
    // 0x2540BE400: the low bits are kept.
    tag_init_integer_1(&t, "10000000000");
    ASSERT_EQ(c.cast(&t), &t);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(print(t), c.result);
  }
  Tag u;
  tag_init_u8(&u, 1);
  // Only a cell that holds a big integer is narrowed; a U8 is refused and keeps its type.
  EXPECT_EQ(tag_cast_integer_to_s8(&u), nullptr);
  EXPECT_EQ(u.type, TAG_U8);
}

TEST_F(AssignCast, Hashes)
{
  Tag a = form("[1, %{a: 2}]");
  Uw h;
  U64 h64;
  ASSERT_EQ(tag_hash_uw(&a, &h), &h);
  EXPECT_EQ(h, hash_tag(&a));
  ASSERT_EQ(tag_hash_u64(&a, &h64), &h64);
  // Both widths come from one hash, so the U64 is the Uw value converted.
  EXPECT_EQ(h64, static_cast<U64>(h));
  tag_clean(&a);
  // Both names lack a module, so only the symbols can make the hashes differ.
  Ident x = {nullptr, sym_1("x")}, y = {nullptr, sym_1("y")};
  Uw hx, hy;
  ASSERT_EQ(ident_hash_uw(&x, &hx), &hx);
  ASSERT_EQ(ident_hash_uw(&y, &hy), &hy);
  EXPECT_NE(hx, hy);
}

} // namespace
