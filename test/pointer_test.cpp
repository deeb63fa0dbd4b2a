/*
 * Checks how tagged values turn into raw pointers, typed pointers and arguments for C calls, and
 * how plain memory is handled by type symbol alone. The cast functions take the address of the
 * destination, the address of a type symbol pointer and the source Tag. Refusals answer false and
 * leave a report, which err() hands over before the next check reads it.
 */
#include <string>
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
  // A signed -1 is sign-extended to the full word, while the U8 255 below stays 255.
  t.data.s8 = -1;
  ASSERT_TRUE(ptr_init_cast(&p, &type, &t));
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
  // The copy starts out equal to the block, so finding null afterwards proves that the call wrote
  // it. The same holds for the cast below.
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
  // Both hold null here, which leaves src as the one holder of the block to be cleaned. Cleaning
  // owner too would release it twice.
  ptr_free_clean(&copy);
  ptr_free_clean(&cast);
  tag_clean(&src);
  Tag s = str("x");
  EXPECT_FALSE(ptr_free_init_cast(&cast, &type, &s));
  EXPECT_EQ(err(), "ptr_free_init_cast: cannot cast Str to PtrFree\n");
  tag_clean(&s);
}

TEST_F(PointerTest, CastAndDeref)
{
  Tag byte = u8(7);
  const Sym *type = &g_sym_Pointer;
  Pointer p;
  ASSERT_TRUE(pointer_init_cast(&p, &type, &byte));
  // The pointer refers to the payload inside byte, not to a copy, so byte must outlive p.
  EXPECT_EQ(p.ptr, &byte.data.u8);
  EXPECT_EQ(std::string(p.pointer_type->ptr, p.pointer_type->size), "U8*");
  EXPECT_EQ(p.target_type, &g_sym_U8);
  Tag out;
  ASSERT_TRUE(pointer_deref(&p, &out));
  EXPECT_EQ(out.type, TAG_U8);
  EXPECT_EQ(out.data.u8, 7);

  // The asked type has to match the source: a U8 value has no S8* pointer.
  type = sym_1("S8*");
  EXPECT_FALSE(pointer_init_cast(&p, &type, &byte));
  EXPECT_EQ(err(), "pointer_init_cast: sym_is_pointer_type\n");

  // Without any type the target falls back to Tag. Given only "U8*", the target is derived from
  // the name.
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
  ASSERT_TRUE(tag_init_sym_type(&t, sym_1("U8*")));
  EXPECT_EQ(t.type, TAG_POINTER);
  EXPECT_EQ(t.data.pointer.target_type, &g_sym_U8);
  EXPECT_FALSE(tag_init_sym_type(&t, sym_1("nothing")));
  EXPECT_NE(err().find("tag_init_sym_type: invalid type: nothing\n"),
            std::string::npos);

  Tag s = sym("abc");
  void *dest = nullptr;
  // The symbol is passed as its record when Str is asked for, and as the record's text when a C
  // string is.
  ASSERT_TRUE(tag_to_ffi_pointer(&s, &g_sym_Str, &dest));
  EXPECT_EQ(dest, s.data.psym);
  ASSERT_TRUE(tag_to_ffi_pointer(&s, &g_sym_Char__star, &dest));
  EXPECT_EQ(dest, s.data.psym->ptr);
  EXPECT_FALSE(tag_to_ffi_pointer(&s, &g_sym_U8, &dest));
  EXPECT_EQ(err(), "tag_to_ffi_pointer: cannot cast Sym to U8\n");

  // Text handed to C is zero-terminated: a slice gets its own copy.
  Tag slice{};
  slice.type = TAG_STR;
  // The size is 2, but the byte after the slice is 'c', so the original pointer would read as
  // "abc" in C.
  str_init(&slice.data.str, nullptr, 2, "abc");
  ASSERT_TRUE(tag_to_ffi_pointer(&slice, &g_sym_Char__star, &dest));
  EXPECT_STREQ(static_cast<char *>(dest), "ab");
  tag_clean(&slice);

  Tag v{};
  ASSERT_TRUE(tag_to_ffi_pointer(&v, &g_sym_Void, &dest));
  EXPECT_EQ(dest, nullptr);
  EXPECT_FALSE(tag_to_ffi_pointer(&v, &g_sym_U8, &dest));
  err();
}

TEST_F(PointerTest, RawData)
{
  EXPECT_TRUE(data_clean(&g_sym_Str, nullptr));
  Str s;
  str_init_1_alloc(&s, "x");
  EXPECT_TRUE(data_clean(&g_sym_Str, &s));
  U8 a = 1, b = 2;
  EXPECT_EQ(data_compare(&g_sym_U8, &a, &b), -1);
  // Void values compare equal whatever the bytes are, while the U8 values 1 and 2 above do not.
  EXPECT_EQ(data_compare(&g_sym_Void, &a, &b), 0);
  Tag src = str("t"), dest;
  const Sym *type = &g_sym_Tag;
  ASSERT_TRUE(data_init_cast(&dest, &type, &src));
  EXPECT_EQ(dest.type, TAG_STR);
  tag_clean(&dest);
  tag_clean(&src);
  // For Void a null last argument is accepted, and the other pointer comes back.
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
