/*
 * Checks SHA-1, SHA-256, HMAC-SHA1 and HOTP against fixed expected answers. Raw digests pass
 * through hex, and Str results through made or text_of, so that digests and codes are compared as
 * readable text. The variants that build a Str are checked beside those that fill a caller's
 * array; a Str result belongs to the test, which cleans it.
 */
#include <cstdio>
#include "capture.h"
#include "crypto/crypto_test.h"

namespace {

class DigestTest : public Captured {};

std::string hex (const U8 *bytes, size_t n)
{
  std::string s;
  // Two hex digits and the NUL that snprintf writes. The 02 in the format keeps a leading zero:
  // byte 0x0b gives "0b", so n bytes give 2n digits.
  char two[3];
  for (size_t i = 0; i < n; i++) {
    snprintf(two, sizeof(two), "%02x", bytes[i]);
    s += two;
  }
  return s;
}

std::string hmac_hex (const std::string &key, const std::string &message)
{
  // str_of only borrows the bytes and refuses temporaries; key and message outlive the call below.
  Str k = str_of(key);
  Str m = str_of(message);
  U8 h[20];
  sha1_hmac(&k, &m, h);
  return hex(h, sizeof(h));
}

TEST_F(DigestTest, Sha1AndSha256)
{
  U8 h[20];
  sha1(h, "abc", 3);
  EXPECT_EQ(hex(h, 20), "a9993e364706816aba3e25717850c26c9cd0d89d");
  struct Case { const char *text, *sha256; } cases[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case &c : cases) {
    Str src = str_of(c.text);
    Str dest;
    ASSERT_TRUE(sha256_str_to_hex(&src, &dest));
    EXPECT_EQ(text_of(dest), c.sha256);
    // A SHA-256 digest is 32 bytes, so 64 hex digits; index 64 is the terminator just past them.
    EXPECT_EQ(dest.ptr[64], '\0');
    str_clean(&dest);
  }
}

// RFC 2202, section 3, and the two sides of the 64-byte block: a key
// of 64 bytes is used as it is, one of 65 is hashed first.
TEST_F(DigestTest, HmacSha1)
{
  struct Case { std::string key, message; const char *hmac; } cases[] = {
    {std::string(20, '\x0b'), "Hi There",
     "b617318655057264e28bc0b6fb378c8ef146be00"},
    {"Jefe", "what do ya want for nothing?",
     "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
    {std::string(20, '\xaa'), std::string(50, '\xdd'),
     "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
    {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
     "\x11\x12\x13\x14\x15\x16\x17\x18\x19", std::string(50, '\xcd'),
     "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
    {std::string(20, '\x0c'), "Test With Truncation",
     "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
    {std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key - Hash Key First",
     "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
    {std::string(80, '\xaa'),
     "Test Using Larger Than Block-Size Key and Larger Than One "
     "Block-Size Data", "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
    {std::string(64, 'k'), "msg", "1b372955c5162b8ba20a1974833498d3f7ec728a"},
    {std::string(65, 'k'), "msg", "b75a0671ed2de039c033e5440f4bf8564f37fefe"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(hmac_hex(c.key, c.message), c.hmac) << c.message;
  Str k = str_of("Jefe");
  Str m = str_of("what do ya want for nothing?");
  Str dest;
  ASSERT_TRUE(sha1_hmac_str(&k, &m, &dest));
  // This variant yields the raw 20 bytes, not hex; running hex over dest.size also catches a wrong
  // length.
  EXPECT_EQ(hex(reinterpret_cast<const U8 *>(dest.ptr), dest.size),
            cases[1].hmac);
  str_clean(&dest);
}

// RFC 4226, appendix D; counter 36 gives a code with leading zeros.
TEST_F(DigestTest, Hotp)
{
  Str secret = str_of("12345678901234567890");
  const char *codes[] = {"755224", "287082", "359152", "969429", "338314",
                         "254676", "287922", "162583", "399871", "520489"};
  char code[7];
  for (U64 counter = 0; counter < 10; counter++) {
    hotp_value(&secret, counter, code);
    EXPECT_STREQ(code, codes[counter]) << counter;
  }
  hotp_value(&secret, 36, code);
  EXPECT_STREQ(code, "003784");
  Tag counter;
  // A U8 tag must serve as the 64-bit counter and give the same code as codes[9].
  tag_init_u8(&counter, 9);
  EXPECT_EQ(made([&] (Str *d) { return hotp_value_str(&secret, &counter, d); }),
            "520489");
  // A symbol cannot be cast to a counter, so the call fails, made gives "<null>" and the cast
  // reports the cause.
  tag_init_psym(&counter, &g_sym_U64);
  EXPECT_EQ(made([&] (Str *d) { return hotp_value_str(&secret, &counter, d); }),
            "<null>");
  // rfind at position 0 tests the prefix only, leaving the rest of the message open.
  EXPECT_EQ(err().rfind("u64_init_cast: cannot cast Sym", 0), 0u);
}

} // namespace
