// Base32 and Base64 (RFC 4648) over one codec: a group of
// bytes_per_group bytes is digits_per_group digits of `bits` bits,
// most significant first, each written as a character of the
// exported alphabet.
#include <cstdlib>
#include "libtyx/text/str_alphabet.h"
#include "libtyx//base/alloc.h"
#include "libtyx/crypto/codec.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/text/str.h"

namespace {

struct Codec {
  const Str *alphabet;
  unsigned bits;
  Uw digits_per_group;
  Uw bytes_per_group;
};

const Codec g_base32 = {&g_tyx_base32, 5, 8, 5};
const Codec g_base64 = {&g_tyx_base64, 6, 4, 3};

// The text of src's bytes, the last group padded with "=".
Str * encode (const Codec &codec, const Str *src, Str *dest)
{
  Uw n = src->size;
  if (! n)
    return str_init_empty(dest);
  Uw groups = (n + codec.bytes_per_group - 1) / codec.bytes_per_group;
  Str tmp;
  if (! str_init_alloc(&tmp, groups * codec.digits_per_group))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  const unsigned mask = (1u << codec.bits) - 1;
  for (Uw i = 0; i < n; i += codec.bytes_per_group) {
    Uw k = n - i < codec.bytes_per_group ? n - i : codec.bytes_per_group;
    U64 group = 0;
    for (Uw j = 0; j < codec.bytes_per_group; j++)
      group = group << 8 | (j < k ? in[i + j] : 0);
    // The digits that hold a bit of the k bytes; the rest are padding.
    Uw used = (8 * k + codec.bits - 1) / codec.bits;
    for (Uw d = 0; d < codec.digits_per_group; d++) {
      unsigned shift =
        codec.bits * static_cast<unsigned>(codec.digits_per_group - 1 - d);
      *out++ = d < used ? codec.alphabet->ptr[group >> shift & mask] : '=';
    }
  }
  *dest = tmp;
  return dest;
}

// The bytes of the text src. A byte outside the alphabet is skipped,
// keeps its place in its group and counts 0 there; a group of c digits
// gives c x bits / 8 bytes.
Str * decode (const Codec &codec, const Str *src, Str *dest)
{
  S16 value[256];
  for (S16 &v : value)
    v = -1;
  for (U32 i = 0; i < codec.alphabet->size; i++)
    value[static_cast<U8>(codec.alphabet->ptr[i])] = static_cast<S16>(i);
  // Each group gives at most its share of n x bits / 8 bytes.
  Uw room = static_cast<Uw>(src->size) * codec.bits / 8;
  if (! room)
    return str_init_empty(dest);
  U8 *block = static_cast<U8 *>(alloc(room + 1));
  if (! block)
    return nullptr;
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  Uw n = src->size;
  Uw written = 0;
  for (Uw i = 0; i < n; i += codec.digits_per_group) {
    U64 group = 0;
    Uw counted = 0;
    for (Uw d = 0; d < codec.digits_per_group; d++) {
      S16 v = i + d < n ? value[in[i + d]] : -1;
      if (v >= 0)
        counted++;
      group = group << codec.bits | static_cast<U64>(v >= 0 ? v : 0);
    }
    Uw bytes = counted * codec.bits / 8;
    for (Uw b = 0; b < bytes; b++)
      block[written++] =
        static_cast<U8>(group >> (8 * (codec.bytes_per_group - 1 - b)));
  }
  if (! written) {
    free(block);
    return str_init_empty(dest);
  }
  return str_init(dest, block, written, block);
}

} // namespace

Str * base32_encode (const Str *src, Str *dest)
{
  return encode(g_base32, src, dest);
}

Str * base32_decode (const Str *src, Str *dest)
{
  return decode(g_base32, src, dest);
}

Str * base64_encode (const Str *src, Str *dest)
{
  return encode(g_base64, src, dest);
}

Str * base64_decode (const Str *src, Str *dest)
{
  return decode(g_base64, src, dest);
}
