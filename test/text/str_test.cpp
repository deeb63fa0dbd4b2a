/*
 * Checks how Strs are made and released, which sizes they accept and how a cursor reads them. The
 * free field tells ownership: it is null when the bytes are borrowed and equals ptr in a fresh
 * copy. Owned bytes are released with str_clean when the record is a local, and with str_delete
 * when a str_new call made the record.
 */
#include <cstring>
#include "capture.h"

namespace {

class StrTest : public Captured {};

// The explicit size keeps zero bytes inside the text, and a null ptr, as str_init_empty leaves it,
// is replaced by an empty literal.
std::string text (const Str &s)
{
  return std::string(s.ptr ? s.ptr : "", s.size);
}

TEST_F(StrTest, EmptyRecords)
{
  Str s;
  str_init_empty(&s);
  EXPECT_EQ(s.size, 0u);
  EXPECT_EQ(s.ptr, nullptr);
  EXPECT_EQ(s.free, nullptr);
  // Unlike str_init_empty, this gives a readable empty string instead of a null ptr. The bytes are
  // not owned, but the record still has to be deleted.
  Str *e = str_new_empty();
  EXPECT_EQ(e->size, 0u);
  EXPECT_STREQ(e->ptr, "");
  EXPECT_EQ(e->free, nullptr);
  str_delete(e);
  // Allocating constructors own a one-byte block holding the zero.
  ASSERT_TRUE(str_init_alloc(&s, 0));
  EXPECT_NE(s.free, nullptr);
  EXPECT_EQ(s.ptr[0], '\0');
  str_clean(&s);
  ASSERT_TRUE(str_init_1_alloc(&s, ""));
  EXPECT_EQ(s.size, 0u);
  EXPECT_NE(s.free, nullptr);
  str_clean(&s);
  EXPECT_EQ(err(), "");
}

TEST_F(StrTest, ExactCopiesOfEmptyTextAreValid)
{
  Str *a = str_new_cpy("x", 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->size, 0u);
  Str empty;
  str_init_empty(&empty);
  Str *b = str_new_copy(&empty);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->size, 0u);
  str_delete(a);
  str_delete(b);
  EXPECT_EQ(err(), "");
  Str *c = str_new_cpy("abcd", 3);
  EXPECT_EQ(text(*c), "abc");
  // Owned, so C code may read it up to a zero byte.
  EXPECT_STREQ(c->ptr, "abc");
  str_delete(c);
}

TEST_F(StrTest, OwnedCopiesKeepAZeroByte)
{
  Str lit, copy, f;
  str_init_1(&lit, nullptr, "hello");
  EXPECT_EQ(lit.free, nullptr);
  ASSERT_TRUE(str_init_copy(&copy, &lit));
  EXPECT_NE(copy.ptr, lit.ptr);
  EXPECT_EQ(copy.free, copy.ptr);
  EXPECT_EQ(copy.ptr[copy.size], '\0');
  str_clean(&copy);
  EXPECT_STREQ(lit.ptr, "hello");
  // The zero in the middle shows that the copy goes by the given size, not up to the first zero.
  const char bytes[] = {'a', 0, 'b'};
  ASSERT_TRUE(str_init_alloc_copy(&copy, 3, bytes));
  EXPECT_EQ(text(copy), std::string(bytes, 3));
  EXPECT_EQ(copy.ptr[3], '\0');
  str_clean(&copy);
  ASSERT_TRUE(str_init_f(&f, "%d-%s", 42, "x"));
  EXPECT_EQ(text(f), "42-x");
  EXPECT_EQ(f.ptr[f.size], '\0');
  str_clean(&f);
  // 2.25 is exact in binary, so the tie rounds to the even digit, 2.2, and is padded with zeros to
  // five places.
  Str *n = str_new_f("%05.1f", 2.25);
  EXPECT_EQ(text(*n), "002.2");
  str_delete(n);
}

TEST_F(StrTest, SizesOf4GiBOrMoreAreRefused)
{
  Str s;
  str_init_1(&s, nullptr, "keep");
  // A refused size must leave the record as it was, which the memcmp below checks.
  Str before = s;
  // Cut to 32 bits this size would be 5 and look harmless, and the powers of two below would
  // become 0. The cast comes before the addition, so the sum itself does not wrap.
  EXPECT_EQ(str_init(&s, nullptr, (Uw) U32_MAX + 6, "x"), nullptr);
  EXPECT_EQ(err(), "str_init: size too large\n");
  EXPECT_EQ(str_init_alloc(&s, (Uw) 1 << 32), nullptr);
  EXPECT_EQ(err(), "str_init_alloc: size too large\n");
  EXPECT_EQ(str_new(nullptr, (Uw) 1 << 33, "x"), nullptr);
  EXPECT_EQ(err(), "str_new: size too large\n");
  EXPECT_EQ(memcmp(&s, &before, sizeof(Str)), 0);
  // The largest size allowed. Only the pointer and size are recorded, so nothing may read through
  // this Str: the literal is far shorter.
  ASSERT_TRUE(str_init(&s, nullptr, U32_MAX, "x"));
  EXPECT_EQ(s.size, U32_MAX);
}

TEST_F(StrTest, ReadingUtf8OnACursor)
{
  Str s, cursor;
  str_init_1(&s, nullptr, "\xC3\xA9x");
  cursor = s;
  Character c = 0;
  // Peeking does not advance, so the read that follows gets the same two bytes.
  EXPECT_EQ(str_peek_character_utf8(&cursor, &c), 2);
  EXPECT_EQ(c, 0xE9u);
  EXPECT_EQ(str_read_character_utf8(&cursor, &c), 2);
  EXPECT_EQ(cursor.size, 1u);
  U8 b;
  EXPECT_EQ(str_read_u8(&cursor, &b), 1);
  EXPECT_EQ(b, 'x');
  EXPECT_EQ(str_read_character_utf8(&cursor, &c), 0);
  EXPECT_EQ(str_peek_character_utf8(&cursor, &c), -1);
  EXPECT_EQ(str_read_u8(&cursor, &b), 0);
  str_init(&cursor, nullptr, 1, "\xC3");
  EXPECT_EQ(str_peek_character_utf8(&cursor, &c), -1);
  str_init(&cursor, nullptr, 2, "\xC3x");
  EXPECT_EQ(str_peek_character_utf8(&cursor, &c), 0);
  str_init(&cursor, nullptr, 4, "\xF4\x90\x80\x80");  // above U+10FFFF
  EXPECT_EQ(str_peek_character_utf8(&cursor, &c), 0);
}

} // namespace
