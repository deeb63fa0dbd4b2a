// The tag and list constructor families.
#include <cstring>
#include "capture.h"

namespace {

// Checks constructors that fill a cell in place, allocate one, or replace the value of a live one,
// and then those that build list nodes. Destinations are often filled with a byte pattern first,
// so that a byte left unwritten, or written on failure, shows in a comparison. Failures are
// provoked with a string size of U32_MAX + 1, and judged by the null result, the exact error text
// and the state of the destination. Ownership is tested by cleaning one value and then using or
// cleaning the other.
class TagInit : public Captured {};

// The range is half-open, [from, to), in bytes from p; an empty range counts as zero.
bool all_zero (const void *p, size_t from, size_t to)
{
  const U8 *b = static_cast<const U8 *>(p);
  for (size_t i = from; i < to; i++)
    if (b[i])
      return false;
  return true;
}

// The pattern is nonzero, so any byte that a constructor should have cleared and did not makes
// all_zero fail.
Tag filled_with (U8 byte)
{
  Tag tag;
  memset(&tag, byte, sizeof(Tag));
  return tag;
}

TEST_F(TagInit, InlineVariantsWriteTheirWidthAndZeroTheRest)
{
  Tag tag = filled_with(0xAA);
  ASSERT_EQ(tag_init_u8(&tag, 255), &tag);
  // The type is compared with a plain number here, so renumbering the tag types fails the test
  // even where the code still agrees with itself.
  EXPECT_EQ(tag.type, 17u);
  EXPECT_EQ(tag.data.u8, 255);
  // The first check covers any padding between the type and the data, the second the rest of the
  // union after the one byte used.
  EXPECT_TRUE(all_zero(&tag, sizeof(TagType), offsetof(Tag, data)));
  EXPECT_TRUE(all_zero(&tag, offsetof(Tag, data) + 1, sizeof(Tag)));

  tag = filled_with(0xAA);
  tag_init_s8(&tag, -1);
  EXPECT_EQ(tag.type, 16u);
  // Read as unsigned, the byte of -1 is 255.
  EXPECT_EQ(tag.data.u8, 255);
  EXPECT_TRUE(all_zero(&tag, offsetof(Tag, data) + 1, sizeof(Tag)));

  // The width is the number of payload bytes the variant uses; everything after it must be zero.
  // Each value has a nonzero byte within its width, so a constructor that cleared its own payload
  // would fail too.
  struct Case { Tag *(*fill) (Tag *); TagType type; size_t width; };
  const Case cases[] = {
    {[] (Tag *t) { return tag_init_character(t, 0x1F600); }, TAG_CHARACTER, 4},
    {[] (Tag *t) { return tag_init_f32(t, 1.5f); },           TAG_F32, 4},
    {[] (Tag *t) { return tag_init_f64(t, -2.25); },          TAG_F64, 8},
    {[] (Tag *t) { return tag_init_s16(t, -2); },             TAG_S16, 2},
    {[] (Tag *t) { return tag_init_s32(t, -3); },             TAG_S32, 4},
    {[] (Tag *t) { return tag_init_s64(t, -4); },             TAG_S64, 8},
    {[] (Tag *t) { return tag_init_sw(t, -5); },              TAG_SW, 8},
    {[] (Tag *t) { return tag_init_u16(t, 0xFFFF); },         TAG_U16, 2},
    {[] (Tag *t) { return tag_init_u32(t, 0xFFFFFFFF); },     TAG_U32, 4},
    {[] (Tag *t) { return tag_init_u64(t, ~0ull); },          TAG_U64, 8},
    {[] (Tag *t) { return tag_init_uw(t, ~0ull); },           TAG_UW, 8},
    {[] (Tag *t) { return tag_init_psym(t, &g_sym_Str); },    TAG_PSYM, 8},
  };
  for (const Case &c : cases) {
    tag = filled_with(0xAA);
    ASSERT_EQ(c.fill(&tag), &tag);
    EXPECT_EQ(tag.type, c.type);
    EXPECT_FALSE(all_zero(&tag, offsetof(Tag, data),
                          offsetof(Tag, data) + c.width)) << c.type;
    EXPECT_TRUE(all_zero(&tag, offsetof(Tag, data) + c.width, sizeof(Tag)))
      << c.type;
  }
}

TEST_F(TagInit, PointerVariantsTakeWhatTheyAreGiven)
{
  Tag tag = filled_with(0xAA);
  ASSERT_EQ(tag_init_plist(&tag, nullptr), &tag);
  EXPECT_EQ(tag.type, 22u);
  EXPECT_EQ(tag.data.plist, nullptr);
  // With a null list, everything after the type is zero, the pointer included.
  EXPECT_TRUE(all_zero(&tag, sizeof(TagType), sizeof(Tag)));

  // The cell takes over the list: cleaning it deletes every node.
  List *list = list_new_u8(1, list_new_str_1_alloc("two", nullptr));
  tag_init_plist(&tag, list);
  tag_clean(&tag);

  Ident ident = {&g_sym_TYX, &g_sym_str};
  tag_init_ident(&tag, &ident);
  // Changing the source after the call shows that the cell holds its own copy of the two pointers.
  ident.sym = &g_sym_cast;
  EXPECT_EQ(tag.type, TAG_IDENT);
  EXPECT_EQ(tag.data.ident.module, &g_sym_TYX);
  EXPECT_EQ(tag.data.ident.sym, &g_sym_str);
  EXPECT_EQ(err(), "");
}

TEST_F(TagInit, AFailedInitLeavesTheDestinationByteForByte)
{
  Tag tag;
  tag_init_str_1_alloc(&tag, "kept");
  Tag before;
  memcpy(&before, &tag, sizeof(Tag));
  // The size is 4294967296, one more than 32 bits can hold. It is refused before the one-character
  // text could be read that far.
  EXPECT_EQ(tag_init_str_alloc_copy(&tag, Uw(U32_MAX) + 1, "x"), nullptr);
  // Comparing all bytes shows that the old string is still in place, so it must still be cleaned
  // below.
  EXPECT_EQ(memcmp(&before, &tag, sizeof(Tag)), 0);
  EXPECT_EQ(err(), "str_init_alloc_copy: size too large\n");
  tag_clean(&tag);

  // tag_new_ frees its cell; tag_ releases the old value and leaves Void.
  EXPECT_EQ(tag_new_str(nullptr, Uw(U32_MAX) + 1, "x"), nullptr);
  EXPECT_EQ(err(), "str_init: size too large\n");
  tag_init_str_1_alloc(&tag, "released");
  // Unlike tag_init_, this form expects a live value in the cell and releases it before building
  // the new one, so a failure cannot bring the old value back.
  EXPECT_EQ(tag_str(&tag, nullptr, Uw(U32_MAX) + 1, "x"), nullptr);
  EXPECT_EQ(tag.type, TAG_VOID);
  tag_clean(&tag);
  // Drops the message of the last failure, which is not compared.
  err();
}

TEST_F(TagInit, RenewingReleasesTheOldValue)
{
  Tag tag;
  tag_init_str_1_alloc(&tag, "old");
  ASSERT_EQ(tag_u16(&tag, 7), &tag);
  EXPECT_EQ(tag.type, TAG_U16);
  EXPECT_EQ(tag.data.u16, 7);
  // A symbol serves as the source string here. The nonzero free pointer below shows that the cell
  // got an allocated copy of "Str", which it must release.
  ASSERT_EQ(tag_str_copy(&tag, &g_sym_Str), &tag);
  EXPECT_EQ(std::string(tag.data.str.ptr, tag.data.str.size), "Str");
  EXPECT_NE(tag.data.str.free, nullptr);
  tag_clean(&tag);
}

TEST_F(TagInit, HeapCells)
{
  Tag *empty = tag_new_str_empty();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->type, TAG_STR);
  EXPECT_EQ(empty->data.str.size, 0u);
  // An empty string has nothing to free, yet its heap cell must still be deleted.
  EXPECT_EQ(empty->data.str.free, nullptr);
  tag_delete(empty);

