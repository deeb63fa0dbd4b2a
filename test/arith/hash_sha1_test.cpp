// The SHA-1 update behind value hashing against libmd's, on the SHA
// instructions (where the CPU has them) and on the portable path. The
// library's copy is not exported: the same source is compiled in here.
#include <gtest/gtest.h>
#include <cstring>
#include "libtyx/arith/hash_sha1.cpp"
#include "libtyx/arith/hash.h"

namespace {

struct NativeSwitch {
  bool saved = hash_sha1_native();
  explicit NativeSwitch (bool native) { hash_sha1_set_native(native); }
  ~NativeSwitch () { hash_sha1_set_native(saved); }
};

// Feeds bytes to both contexts in pieces of the given sizes (cycled),
// then compares the whole contexts and the digests.
void expect_same (const U8 *bytes, Uw size, const Uw *pieces, Uw count)
{
  SHA1_CTX mine, theirs;
  memset(&mine, 0, sizeof(mine));
  memset(&theirs, 0, sizeof(theirs));
  SHA1Init(&mine);
  SHA1Init(&theirs);
  Uw done = 0;
  for (Uw i = 0; done < size; i++) {
    Uw n = pieces[i % count];
    if (n > size - done)
      n = size - done;
    hash_sha1_update(&mine, bytes + done, n);
    SHA1Update(&theirs, bytes + done, n);
    done += n;
  }
  ASSERT_EQ(memcmp(&mine, &theirs, sizeof(SHA1_CTX)), 0) << size;
  U8 d1[SHA1_DIGEST_LENGTH], d2[SHA1_DIGEST_LENGTH];
  SHA1Final(d1, &mine);
  SHA1Final(d2, &theirs);
  EXPECT_EQ(memcmp(d1, d2, sizeof(d1)), 0) << size;
}

void check_all ()
{
  U8 bytes[1000];
  for (Uw i = 0; i < sizeof(bytes); i++)
    bytes[i] = static_cast<U8>(i * 131 + 7);
  // Single bytes, pieces that straddle block ends, whole and several
  // blocks in one piece, and odd mixes.
  const Uw pieces[][4] = {
    {1}, {3}, {7, 1, 4}, {63}, {64}, {65}, {13, 64, 2, 130}, {1000},
    {60, 8}, {129, 1, 255}
  };
  const Uw counts[] = {1, 1, 3, 1, 1, 1, 4, 1, 2, 3};
  const Uw sizes[] = {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 129, 511,
                      1000};
  for (Uw p = 0; p < sizeof(counts) / sizeof(*counts); p++)
    for (Uw size : sizes)
      expect_same(bytes, size, pieces[p], counts[p]);
}

TEST(HashSha1, PortablePathMatchesLibmd)
{
  NativeSwitch s(false);
  ASSERT_FALSE(hash_sha1_native());
  check_all();
}

TEST(HashSha1, NativePathMatchesLibmd)
{
  NativeSwitch s(true);
  if (! hash_sha1_native())
    GTEST_SKIP() << "no SHA instructions on this CPU";
  check_all();
}

// The library's own digest, padding included, for every length around
// the one- and two-block ends.
TEST(HashSha1, HashToU64MatchesLibmdForEveryLength)
{
  U8 bytes[200];
  for (Uw i = 0; i < sizeof(bytes); i++)
    bytes[i] = static_cast<U8>(i * 37 + 1);
  for (Uw size = 0; size <= sizeof(bytes); size++) {
    Hash h;
    hash_init(&h);
    hash_update(&h, bytes, size);
    U64 mine = hash_to_u64(&h);
    SHA1_CTX ctx;
    SHA1Init(&ctx);
    SHA1Update(&ctx, bytes, size);
    U8 d[SHA1_DIGEST_LENGTH];
    SHA1Final(d, &ctx);
    U64 theirs = 0;
    for (int i = 0; i < 8; i++)
      theirs |= static_cast<U64>(d[i]) << (8 * i);
    EXPECT_EQ(mine, theirs) << size;
  }
}

} // namespace
