// Strs made out of others: joins, the date text, slices, substitution,
// case mapping, the first word and the encodings.
#include <cstring>
#include <string>
#include "capture.h"

namespace {

class StrText : public Captured {};

std::string text (const Str &s)
{
  return std::string(s.ptr ? s.ptr : "", s.size);
}

Str lit (const char *t)
{
  Str s;
  str_init_1(&s, nullptr, t);
  return s;
}

// An owned result: the text and the zero byte after it.
std::string owned (Str *s)
{
  EXPECT_NE(s->free, nullptr);
  if (s->free)
    EXPECT_EQ(s->ptr[s->size], '\0');
  std::string r = text(*s);
  str_clean(s);
  return r;
}

TEST_F(StrText, Joins)
{
  Str a = lit("ab"), b = lit("cde"), empty, r;
  str_init_empty(&empty);
  ASSERT_TRUE(str_init_concatenate(&r, &a, &b));
  EXPECT_EQ(owned(&r), "abcde");
  ASSERT_TRUE(str_init_concatenate(&r, &empty, &empty));
  EXPECT_EQ(owned(&r), "");
  const Str *v[] = {&a, &empty, &b, &a};
  ASSERT_TRUE(str_init_concatenate_v(&r, 4, v));
  EXPECT_EQ(owned(&r), "abcdeab");
  // A count of 0: size 0 and no bytes at all.
  ASSERT_TRUE(str_init_concatenate_v(&r, 0, v));
  EXPECT_EQ(r.size, 0u);
  EXPECT_EQ(r.free, nullptr);
  ASSERT_TRUE(str_init_mul(&r, &a, 3));
  EXPECT_EQ(owned(&r), "ababab");
  ASSERT_TRUE(str_init_mul(&r, &a, 0));
  EXPECT_EQ(owned(&r), "");
  // A total that passes 32 bits is refused before any allocation.
  Str big;
  str_init(&big, nullptr, U32_MAX / 2 + 1, "x");
  EXPECT_EQ(str_init_mul(&r, &big, 2), nullptr);
  EXPECT_EQ(err(), "str_init_mul: size > U32_MAX\n");
  const Str *twice[] = {&big, &big};
  EXPECT_EQ(str_init_concatenate_v(&r, 2, twice), nullptr);
  EXPECT_EQ(err(), "str_init_concatenate_v: size overflow (U32_MAX)\n");
  EXPECT_EQ(str_init_concatenate(&r, &big, &big), nullptr);
  EXPECT_EQ(err(), "str_init_concatenate: size > U32_MAX\n");
}

TEST_F(StrText, DateText)
{
  Time t = {};
  Str r;
  Str year = lit("%Y");
  ASSERT_TRUE(str_init_ftime(&r, &t, &year));
  EXPECT_EQ(owned(&r), "1970");
  t.tv_sec = 86400 + 3661;
  // A format that is a slice, with no zero byte after it, is read only
  // up to its size.
  Str day = lit("%d %H:%M:%SXX");
  day.size -= 2;
  ASSERT_TRUE(str_init_ftime(&r, &t, &day));
  EXPECT_EQ(owned(&r), "02 01:01:01");
  Str empty = lit("");
  EXPECT_EQ(str_init_ftime(&r, &t, &empty), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
}

TEST_F(StrText, Slices)
{
  Str hello = lit("hello"), r;
  struct { Sw start, end; const char *want; } cases[] = {
    {1, -2, "ell"}, {-3, -1, "lo"}, {0, -1, "hello"}, {2, 2, ""},
  };
  for (auto &c : cases) {
    ASSERT_TRUE(str_init_slice(&r, &hello, c.start, c.end)) << c.want;
    EXPECT_EQ(text(r), c.want);
    str_clean(&r);
  }
  EXPECT_EQ(str_init_slice(&r, &hello, 0, 6), nullptr);
  std::string e = err();
  EXPECT_EQ(e.rfind("str_sw_pos_to_uw: index too large: (Sw) 6 > (Uw) 5\n", 0),
            0u) << e;
  EXPECT_NE(e.find("str_init_slice: str_sw_pos_to_uw: end\n"),
            std::string::npos) << e;
  EXPECT_EQ(str_init_slice(&r, &hello, 3, 1), nullptr);
  EXPECT_EQ(err(), "str_init_slice: invalid positions: (Uw) 3 > (Uw) 1\n");
}

TEST_F(StrText, Substitution)
{
  struct { const char *src, *search, *replace, *want; } cases[] = {
    {"aaa", "aa", "b", "ba"},           // from the left, no overlap
    {"hello", "ll", "LL", "heLLo"},     // the tail after the last start
    {"hello", "x", "y", "hello"},
    {"a,b,,c", ",", ", ", "a, b, , c"},
    {"éaé", "é", "e", "eae"},
    {"abc", "abc", "", ""},
  };
  for (auto &c : cases) {
    Str src = lit(c.src), s = lit(c.search), rep = lit(c.replace), r;
    Sw size = str_init_subst_size(&src, &s, &rep);
    ASSERT_TRUE(str_init_subst(&r, &src, &s, &rep)) << c.src;
    EXPECT_EQ(size, static_cast<Sw>(strlen(c.want)));
    EXPECT_EQ(owned(&r), c.want);
  }
  Str src = lit("hello"), none = lit(""), rep = lit("x"), r;
  EXPECT_EQ(str_init_subst_size(&src, &none, &rep), -1);
  EXPECT_EQ(str_init_subst(&r, &src, &none, &rep), nullptr);
  // A byte that starts no UTF-8 sequence, before the tail.
  Str bad = lit("a\xff" "bcd"), b = lit("b");
  EXPECT_EQ(str_init_subst(&r, &bad, &b, &rep), nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(StrText, CaseMapping)
{
  struct { const char *src, *lower, *upper; } cases[] = {
    {"abc", "abc", "ABC"},
    {"é", "é", "É"},
    {"", "", ""},
    // U+023A lowers to U+2C65, a byte longer; the size comes first.
    {"\xC8\xBA\xC8\xBA", "\xE2\xB1\xA5\xE2\xB1\xA5", "\xC8\xBA\xC8\xBA"},
    // Bytes from the first that does not decode stay as they are.
    {"Ab\xff" "Cd", "ab\xff" "Cd", "AB\xff" "Cd"},
  };
  for (auto &c : cases) {
    Str src = lit(c.src), r;
    ASSERT_TRUE(str_init_to_lower(&r, &src));
    EXPECT_EQ(owned(&r), c.lower);
    ASSERT_TRUE(str_init_to_upper(&r, &src));
    EXPECT_EQ(owned(&r), c.upper);
  }
}

// Only the first word, as documented.
TEST_F(StrText, FirstWord)
{
  struct { const char *src, *want; } cases[] = {
    {"  hello world  ", "hello"}, {"a", "a"}, {" a b", "a"}, {"  ", ""},
    {"", ""},
  };
  for (auto &c : cases) {
    Str src = lit(c.src), r;
    ASSERT_TRUE(str_trim(&src, &r));
    EXPECT_EQ(text(r), c.want);
    str_clean(&r);
  }
}

TEST_F(StrText, Encodings)
{
  struct { const char *src, *want; } cases[] = {
    {"abc", "YWJj"}, {"ab", "YWI"}, {"a", "YQ"}, {"\xfb\xff", "-_8"},
  };
  for (auto &c : cases) {
    Str r;
    ASSERT_TRUE(str_init_base64url(&r, c.src, strlen(c.src)));
    EXPECT_EQ(owned(&r), c.want);
  }
  Str r;
  ASSERT_TRUE(str_init_base64url(&r, "", 0));
  EXPECT_EQ(r.size, 0u);
  Str bytes;
  str_init(&bytes, nullptr, 2, "\x0A\xFF");
  ASSERT_TRUE(str_to_hex(&bytes, &r));
  EXPECT_EQ(owned(&r), "0AFF");
  Str empty = lit("");
  ASSERT_TRUE(str_to_hex(&empty, &r));
  EXPECT_EQ(r.size, 0u);
}

TEST_F(StrText, RandomStrings)
{
  Tag n = {};
  n.type = TAG_U8;
  n.data.u8 = 8;
  Str r;
  ASSERT_TRUE(str_init_random_base32(&r, &n));
  EXPECT_EQ(r.size, 8u);
  EXPECT_EQ(strspn(r.ptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), 8u);
  EXPECT_EQ(r.ptr[8], '\0');
  str_clean(&r);
  n.data.u8 = 16;
  ASSERT_TRUE(str_init_random_base64(&r, &n));
  EXPECT_EQ(strspn(r.ptr, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                   "0123456789-_"), 16u);
  EXPECT_EQ(r.size, 16u);
  str_clean(&r);
  n.data.u8 = 0;
  ASSERT_TRUE(str_init_random_base32(&r, &n));
  EXPECT_EQ(owned(&r), "");
  EXPECT_EQ(str_init_random_base64(&r, &n), nullptr);
  EXPECT_EQ(err(), "alloc: zero size\n");
  n.type = TAG_S8;
  n.data.s8 = -1;
  EXPECT_EQ(str_init_random_base32(&r, &n), nullptr);
  EXPECT_EQ(err(), "str_init_random_base32: cannot cast to Uw: -1\n");
}

} // namespace