  Tag *u8 = tag_new_u8(9);
  ASSERT_NE(u8, nullptr);
  EXPECT_EQ(u8->type, TAG_U8);
  EXPECT_EQ(u8->data.u8, 9);
  tag_delete(u8);

  // Text given with a pointer to free is owned by the cell.
  char *text = strdup("owned");
  // The same pointer is given as the pointer to free and as the text, so the test must not free it
  // after this call succeeds.
  Tag *owned = tag_new_str_1(text, text);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(owned->data.str.size, 5u);
  tag_delete(owned);
}

TEST_F(TagInit, QuoteVariantsCopyTheForm)
{
  Tag form;
  tag_init_str_1_alloc(&form, "form");
  Tag q;
  ASSERT_EQ(tag_init_quote(&q, &form), &q);
  EXPECT_EQ(q.type, TAG_QUOTE);
  EXPECT_NE(q.data.quote.tag, &form);
  // The form is copied in depth: both the cell and the string inside it have addresses of their
  // own.
  EXPECT_NE(q.data.quote.tag->data.str.ptr, form.data.str.ptr);
  Tag copy;
  ASSERT_EQ(tag_init_quote_copy(&copy, &q.data.quote), &copy);
  EXPECT_NE(copy.data.quote.tag, q.data.quote.tag);
  // The quote goes first, so the text read from its copy next cannot depend on it.
  tag_clean(&q);
  EXPECT_EQ(std::string(copy.data.quote.tag->data.str.ptr), "form");
  tag_clean(&copy);

  Unquote u;
  ASSERT_EQ(unquote_init(&u, &form), &u);
  Tag *un = tag_new_unquote_copy(&u);
  ASSERT_NE(un, nullptr);
  EXPECT_EQ(un->type, TAG_UNQUOTE);
  // The same order for unquote: the source is cleaned before the cell made from it.
  unquote_clean(&u);
  tag_delete(un);
  tag_clean(&form);
}

