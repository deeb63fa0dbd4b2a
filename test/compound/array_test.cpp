/*
 * Checks typed arrays from layout to element access, conversion from lists, copies and casts.
 * array_init works out counts, strides and the byte size, and array_allocate then provides the
 * data that addresses point into. Addresses come either as raw words or as a list or array of
 * coordinates, and each form is checked against the dimensions before an element is read.
 */
#include <string>
#include "capture.h"
#include "values.h"

namespace {

class ArrayTest : public Captured {};

TEST_F(ArrayTest, DimensionsAndStrides)
{
  Array a;
  // Two rows of three bytes: a dimension's item_size is the byte step for one coordinate, 3 for
  // rows and 1 for columns.
  Uw dims[] = {2, 3};
  ASSERT_TRUE(array_init(&a, sym_1("U8[]"), 2, dims));
  EXPECT_EQ(a.dimensions[0].count, 2u);
  EXPECT_EQ(a.dimensions[0].item_size, 3u);
  EXPECT_EQ(a.dimensions[1].count, 3u);
  EXPECT_EQ(a.dimensions[1].item_size, 1u);
  EXPECT_EQ(a.count, 6u);
  EXPECT_EQ(a.size, 6u);
  ASSERT_TRUE(array_allocate(&a));
  // Row 1, column 2 lies at 1 * 3 + 2 * 1 = 5.
  Uw at[] = {1, 2};
  EXPECT_EQ(static_cast<U8 *>(array_data(&a, at)) - static_cast<U8 *>(a.data),
            5);
  // Rows run from 0 to 1, so 2 is refused before any address is formed.
  Uw over[] = {2, 0};
  EXPECT_EQ(array_data(&a, over), nullptr);
  EXPECT_EQ(err(), "array_data: address overflow: 0: [2 >= 2]\n");

  static_cast<U8 *>(a.data)[5] = 42;
  Tag path = list({u8(1), u8(2)});
  Tag out;
  ASSERT_TRUE(array_access(&a, &path.data.plist, &out));
  EXPECT_EQ(out.type, TAG_U8);
  EXPECT_EQ(out.data.u8, 42);
  value_free(&path);
  Tag short_path = list({u8(1)});
  EXPECT_FALSE(array_access(&a, &short_path.data.plist, &out));
  EXPECT_EQ(err(), "array_data_tag: address dimension mismatch: 1 != 2\n");
  value_free(&short_path);

  // Coordinates are words: an address of bytes is refused.
  Array bytes;
  Uw two = 2;
  ASSERT_TRUE(array_init(&bytes, sym_1("U8[]"), 1, &two));
  ASSERT_TRUE(array_allocate(&bytes));
  EXPECT_FALSE(array_data_tag(&a, &bytes, &out));
  EXPECT_EQ(err(), "array_data_tag: address element type is not Uw\n");
  array_clean(&bytes);
  array_clean(&a);

  Uw four = 4;
  // Four items of 4 bytes make 16. The array is cleaned without ever having been allocated.
  ASSERT_TRUE(array_init(&a, sym_1("S32[]"), 1, &four));
  EXPECT_EQ(a.dimensions[0].item_size, 4u);
  EXPECT_EQ(a.size, 16u);
  array_clean(&a);
  Uw three = 3;
  // Void has no size, so no stride can be worked out.
  EXPECT_FALSE(array_init(&a, sym_1("Void[]"), 1, &three));
  EXPECT_EQ(err(), "array_init: zero item size\n");
}

TEST_F(ArrayTest, ListToArray)
{
  Tag l = list({u8(1), u8(2), u8(3)});
  Array a;
  ASSERT_TRUE(list_to_array(l.data.plist, sym_1("U8[]"), &a));
  ASSERT_EQ(a.dimension_count, 1u);
  EXPECT_EQ(a.dimensions[0].count, 3u);
  EXPECT_EQ(a.dimensions[0].item_size, 1u);
  ASSERT_EQ(a.size, 3u);
  EXPECT_EQ(std::string(static_cast<char *>(a.data), 3), "\x01\x02\x03");
  array_clean(&a);
  value_free(&l);

  // An empty list gives an array with no dimensions and no data, but the type must still be an
  // array type.
  ASSERT_TRUE(list_to_array(nullptr, sym_1("U8[]"), &a));
  EXPECT_EQ(a.dimension_count, 0u);
  EXPECT_EQ(a.data, nullptr);
  EXPECT_FALSE(list_to_array(nullptr, sym_1("U8"), &a));
  EXPECT_EQ(err(), "list_to_array: not an array type\n");
}

TEST_F(ArrayTest, CopyCastAndStrings)
{
  // Elements that own memory are copied and released one by one.
  Tag l = list({str("a"), str("bc")});
  Array a;
  ASSERT_TRUE(list_to_array(l.data.plist, sym_1("Str[]"), &a));
  // The list goes first, so the array must hold strings of its own.
  value_free(&l);
  Array b;
  ASSERT_TRUE(array_init_copy(&b, &a));
  EXPECT_NE(b.data, a.data);
  const Str *s = static_cast<const Str *>(b.data);
  EXPECT_EQ(std::string(s[1].ptr, s[1].size), "bc");
  EXPECT_NE(s[1].ptr, static_cast<const Str *>(a.data)[1].ptr);
  array_clean(&a);
  array_clean(&b);

  Tag v{};
  const Sym *type = sym_1("U8[]");
  // Casting Void succeeds with an empty array typed Void[0], not the U8[] asked for.
  ASSERT_TRUE(array_init_cast(&a, &type, &v));
  EXPECT_EQ(std::string(a.array_type->ptr, a.array_type->size), "Void[0]");
  Tag n = u8(1);
  EXPECT_FALSE(array_init_cast(&a, &type, &n));
  EXPECT_EQ(err(), "array_init_cast: cannot cast U8 to U8[] aka Array\n");
}

} // namespace
