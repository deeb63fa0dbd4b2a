/*
 * Exercises the lookups that turn a type code into a name, size, alignment, FFI type or symbol,
 * then the choice of integer type, the allocator, and the copying and cleaning of tags. Calls go
 * straight to the library, and the reports they make are read back through err(). Reading also
 * empties the captured text, so a test must read each report before provoking the next. Memory
 * that a call must fill is often dirtied first, so that a skipped write shows.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <vector>
#include "capture.h"

namespace {

class TagTest : public Captured {};

TEST_F(TagTest, TypeNamesAndReservedCodes)
{
  // The codes are bare numbers rather than TAG_ constants, so renumbering a type fails here.
  struct { TagType code; const char *name; } cases[] = {
    {0, "Void"}, {1, "Array"}, {2, "Block"}, {9, "Fact"}, {12, "Sw"},
    {17, "U8"}, {22, "List"}, {28, "Facts*"}, {30, "Struct"},
    {32, "Sym"}, {38, "Str"}, {42, "Ident"},
  };
  for (auto &c : cases)
    EXPECT_STREQ(tag_type_to_string(c.code), c.name) << c.code;
  EXPECT_EQ(err(), "");
  // 7 and 8 lie in the gap between Block (2) and Fact (9), and 43 is one past Ident (42). Each
  // lookup must refuse them and report under its own name.
  for (TagType code : {7u, 8u, 43u, 1000u}) {
    EXPECT_EQ(tag_type_to_string(code), nullptr);
    EXPECT_EQ(err(), "tag_type_to_string: invalid tag type\n");
    Uw size;
    EXPECT_FALSE(tag_type_size(code, &size));
    EXPECT_EQ(err(), "tag_type_size: invalid tag type\n");
    ffi_type *ffi;
    EXPECT_FALSE(tag_type_to_ffi_type(code, &ffi));
    EXPECT_EQ(err(), "tag_type_to_ffi_type: invalid tag type\n");
  }
}

TEST_F(TagTest, SizesAlignmentsAndFfiTypes)
{
  // Str, Array and Ident have the size of the whole struct but the pointer FFI type, so neither
  // value can be derived from the other.
  struct { TagType code; Uw size; U8 align; ffi_type *ffi; } cases[] = {
    {TAG_VOID, 0, 1, &ffi_type_void},
    {TAG_BOOL, 1, 1, &ffi_type_uint8},
    {TAG_S16, 2, 2, &ffi_type_sint16},
    {TAG_CHARACTER, 4, 4, &ffi_type_uint32},
    {TAG_F32, 4, 4, &ffi_type_float},
    {TAG_F64, 8, 8, &ffi_type_double},
    {TAG_SW, 8, 8, &ffi_type_sint64},
    {TAG_UW, 8, 8, &ffi_type_uint64},
    {TAG_PLIST, sizeof(void *), 8, &ffi_type_pointer},
    {TAG_PSYM, sizeof(void *), 8, &ffi_type_pointer},
    {TAG_STR, sizeof(Str), 8, &ffi_type_pointer},
    {TAG_ARRAY, sizeof(Array), 8, &ffi_type_pointer},
    {TAG_IDENT, sizeof(Ident), 8, &ffi_type_pointer},
  };
  for (auto &c : cases) {
    // No row expects these starting values, so a lookup that succeeds without storing its result
    // is caught.
    Uw size = 99;
    U8 align = 0;
    ffi_type *ffi = nullptr;
    EXPECT_TRUE(tag_type_size(c.code, &size));
    EXPECT_EQ(size, c.size) << c.code;
    EXPECT_EQ(*tag_type_alignment(c.code, &align), c.align) << c.code;
    EXPECT_TRUE(tag_type_to_ffi_type(c.code, &ffi));
    EXPECT_EQ(ffi, c.ffi) << c.code;
  }
}

TEST(TagDeathTest, AlignmentOfReservedCodeEndsTheProcess)
{
  U8 align;
  // Size and FFI type lookups return false for code 7, but this one ends the process, so a caller
  // must check the code beforehand. EXPECT_DEATH makes the call in a child process.
  EXPECT_DEATH(tag_type_alignment(7, &align), "");
}

TEST(TagTypeInt, PicksTheSmallestCode)
{
  // The values sit on both sides of each limit: 255 still fits U8 and 256 needs U16, while -128
  // fits S8 and -129 needs S16. Zero and positive values get unsigned codes, negative ones signed
  // codes.
  struct { S32 value; TagType code; } cases[] = {
    {0, TAG_U8}, {255, TAG_U8}, {256, TAG_U16}, {65535, TAG_U16},
    {65536, TAG_U32}, {-1, TAG_S8}, {-128, TAG_S8}, {-129, TAG_S16},
    {-32768, TAG_S16}, {-32769, TAG_S32}, {S32_MIN, TAG_S32},
  };
  for (auto &c : cases)
    EXPECT_EQ(tag_type_int(c.value), c.code) << c.value;
}

TEST_F(TagTest, VoidIsAllZeroAndCleansToNothing)
{
  Tag tag;
  // The fill makes any byte that tag_init leaves alone differ from the zeroed tag in the memcmp.
  memset(&tag, 0xAB, sizeof(tag));
  tag_init(&tag);
  Tag zero = {};
  EXPECT_EQ(memcmp(&tag, &zero, sizeof(Tag)), 0);
  tag_clean(&tag);
  const Sym *type = nullptr;
  EXPECT_EQ(*tag_type(&tag, &type), &g_sym_Void);
  EXPECT_EQ(err(), "");
}

TEST_F(TagTest, AllocRefusesZero)
{
  EXPECT_EQ(alloc(0), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  void *p = alloc(16);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(memcmp(p, "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16), 0);
  free(p);
}

// Blocks of every small size, released through a value's clean, come
// back from alloc for requests they are large enough for, zero-filled;
// plain free of any of them stays right.
TEST_F(TagTest, AllocReusesReleasedBlocksOnlyWhereTheyFit)
{
  std::vector<Uw> sizes;
  // Steps by 1 up to 64 and then by 7, which ends exactly on 1100.
  for (Uw n = 1; n <= 1100; n += n < 64 ? 1 : 7)
    sizes.push_back(n);
  for (int round = 0; round < 3; round++) {
    for (Uw n : sizes) {
      void *block = malloc(n);
      ASSERT_NE(block, nullptr);
      // A recycled block that alloc fails to clear would still hold these bytes and spoil the
      // count of zeros below.
      memset(block, 0xA5, n);
      Str str = {block, static_cast<U32>(n), static_cast<char *>(block)};
      str_clean(&str);
    }
    std::vector<void *> taken;
    // Requests run from 1100 down to 1. All blocks stay held until the round ends, so one handed
    // out twice would also be freed twice.
    for (auto it = sizes.rbegin(); it != sizes.rend(); ++it) {
      Uw n = *it;
      unsigned char *p = static_cast<unsigned char *>(alloc(n));
      ASSERT_NE(p, nullptr);
      // Asks malloc for the real capacity, which exposes a recycled block that is too small even
      // if writing to it does no visible harm.
      EXPECT_GE(malloc_usable_size(p), n);
      EXPECT_EQ(std::count(p, p + n, 0), static_cast<long>(n)) << n;
      taken.push_back(p);
    }
    for (void *p : taken)
      free(p);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(TagTest, TypeSymbols)
{
  Tag tag = {};
  const Sym *type;
  tag.type = TAG_U8;
  EXPECT_EQ(*tag_type(&tag, &type), &g_sym_U8);
  tag.type = TAG_PFACTS;
  EXPECT_EQ(*tag_type(&tag, &type), &g_sym_Facts_star);
  tag.type = TAG_POINTER;
  // A TAG_POINTER value carries its own type symbol, unlike the codes above. Comparing addresses
  // works because symbols are interned.
  tag.data.pointer.pointer_type = sym_1("U8*");
  EXPECT_EQ(*tag_type(&tag, &type), sym_1("U8*"));
  tag.type = 8;
  EXPECT_EQ(tag_type(&tag, &type), nullptr);
  EXPECT_EQ(err(), "tag_type: invalid tag type\n");
}

TEST_F(TagTest, CopyOwnsItsOwnText)
{
  Tag src = {};
  src.type = TAG_STR;
  // The null argument means there is nothing to free, so src is never cleaned, whereas the copy
  // must own a block.
  str_init_1(&src.data.str, nullptr, "literal");
  Tag copy;
  ASSERT_EQ(tag_init_copy(&copy, &src), &copy);
  EXPECT_EQ(copy.type, TAG_STR);
  EXPECT_NE(copy.data.str.ptr, src.data.str.ptr);
  EXPECT_NE(copy.data.str.free, nullptr);
  EXPECT_EQ(std::string(copy.data.str.ptr, copy.data.str.size), "literal");
  Tag *heap = tag_new_copy(&copy);
  ASSERT_NE(heap, nullptr);
  tag_delete(heap);
  tag_clean(&copy);
}

TEST_F(TagTest, CopyOfPtrFreeHoldsNoAddress)
{
  Tag src = {};
  src.type = TAG_PTR_FREE;
  src.data.ptr_free = malloc(8);
  Tag copy;
  // With the copy filled with 0xFF, the null expected below must have been written. Had the
  // address been copied, the two cleans would free one block twice.
  memset(&copy, 0xFF, sizeof(copy));
  tag_init_copy(&copy, &src);
  EXPECT_EQ(copy.type, TAG_PTR_FREE);
  EXPECT_EQ(copy.data.ptr_free, nullptr);
  tag_clean(&copy);
  tag_clean(&src);  // frees the block once (checked under the sanitizers)
}

TEST_F(TagTest, CopyOfBoundVarIsItsValue)
{
  Var var = {};
  var.bound = true;
  var.ref_count = 1;
  var.type = &g_sym_U8;
  var.value.type = TAG_U8;
  var.value.data.u8 = 3;
  Tag src = {};
  src.type = TAG_PVAR;
  // The variable lives on the stack, so src must not be cleaned. The copy is a plain U8 and owns
  // nothing.
  src.data.pvar = &var;
  Tag copy;
  tag_init_copy(&copy, &src);
  EXPECT_EQ(copy.type, TAG_U8);
  EXPECT_EQ(copy.data.u8, 3);
}

TEST_F(TagTest, CopyOfInvalidCodeFails)
{
  Tag src = {};
  src.type = 43;
  Tag copy;
  EXPECT_EQ(tag_init_copy(&copy, &src), nullptr);
  EXPECT_EQ(err(), "tag_init_copy: invalid tag type\n");
  EXPECT_EQ(tag_new_copy(&src), nullptr);
  // Empties the captured report of tag_new_copy without fixing its wording.
  err();
}

} // namespace
