// SHA-1, HMAC-SHA1 and SHA-256 text over libmd. The HMAC pads hold
// the key, so they are wiped before the function returns.
#include <cstring>
#include <sha1.h>
#include <sha2.h>
#include "libtyx/crypto/sha.h"
#include "libtyx/text/str.h"

namespace {

const Uw g_block = SHA1_BLOCK_LENGTH;

const U8 * bytes (const Str *str)
{
  return reinterpret_cast<const U8 *>(str->ptr);
}

} // namespace

void sha1 (U8 *dest, const void *data, Uw size)
{
  SHA1_CTX ctx;
  SHA1Init(&ctx);
  SHA1Update(&ctx, static_cast<const U8 *>(data), size);
  SHA1Final(dest, &ctx);
}

// The result is the hash of the outer pad and an inner digest, which is itself the hash of the
// inner pad and the message. Each pad is one block of a constant XORed with the key.
void sha1_hmac (const Str *key, const Str *message, U8 *dest)
{
  U8 hashed_key[SHA1_DIGEST_LENGTH];
  const U8 *k = bytes(key);
  Uw k_size = key->size;
  // A key longer than a 64-byte block is replaced by its 20-byte digest, which also keeps the XOR
  // loop inside the pads. A key of exactly 64 bytes is used as it stands.
  if (k_size > g_block) {
    sha1(hashed_key, k, k_size);
    k = hashed_key;
    k_size = sizeof(hashed_key);
  }
  U8 inner_pad[g_block];
  U8 outer_pad[g_block];
  memset(inner_pad, 0x36, g_block);
  memset(outer_pad, 0x5C, g_block);
  // Pad bytes past the key keep their constant, as if the key were extended with zeros; an empty
  // key leaves both pads unchanged.
  for (Uw i = 0; i < k_size; i++) {
    inner_pad[i] ^= k[i];
    outer_pad[i] ^= k[i];
  }
  U8 inner[SHA1_DIGEST_LENGTH];
  SHA1_CTX ctx;
  SHA1Init(&ctx);
  SHA1Update(&ctx, inner_pad, g_block);
  SHA1Update(&ctx, bytes(message), message->size);
  SHA1Final(inner, &ctx);
  SHA1Init(&ctx);
  SHA1Update(&ctx, outer_pad, g_block);
  SHA1Update(&ctx, inner, sizeof(inner));
  SHA1Final(dest, &ctx);
  // A plain memset of locals about to go out of scope may be optimised away; explicit_bzero is
  // not. The context is wiped too, as it has absorbed the outer pad.
  explicit_bzero(hashed_key, sizeof(hashed_key));
  explicit_bzero(inner_pad, sizeof(inner_pad));
  explicit_bzero(outer_pad, sizeof(outer_pad));
  explicit_bzero(&ctx, sizeof(ctx));
}

Str * sha1_hmac_str (const Str *key, const Str *message, Str *dest)
{
  Str tmp;
  if (! str_init_alloc(&tmp, SHA1_DIGEST_LENGTH))
    return nullptr;
  sha1_hmac(key, message, static_cast<U8 *>(tmp.free));
  *dest = tmp;
  return dest;
}

Str * sha256_str_to_hex (const Str *src, Str *dest)
{
  Str tmp;
  if (! str_init_alloc(&tmp, SHA256_DIGEST_LENGTH * 2))
    return nullptr;
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, bytes(src), src->size);
  // SHA256End writes the 64 digits and a zero byte, so the block must have one byte beyond the
  // size asked for.
  SHA256End(&ctx, static_cast<char *>(tmp.free));
  *dest = tmp;
  return dest;
}
