/*
 * Exercises cells that hold addresses, and functions that treat raw memory as a value of the type
 * a Sym names. Casts turn numbers and variables into addresses, and the raw data functions are
 * held against the cell functions, which find the type in the cell itself. The last tests go the
 * other way, from an address back to a cell, and pick an array element by an array of coordinates.
 * Reports are compared as exact text in most places, and since err() empties its Buf, each must be
 * read before the next is expected.
 */
#include <string>
#include <vector>
#include "capture.h"
#include "values.h"

namespace {

class PointerTest : public Captured {};

TEST_F(PointerTest, PtrCasts)
{
  const Sym *type = &g_sym_Ptr;
  void *p = nullptr;
  Tag t{};
  t.type = TAG_S8;
  t.data.s8 = -1;
  ASSERT_TRUE(ptr_init_cast(&p, &type, &t));
  // A signed number is widened with its sign, so -1 sets all the bits of the address. The unsigned
  // 255 below stays 255, and 3.75 loses its fraction.
  EXPECT_EQ(reinterpret_cast<Uw>(p), UW_MAX);
  t = u8(255);
  ASSERT_TRUE(ptr_init_cast(&p, &type, &t));
  EXPECT_EQ(reinterpret_cast<Uw>(p), 255u);
  t = f64(3.75);
  ASSERT_TRUE(ptr_init_cast(&p, &type, &t));
  EXPECT_EQ(reinterpret_cast<Uw>(p), 3u);
  Tag s = str("x");
  EXPECT_FALSE(ptr_init_cast(&p, &type, &s));
  EXPECT_EQ(err(), "ptr_init_cast: cannot cast Str to Ptr\n");
  tag_clean(&s);
}

TEST_F(PointerTest, PtrFreeHasOneOwner)
{
  void *block = malloc(4);
  // The copy starts out with the block's address, so finding null in it later proves that the call
  // wrote it.
  void *owner = block, *copy = block;
  ASSERT_TRUE(ptr_free_init_copy(&copy, &owner));
  EXPECT_EQ(copy, nullptr);
  // A cast from another owner never makes a second one.
  Tag src{};
  src.type = TAG_PTR_FREE;
  src.data.ptr_free = block;
  const Sym *type = &g_sym_PtrFree;
  void *cast = block;
  ASSERT_TRUE(ptr_free_init_cast(&cast, &type, &src));
  EXPECT_EQ(cast, nullptr);
  // These two hold null and release nothing; the block goes once, with src. Had the copy or the
  // cast kept the address, it would be freed twice.
  ptr_free_clean(&copy);
  ptr_free_clean(&cast);
  tag_clean(&src);
  Tag s = str("x");
  EXPECT_FALSE(ptr_free_init_cast(&cast, &type, &s));
  EXPECT_EQ(err(), "ptr_free_init_cast: cannot cast Str to PtrFree\n");
  tag_clean(&s);
}

// A Pointer made by a cast outlives the cell it was cast from (an
// evaluated argument is released right after the call): it points into
// a variable's value, never into the cell itself.
TEST_F(PointerTest, CastAndDeref)
{
  Var *var = var_new(&g_sym_U8);
  ASSERT_TRUE(var);
  Tag seven = u8(7);
  ASSERT_TRUE(var_set(var, &seven));
  Tag held{};
  held.type = TAG_PVAR;
  // The cell gets a reference of its own, so the variable has two holders and stays when the cell
  // is released. That is what lets the cast succeed.
  held.data.pvar = var_new_ref(var);
  const Sym *type = sym_1("U8*");
  Pointer p;
  ASSERT_TRUE(pointer_init_cast(&p, &type, &held)) << err();
  EXPECT_EQ(p.ptr, &var->value.data.u8);
  EXPECT_EQ(p.pointer_type, sym_1("U8*"));
  EXPECT_EQ(p.target_type, &g_sym_U8);
  tag_clean(&held);
  Tag out;
  // Read after the cell is gone: the address lies inside var, which still has its first reference.
  ASSERT_TRUE(pointer_deref(&p, &out));
  EXPECT_EQ(out.type, TAG_U8);
  EXPECT_EQ(out.data.u8, 7);

  // The cell alone, or a variable that only the cell holds, would be
  // gone with the cell.
  Tag byte = u8(7);
  const char *refused = "pointer_init_cast: the value would not outlive"
    " the cast: cast a variable that holds it\n";
  type = &g_sym_Pointer;
  EXPECT_FALSE(pointer_init_cast(&p, &type, &byte));
  EXPECT_EQ(err(), refused);
  // Now the cell takes over the last reference instead of adding one. The casts must fail, and
  // tag_clean on the cell releases the variable, so no var_delete follows.
  held.data.pvar = var;
  type = sym_1("U8*");
  EXPECT_FALSE(pointer_init_cast(&p, &type, &held));
  EXPECT_EQ(err(), refused);
  type = &g_sym_Pointer;
  EXPECT_FALSE(pointer_init_cast(&p, &type, &held));
  EXPECT_EQ(err(), refused);
  tag_clean(&held);
  // Void points nowhere and needs nothing to last.
  Tag none{};
  ASSERT_TRUE(pointer_init_cast(&p, &type, &none));
  EXPECT_EQ(p.ptr, nullptr);

  // The byte would break the lifetime rule as well, but the types are compared first: S8* cannot
  // point to a U8.
  type = sym_1("S8*");
  EXPECT_FALSE(pointer_init_cast(&p, &type, &byte));
  EXPECT_EQ(err(), "pointer_init_cast: sym_is_pointer_type\n");

  // Without a type the target is a Tag; with only the pointer type, the target is found from it,
  // U8 for U8*.
  ASSERT_TRUE(pointer_init(&p, nullptr, nullptr, nullptr));
  EXPECT_EQ(p.target_type, &g_sym_Tag);
  ASSERT_TRUE(pointer_init(&p, sym_1("U8*"), nullptr, nullptr));
  EXPECT_EQ(p.target_type, &g_sym_U8);
}

TEST_F(PointerTest, NativeCallValues)
{
  Tag t;
  ASSERT_TRUE(tag_init_sym_type(&t, &g_sym_U8));
  EXPECT_EQ(t.type, TAG_U8);
  // A pointer type gives a Pointer cell that already knows its target, while a plain type gives a
  // cell of that type.
  ASSERT_TRUE(tag_init_sym_type(&t, sym_1("U8*")));
  EXPECT_EQ(t.type, TAG_POINTER);
  EXPECT_EQ(t.data.pointer.target_type, &g_sym_U8);
  EXPECT_FALSE(tag_init_sym_type(&t, sym_1("nothing")));
  EXPECT_NE(err().find("tag_init_sym_type: invalid type: nothing\n"),
            std::string::npos);

  Tag s = sym("abc");
  void *dest = nullptr;
  // The same symbol answers two requests: as a Str it gives the address of the symbol, as Char*
  // the address of its text.
  ASSERT_TRUE(tag_to_ffi_pointer(&s, &g_sym_Str, &dest));
  EXPECT_EQ(dest, s.data.psym);
  ASSERT_TRUE(tag_to_ffi_pointer(&s, &g_sym_Char__star, &dest));
  EXPECT_EQ(dest, s.data.psym->ptr);
  EXPECT_FALSE(tag_to_ffi_pointer(&s, &g_sym_U8, &dest));
  EXPECT_EQ(err(), "tag_to_ffi_pointer: cannot cast Sym to U8\n");

  // Text handed to C is zero-terminated: a slice gets its own copy.
  Tag slice{};
  slice.type = TAG_STR;
  // Two bytes out of three: the byte after the slice is c, not zero, so C would read abc if it
  // were given the slice's own address.
  str_init(&slice.data.str, nullptr, 2, "abc");
  ASSERT_TRUE(tag_to_ffi_pointer(&slice, &g_sym_Char__star, &dest));
  EXPECT_STREQ(static_cast<char *>(dest), "ab");
  tag_clean(&slice);

  Tag v{};
  ASSERT_TRUE(tag_to_ffi_pointer(&v, &g_sym_Void, &dest));
  EXPECT_EQ(dest, nullptr);
  EXPECT_FALSE(tag_to_ffi_pointer(&v, &g_sym_U8, &dest));
  // Read just to empty the Buf; the text of this report is not compared.
  err();
}

// Raw data prints as the value of its type would.
TEST_F(PointerTest, PrintRawData)
{
  Buf *buf = buf_new_alloc(256), *want = buf_new_alloc(256);
  // Checks three things at once: the size counted beforehand, the size written from raw data and
  // the size written from the cell must agree, and so must the two texts. Both Bufs are emptied
  // afterwards so that the next pair starts from nothing.
  auto same = [&] (const Sym *type, const void *data, const Tag *value) {
    Pretty pretty{};
    Sw size = data_buf_inspect_size(&pretty, type, data);
    Sw n = data_buf_inspect(buf, type, data);
    Sw m = buf_inspect_tag(want, value);
    EXPECT_GT(n, 0) << err();
    EXPECT_EQ(n, m);
    EXPECT_EQ(size, n);
    EXPECT_EQ(buf_text(buf), buf_text(want));
    buf_empty(buf);
    buf_empty(want);
  };
  // The string has a quote to be escaped. The two symbols differ in their first letter, since a
  // capitalised one prints bare and the other with a colon.
  Tag values[] = {u8(200), s64(-3), f64(0.5), str("a\"b"), sym("Sym"),
                  sym("key")};
  const Sym *types[] = {&g_sym_U8, &g_sym_S64, &g_sym_F64, &g_sym_Str,
                        &g_sym_Sym, &g_sym_Sym};
  for (size_t i = 0; i < std::size(values); i++) {
    SCOPED_TRACE(i);
    // The address of data serves for every type here, as each member starts there. The next line
    // passes the whole cell instead, as raw data of type Tag.
    same(types[i], &values[i].data, &values[i]);
    same(&g_sym_Tag, &values[i], &values[i]);
  }
  Tag none{};
  same(&g_sym_Void, nullptr, &none);
  EXPECT_EQ(data_buf_inspect(buf, sym_1("Unknown"), &none), -1);
  EXPECT_EQ(err(), "data_buf_inspect: unknown type: Unknown\n");
  // The twin counts a Cow as the printer prints it.
  Tag cow{};
  ASSERT_TRUE(tag_init_1(&cow, "cow 1"));
  same(&g_sym_Cow, &cow.data.pcow, &cow);
  tag_clean(&cow);
  // The string is the one element released here; the numbers and symbols need no release.
  tag_clean(values + 3);
  buf_delete(buf);
  buf_delete(want);
}

TEST_F(PointerTest, RawData)
{
  // A null address is nothing to release and counts as success.
  EXPECT_TRUE(data_clean(&g_sym_Str, nullptr));
  Str s;
  str_init_1_alloc(&s, "x");
  EXPECT_TRUE(data_clean(&g_sym_Str, &s));
  U8 a = 1, b = 2;
  EXPECT_EQ(data_compare(&g_sym_U8, &a, &b), -1);
  // Void has no content, so two addresses with different bytes behind them still compare equal.
  EXPECT_EQ(data_compare(&g_sym_Void, &a, &b), 0);
  Tag src = str("t"), dest;
  const Sym *type = &g_sym_Tag;
  // The cast to Tag gives a cell of its own, so both cells are released.
  ASSERT_TRUE(data_init_cast(&dest, &type, &src));
  EXPECT_EQ(dest.type, TAG_STR);
  tag_clean(&dest);
  tag_clean(&src);
  // No bytes are copied for Void: a null second address is accepted and the first one is returned.
  EXPECT_EQ(data_init_copy(&g_sym_Void, &a, nullptr), &a);
  EXPECT_FALSE(data_clean(sym_1("Unknown"), &a));
  EXPECT_EQ(err(), "data_clean: unknown type: Unknown\n");
  EXPECT_FALSE(data_init_copy(sym_1("Unknown"), &a, &b));
  EXPECT_EQ(err(), "data_init_copy: unknown type: Unknown\n");
  Hash h;
  hash_init(&h);
  EXPECT_FALSE(data_hash_update(sym_1("Unknown"), &h, &a));
  EXPECT_EQ(err(), "data_hash_update: unknown type: Unknown\n");
  hash_clean(&h);
}

} // namespace