TEST_F(TagInit, NumberVariants)
{
  Tag a, b, z;
  // Thirty digits are far beyond 64 bits, so the value needs a big integer with storage of its
  // own, and the copy must be cleaned separately.
  ASSERT_EQ(tag_init_integer_1(&a, "123456789012345678901234567890"), &a);
  EXPECT_EQ(a.type, TAG_INTEGER);
  ASSERT_EQ(tag_init_integer_copy(&b, &a.data.integer), &b);
  EXPECT_EQ(mp_cmp(&a.data.integer, &b.data.integer), MP_EQ);
  ASSERT_EQ(tag_init_integer_zero(&z), &z);
  EXPECT_TRUE(mp_iszero(&z.data.integer));
  tag_clean(&a);
  tag_clean(&b);
  tag_clean(&z);
  Tag r;
  ASSERT_EQ(tag_init_ratio_zero(&r), &r);
  EXPECT_EQ(r.type, TAG_RATIO);
  List *list = list_new_ratio_copy(&r.data.ratio, nullptr);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->tag.type, TAG_RATIO);
  list_delete_all(list);
  tag_clean(&r);
  EXPECT_EQ(err(), "");
}

class ListInit : public Captured {};

TEST_F(ListInit, NodesArePrependedInOrder)
{
  List *one = list_new_u8(7, nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->tag.type, TAG_U8);
  EXPECT_EQ(one->next.type, TAG_PLIST);
  EXPECT_EQ(one->next.data.plist, nullptr);
  list_delete_all(one);

  // The inner call makes the last node and the outer one puts "a" before it. The null first
  // arguments mean that the literals are not freed with the list.
  List *ab = list_new_str_1(nullptr, "a", list_new_str_1(nullptr, "b",
                                                         nullptr));
  ASSERT_EQ(list_length(ab), 2);
  EXPECT_EQ(std::string(ab->tag.data.str.ptr), "a");
  EXPECT_EQ(std::string(list_next(ab)->tag.data.str.ptr), "b");
  list_delete_all(ab);

  // Floats take next last, like every variant.
  List *f = list_new_f64(0.5, list_new_f32(0.25f, nullptr));
  EXPECT_EQ(f->tag.data.f64, 0.5);
  EXPECT_EQ(list_next(f)->tag.data.f32, 0.25f);
  list_delete_all(f);
}

