/*
 * Checks the byte stream that each kind of value feeds into its hash, not only the resulting
 * number. The helpers build the expected stream by hand, digest runs it through libmd's SHA-1, and
 * the result is compared with what hash_tag or a lower-level call gives. The later tests cover
 * which values must share a hash, the forms without a cell head, and an unknown type code. A
 * change to any marker, count width or byte order breaks these comparisons.
 */
#include <string>
#include "capture.h"
#include "tag_arith_test.h"

namespace {

class HashTest : public Captured {};

// The expected hash of a byte string, computed with libmd directly: the
// first eight digest bytes, little-endian.
Uw digest (const std::string &bytes)
{
  SHA1_CTX ctx;
  SHA1Init(&ctx);
  SHA1Update(&ctx, reinterpret_cast<const U8 *>(bytes.data()), bytes.size());
  U8 d[SHA1_DIGEST_LENGTH];
  SHA1Final(d, &ctx);
  Uw r = 0;
  // Digest byte 0 lands in the lowest bits: bytes 01 02 give 0x0201. The cast must come before the
  // shift, since a U8 is promoted to int and cannot be shifted by up to 56 bits.
  for (int i = 0; i < 8; i++)
    r |= static_cast<Uw>(d[i]) << (8 * i);
  return r;
}

std::string bytes (std::initializer_list<int> values)
{
  std::string s;
  for (int v : values)
    s += static_cast<char>(v);
  return s;
}

// The leading part of every value's encoding: "tag", then its type code
// by hash_update_u8.
std::string tag_head (TagType type)
{
  // The explicit length 3 keeps the zero byte that ends the "u8" marker; built from the bare
  // literal the string would stop before it. "tag" itself is fed without a zero.
  return std::string("tag") + std::string("u8\0", 3) +
    static_cast<char>(type);
}

const std::string empty_list =
  tag_head(TAG_PLIST) + std::string("list\0", 5) + std::string("uw\0", 3) +
  std::string(8, '\0');

// Here next is any cell, not only a list, so a test can build a list that ends in a plain value.
// The caller frees the node.
List * node (Tag value, Tag next)
{
  List *l = static_cast<List *>(calloc(1, sizeof(List)));
  l->tag = value;
  l->next = next;
  return l;
}

TEST_F(HashTest, EncodingsMatchHandBuiltBytes)
{
  Tag list = cell<List *>(TAG_PLIST, nullptr);
  EXPECT_EQ(hash_tag(&list), digest(empty_list));

  Tag v = void_();
  EXPECT_EQ(hash_tag(&v), digest(tag_head(TAG_VOID) + "void"));

  Tag one = u8(1);
  EXPECT_EQ(hash_tag(&one),
            digest(tag_head(TAG_U8) + std::string("u8\0", 3) + bytes({1})));

  Tag s = cell(TAG_STR, Str{nullptr, 2, "ab"});
  EXPECT_EQ(hash_tag(&s),
            digest(tag_head(TAG_STR) + "str" + bytes({2, 0, 0, 0}) + "ab"));

  Tag sym = cell(TAG_PSYM, sym_1("ab"));
  EXPECT_EQ(hash_tag(&sym),
            digest(tag_head(TAG_PSYM) + std::string("sym\0", 4) + "str" +
                   bytes({2, 0, 0, 0}) + "ab"));

  // 2^64 in 60-bit digits: 0, then 16.
  Tag big = integer("18446744073709551616");
  // The digit count takes four bytes and each digit eight, lowest first: 0 + 16 * 2^60 = 2^64.
  EXPECT_EQ(hash_tag(&big),
            digest(tag_head(TAG_INTEGER) + std::string("integer\0", 8) +
                   bytes({2, 0, 0, 0}) + std::string(8, '\0') +
                   bytes({16, 0, 0, 0, 0, 0, 0, 0})));
  drop(big);

  Tag f = f64(1.0);
  EXPECT_EQ(hash_tag(&f),
            digest(tag_head(TAG_F64) + std::string("f64\0", 4) +
                   bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})));

  // [1]: the count, the element, then the empty list that ends it.
  Tag l1 = cell(TAG_PLIST, node(u8(1), cell<List *>(TAG_PLIST, nullptr)));
  EXPECT_EQ(hash_tag(&l1),
            digest(tag_head(TAG_PLIST) + std::string("list\0", 5) +
                   std::string("uw\0", 3) + bytes({1, 0, 0, 0, 0, 0, 0, 0}) +
                   tag_head(TAG_U8) + std::string("u8\0", 3) + bytes({1}) +
                   empty_list));
  free(l1.data.plist);

  Time t = {7, 9, nullptr};
  Tag time = cell(TAG_TIME, t);
  // The null third member is fed as a false bool, ahead of the seconds and nanoseconds.
  EXPECT_EQ(hash_tag(&time),
            digest(tag_head(TAG_TIME) + std::string("time\0", 5) +
                   std::string("bool\0", 5) + bytes({0}) +
                   std::string("sw\0", 3) + bytes({7, 0, 0, 0, 0, 0, 0, 0}) +
                   std::string("sw\0", 3) + bytes({9, 0, 0, 0, 0, 0, 0, 0})));

  Hash h;
  hash_init(&h);
  hash_update_1(&h, "hi");
  hash_update_char(&h, '.');
  // A plain C string is fed with an eight-byte length, whereas a Str cell above has a four-byte
  // one.
  EXPECT_EQ(hash_to_uw(&h),
            digest(std::string("s8*\0", 4) + bytes({2, 0, 0, 0, 0, 0, 0, 0}) +
                   "hi" + std::string("char\0", 5) + "."));
  hash_clean(&h);
  EXPECT_EQ(err(), "");
}