namespace {

class TagCastTest : public Captured {};

TEST_F(TagCastTest, ThroughAddresses)
{
  Tag target = u8(9), out;
  Tag p{};
  p.type = TAG_PTR;
  p.data.ptr = &target;
  const Sym *type = &g_sym_Tag;
  // A plain address carries no type; the requested type Tag is what says that a cell lies there.
  ASSERT_TRUE(tag_init_cast(&out, &type, &p));
  EXPECT_EQ(out.type, TAG_U8);
  EXPECT_EQ(out.data.u8, 9);
  p.data.ptr = nullptr;
  ASSERT_TRUE(tag_init_cast(&out, &type, &p));
  EXPECT_EQ(out.type, TAG_VOID);
  // A Pointer to a Tag reads the cell; one to anything else does not.
  Tag q{};
  q.type = TAG_POINTER;
  ASSERT_TRUE(pointer_init(&q.data.pointer, nullptr, nullptr, &target));
  ASSERT_TRUE(tag_init_cast(&out, &type, &q));
  EXPECT_EQ(out.type, TAG_U8);
  ASSERT_TRUE(pointer_init(&q.data.pointer, nullptr, &g_sym_U8,
                           &target.data.u8));
  EXPECT_FALSE(tag_init_cast(&out, &type, &q));
  EXPECT_EQ(err(), "tag_init_cast: invalid cast\n");
  Tag n = u8(1);
  EXPECT_FALSE(tag_init_cast(&out, &type, &n));
  EXPECT_EQ(err(), "tag_init_cast: invalid cast\n");
  // A null address casts to Void; a number is no struct.
  type = sym_1("Any");
  // p still holds the null address from above, so there is nothing to read.
  ASSERT_TRUE(tag_init_cast_struct(&out, &type, &p));
  EXPECT_EQ(out.type, TAG_VOID);
  EXPECT_FALSE(tag_init_cast_struct(&out, &type, &n));
  EXPECT_EQ(err(), "tag_init_cast_struct: invalid cast\n");
  EXPECT_FALSE(tag_is_struct(nullptr, type));
}

// Makes an array cell with room for its elements; {2, 3} gives six. The caller fills them in
// through the element type and releases the cell with tag_clean.
Tag array_cell (const char *type, std::initializer_list<Uw> dimensions)
{
  Tag t{};
  t.type = TAG_ARRAY;
  std::vector<Uw> d(dimensions);
  array_init(&t.data.array, sym_1(type), d.size(), d.data());
  array_allocate(&t.data.array);
  return t;
}

TEST_F(TagCastTest, Brackets)
{
  Tag a = array_cell("U8[]", {2, 3});
  // Each element is ten times its flat position, so the value found tells which position was read.
  for (U8 i = 0; i < 6; i++)
    static_cast<U8 *>(a.data.array.data)[i] = i * 10;
  Tag at = array_cell("Uw[]", {2});
  static_cast<Uw *>(at.data.array.data)[0] = 1;
  static_cast<Uw *>(at.data.array.data)[1] = 2;
  Tag out;
  ASSERT_TRUE(tag_brackets(&a, &at, &out)) << err();
  EXPECT_EQ(out.type, TAG_U8);
  // Row 1, column 2 of rows of 3 is flat position 1 * 3 + 2 = 5, which holds 50.
  EXPECT_EQ(out.data.u8, 50);
  // Coordinates are words: an address of bytes is refused, not read.
  Tag bytes = array_cell("U8[]", {2});
  EXPECT_FALSE(tag_brackets(&a, &bytes, &out));
  EXPECT_EQ(err(), "array_data_tag: address element type is not Uw\n");
  // Both operands must be arrays, so the number is tried once on each side.
  Tag n = u8(1);
  EXPECT_FALSE(tag_brackets(&n, &at, &out));
  EXPECT_EQ(err(), "tag_brackets: invalid arguments\n");
  EXPECT_FALSE(tag_brackets(&a, &n, &out));
  EXPECT_EQ(err(), "tag_brackets: invalid arguments\n");
  tag_clean(&a);
  tag_clean(&at);
  tag_clean(&bytes);
}

} // namespace
