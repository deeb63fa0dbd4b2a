/*
 * Tests SHA-512 password hashes made through libcrypt. hash makes a salted text, check verifies a
 * password against a stored text, and sha512 hashes under a given setting, with "<null>" for
 * failure. Reading err() also consumes it, so an expectation covers only the reports since the
 * last read.
 */
#include <cstring>
#include "capture.h"
#include "crypto/crypto_test.h"

namespace {

class PasswordTest : public Captured {};

std::string hash (const std::string &password)
{
  Str p = str_of(password);
  return made([&] (Str *d) { return crypt_hash_password(&p, d); });
}

bool check (const std::string &password, const std::string &stored)
{
  Str p = str_of(password);
  Str h = str_of(stored);
  // Starts true so that a mismatch shows only if the callee writes false. The returned pointer
  // must be &ok even for an unusable stored hash: that is a failed match, not a failed call.
  Bool ok = true;
  EXPECT_EQ(crypt_check_password(&p, &h, &ok), &ok);
  return ok;
}

std::string sha512 (const std::string &key, const std::string &setting)
{
  Str k = str_of(key);
  Str s = str_of(setting);
  return made([&] (Str *d) { return crypt_sha512(&k, &s, d); });
}

TEST_F(PasswordTest, NewHashesHaveTheFormatAndAFreshSalt)
{
  std::string a = hash("correct horse");
  std::string b = hash("correct horse");
  for (const std::string &h : {a, b}) {
    // 17 characters of prefix, 16 of salt, one '$' and 86 of hash make 120.
    ASSERT_EQ(h.size(), 120u) << h;
    EXPECT_EQ(h.substr(0, 17), "$6$rounds=123456$");
    EXPECT_EQ(h.substr(17, 16).find_first_not_of(g_tyx_base64url.ptr),
              std::string::npos) << h;
    EXPECT_EQ(h[33], '$');
  }
  EXPECT_NE(a, b);
  EXPECT_TRUE(check("correct horse", a));
  EXPECT_TRUE(check("correct horse", b));
  EXPECT_FALSE(check("correct horsE", a));
  EXPECT_FALSE(check("", a));
  EXPECT_EQ(err(), "");
}

TEST_F(PasswordTest, KnownAnswer)
{
  EXPECT_EQ(sha512("a short string", "$6$rounds=123456$asaltof16chars.."),
            "$6$rounds=123456$asaltof16chars..$BtCwjqMJGx5hrJhZywWvt0RLE8uZ4o"
            "PwcelCjmw2kSYu.Ec6ycULevoBK25fs2xXgMNrCzIMVcgEJAstJeonj1");
  // This hash has no rounds field, so the format's default of 5000 applies.
  EXPECT_TRUE(check("Hello world!",
                    "$6$saltstring$svn8UoSVapNtMuq1ukKS4tPQd8iKwSMHWjl/O817G3"
                    "uBnIFNjnQJuesI68u4OTLiBFdcbYEdFCoEOfaS35inz1"));
  EXPECT_EQ(err(), "");
}

// A NUL byte would end the C string that libcrypt reads: "abc\0x"
// must not verify as "abc".
TEST_F(PasswordTest, NulBytesAreRefused)
{
  std::string stored = hash("abc");
  // The length 5 is needed: without it the std::string would stop at the NUL and hold just "abc",
  // which matches.
  EXPECT_FALSE(check(std::string("abc\0x", 5), stored));
  EXPECT_EQ(err(), "crypt_sha512: key holds a NUL byte\n"
                   "crypt_check_password: crypt_sha512\n");
  EXPECT_EQ(sha512("abc", std::string("$6$ab\0cd", 8)), "<null>");
  EXPECT_EQ(err(), "crypt_sha512: setting holds a NUL byte\n");
}

TEST_F(PasswordTest, SettingsOtherThanSha512AreRefused)
{
  // The $6$ prefix alone is not enough: rounds=1 is refused as well.
  const char *settings[] = {"", "xx", "$5$abc", "$1$abc",
                            "$6$rounds=1$abc", "not a hash"};
  for (const char *s : settings) {
    EXPECT_EQ(sha512("pw", s), "<null>") << s;
    EXPECT_EQ(err(), "crypt_sha512: sha512_crypt p\n") << s;
    EXPECT_FALSE(check("pw", s)) << s;
    EXPECT_EQ(err(), "crypt_sha512: sha512_crypt p\n"
                     "crypt_check_password: crypt_sha512\n") << s;
  }
}

} // namespace