TEST_F(ListInit, NodeOnTheStackWritesEveryByte)
{
  // The node has two cells, the value and the link; both start as 0xAA, and the null link must be
  // cleared throughout its data.
  List node;
  memset(&node, 0xAA, sizeof(List));
  ASSERT_EQ(list_init_u8(&node, 3, nullptr), &node);
  EXPECT_EQ(node.tag.type, TAG_U8);
  EXPECT_TRUE(all_zero(&node.tag, offsetof(Tag, data) + 1, sizeof(Tag)));
  EXPECT_EQ(node.next.type, TAG_PLIST);
  EXPECT_TRUE(all_zero(&node.next, offsetof(Tag, data), sizeof(Tag)));
  list_clean(&node);
}

TEST_F(ListInit, FailuresReportAndLeaveNextWithTheCaller)
{
  // This list is passed as next to two calls that fail, and has to outlive both.
  List *rest = list_new_u8(1, nullptr);
  List node;
  memset(&node, 0x55, sizeof(List));
  List before;
  memcpy(&before, &node, sizeof(List));
  EXPECT_EQ(list_init_str_alloc_copy(&node, Uw(U32_MAX) + 1, "x", rest),
            nullptr);
  EXPECT_EQ(memcmp(&before, &node, sizeof(List)), 0);
  // Each layer adds its own line: the string constructor first, then the list constructor that
  // called it.
  EXPECT_EQ(err(), "str_init_alloc_copy: size too large\n"
                   "list_init_str_alloc_copy: tag_init_str_alloc_copy\n");

  EXPECT_EQ(list_new_str(nullptr, Uw(U32_MAX) + 1, "x", rest), nullptr);
  EXPECT_EQ(err(), "str_init: size too large\n"
                   "list_new_str: tag_init_str\n");
  // The list still has its one node, so a failed constructor neither took it nor freed it, and the
  // caller deletes it.
  ASSERT_EQ(list_length(rest), 1);
  list_delete_all(rest);
}

// The Callable and Call variants: a fresh record, and a copy of the
// slot that shares the record (the environment does not copy).
TEST_F(TagInit, CallableAndCallVariants)
{
  Tag a, b;
  ASSERT_EQ(tag_init_pcallable(&a), &a);
  EXPECT_EQ(a.type, TAG_PCALLABLE);
  ASSERT_NE(a.data.pcallable, nullptr);
  ASSERT_EQ(tag_init_pcallable_copy(&b, &a.data.pcallable), &b);
  EXPECT_EQ(b.data.pcallable, a.data.pcallable);
  // One reference for each cell; each clean gives one back, so both cells must be cleaned.
  EXPECT_EQ(a.data.pcallable->ref_count, 2);
  tag_clean(&b);
  tag_clean(&a);

  ASSERT_EQ(tag_init_pcall(&a), &a);
  EXPECT_EQ(a.type, TAG_PCALL);
  ASSERT_NE(a.data.pcall, nullptr);
  // The node holds the same record as the cell, not a second one, and each is released on its own.
  List *l = list_new_pcall_copy(&a.data.pcall, nullptr);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->tag.type, TAG_PCALL);
  EXPECT_EQ(l->tag.data.pcall, a.data.pcall);
  list_delete_all(l);
  tag_clean(&a);
  EXPECT_EQ(err(), "");
}

} // namespace
