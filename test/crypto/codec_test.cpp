#include "capture.h"
#include "crypto/crypto_test.h"

namespace {

class CodecTest : public Captured {};

std::string encode (Str *(*f) (const Str *, Str *), const std::string &s)
{
  Str src = str_of(s);
  return made([&] (Str *d) { return f(&src, d); });
}

struct Vector {
  const char *bytes;
  const char *base32;
  const char *base64;
};

// RFC 4648, section 10.
const Vector g_rfc4648[] = {
  {"", "", ""},
  {"f", "MY======", "Zg=="},
  {"fo", "MZXQ====", "Zm8="},
  {"foo", "MZXW6===", "Zm9v"},
  {"foob", "MZXW6YQ=", "Zm9vYg=="},
  {"fooba", "MZXW6YTB", "Zm9vYmE="},
  {"foobar", "MZXW6YTBOI======", "Zm9vYmFy"},
};

TEST_F(CodecTest, Rfc4648VectorsBothWays)
{
  for (const Vector &v : g_rfc4648) {
    EXPECT_EQ(encode(base32_encode, v.bytes), v.base32) << v.bytes;
    EXPECT_EQ(encode(base64_encode, v.bytes), v.base64) << v.bytes;
    EXPECT_EQ(encode(base32_decode, v.base32), v.bytes) << v.base32;
    EXPECT_EQ(encode(base64_decode, v.base64), v.bytes) << v.base64;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(CodecTest, EveryByteValueAndLengthRoundTrips)
{
  std::string bytes;
  for (int i = 0; i < 300; i++)
    bytes += static_cast<char>(i * 7 + 3);
  for (size_t n = 0; n <= bytes.size(); n += 1 + n / 8) {
    std::string s = bytes.substr(0, n);
    std::string b32 = encode(base32_encode, s);
    std::string b64 = encode(base64_encode, s);
    EXPECT_EQ(b32.size(), (n + 4) / 5 * 8);
    EXPECT_EQ(b64.size(), (n + 2) / 3 * 4);
    EXPECT_EQ(encode(base32_decode, b32), s) << n;
    EXPECT_EQ(encode(base64_decode, b64), s) << n;
  }
}

TEST_F(CodecTest, ResultsOwnAZeroTerminatedBlockAndEmptyOwnsNothing)
{
  Str src = str_of("fo");
  Str dest;
  ASSERT_TRUE(base64_encode(&src, &dest));
  EXPECT_NE(dest.free, nullptr);
  EXPECT_EQ(dest.ptr[dest.size], '\0');
  str_clean(&dest);
  ASSERT_TRUE(base32_decode(&src, &dest));  // no Base32 digit: empty
  EXPECT_EQ(dest.size, 0u);
  EXPECT_EQ(dest.free, nullptr);
}

// The decoders never refuse text; a byte outside the alphabet keeps
// its place in its group.
TEST_F(CodecTest, DecodersSkipBytesOutsideTheAlphabet)
{
  struct Case {
    Str *(*decode) (const Str *, Str *);
    const char *text;
    std::string bytes;
  } cases[] = {
    {base32_decode, "MZXW6YTBOI", "foobar"},  // padding is optional
    {base32_decode, "MY", "f"},
    {base32_decode, "my======", ""},          // lower case is not Base32
    {base32_decode, "M", ""},                 // one digit holds no byte
    {base64_decode, "Zg", "f"},
    {base64_decode, "Zm9vYmFy\n", "foobar"},  // trailing bytes only
    {base64_decode, "Z", ""},
    {base64_decode, "====", ""},
    // The URL-safe alphabet decodes to other bytes: "-" and "_" are
    // skipped, not read as 62 and 63.
    {base64_decode, "-_-_", ""},
    {base64_decode, "+/+/", "\xfb\xff\xbf"},
    // A line break inside the text shifts the groups after it.
    {base64_decode, "Zm9v\nYmFy", "foo\x01\x89"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(encode(c.decode, c.text), c.bytes) << c.text;
  EXPECT_EQ(err(), "");
}

} // namespace