TEST_F(HashTest, EqualValuesOfDifferentTypesHashApart)
{
  Tag a = u8(1), b = s8(1), c = f64(1.0), d = integer("1");
  EXPECT_EQ(compare_tag(&a, &b), 0);
  EXPECT_NE(hash_tag(&a), hash_tag(&b));
  EXPECT_NE(hash_tag(&a), hash_tag(&c));
  EXPECT_NE(hash_tag(&a), hash_tag(&d));
  Tag neg = integer("-1");
  EXPECT_EQ(hash_tag(&d), hash_tag(&neg));     // the sign is not fed
  drop(d);
  drop(neg);

  Tag s1 = cell(TAG_STR, Str{nullptr, 3, "abc"});
  char copy[] = "abc";
  Tag s2 = cell(TAG_STR, Str{nullptr, 3, copy});
  Tag y = cell(TAG_PSYM, sym_1("abc"));
  // s2 points at a separate array, so equal hashes show that the characters are fed and not their
  // address.
  EXPECT_EQ(hash_tag(&s1), hash_tag(&s2));
  EXPECT_NE(hash_tag(&s1), hash_tag(&y));

  // [1 | 2] and [1 | 3] compare equal but hash apart.
  Tag l2 = cell(TAG_PLIST, node(u8(1), u8(2)));
  Tag l3 = cell(TAG_PLIST, node(u8(1), u8(3)));
  EXPECT_EQ(compare_tag(&l2, &l3), 0);
  EXPECT_NE(hash_tag(&l2), hash_tag(&l3));
  free(l2.data.plist);
  free(l3.data.plist);

  Tag z = f64(0.0), nz = f64(-0.0);
  // The two zeros differ only in the sign bit, and the raw bits are what is hashed.
  EXPECT_NE(hash_tag(&z), hash_tag(&nz));
}

// The unsigned families hash the marker and bytes of one value, without
// the cell's head.
TEST_F(HashTest, UnsignedValuesHashToAWord)
{
  Uw d = 0;
  EXPECT_EQ(u8_hash_uw(200, &d), &d);
  EXPECT_EQ(d, digest(std::string("u8\0", 3) + bytes({200})));
  u16_hash_uw(0x1234, &d);
  EXPECT_EQ(d, digest(std::string("u16\0", 4) + bytes({0x34, 0x12})));
  u32_hash_uw(1, &d);
  EXPECT_EQ(d, digest(std::string("u32\0", 4) + bytes({1, 0, 0, 0})));
  u64_hash_uw(U64_MAX, &d);
  EXPECT_EQ(d, digest(std::string("u64\0", 4) + std::string(8, '\xff')));
  uw_hash_uw(7, &d);
  EXPECT_EQ(d, digest(std::string("uw\0", 3) + bytes({7, 0, 0, 0, 0, 0, 0, 0})));
  Tag t = uw(7);
  EXPECT_NE(d, hash_tag(&t));
  EXPECT_EQ(err(), "");
}

TEST_F(HashTest, UnknownTypeCodeFails)
{
  Hash h;
  hash_init(&h);
  Tag bad = cell<U8>(7, 0);
  EXPECT_FALSE(hash_update_tag(&h, &bad));
  EXPECT_EQ(err(), "hash_update_tag: unknown tag type\n");
  hash_clean(&h);
  // hash_tag ends the process where hash_update_tag returns false. The death check runs in a child
  // process, so this one goes on.
  EXPECT_DEATH(hash_tag(&bad), "");
}

} // namespace
