// Base32 and Base64 (RFC 4648) over one codec: a group of
// bytes_per_group bytes is digits_per_group digits of `bits` bits.
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/crypto/base32.h"
#include "libtyx/crypto/base64.h"
#include "libtyx/crypto/base_codec.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/text/str.h"

namespace {

// A group is the shortest run where whole bytes and whole digits meet: 5 bytes or 8 digits are 40
// bits, 3 bytes or 4 digits are 24. Both fit in the U64 that the codec gathers a group in.
struct Shape {
  unsigned bits;        // 5 or 6
  Uw digits_per_group;  // 8 or 4
  Uw bytes_per_group;   // 5 or 3
};

// Any bits other than 5 gets the Base64 shape, so callers must pass 5 or 6.
Shape shape (unsigned bits)
{
  return bits == 5 ? Shape{5, 8, 5} : Shape{6, 4, 3};
}

} // namespace

Str * base_codec_encode (const Str *alphabet, unsigned bits,
                         const Str *src, Str *dest)
{
  Shape s = shape(bits);
  Uw n = src->size;
  if (! n)
    return str_init_empty(dest);
  // Rounds up, because a partial last group still takes a full set of digits: 6 bytes of Base32
  // make (6 + 4) / 5 = 2 groups, 16 characters.
  Uw groups = (n + s.bytes_per_group - 1) / s.bytes_per_group;
  Str tmp;
  if (! str_init_alloc(&tmp, groups * s.digits_per_group))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  const unsigned mask = (1u << bits) - 1;
  for (Uw i = 0; i < n; i += s.bytes_per_group) {
    Uw k = n - i < s.bytes_per_group ? n - i : s.bytes_per_group;
    U64 group = 0;
    for (Uw j = 0; j < s.bytes_per_group; j++)
      group = group << 8 | (j < k ? in[i + j] : 0);
    // The digits that hold a bit of the k bytes; the rest are padding.
    Uw used = (8 * k + bits - 1) / bits;
    // One byte in Base32 gives used = (8 + 4) / 5 = 2, so two digits and six "=". Bytes past k
    // went in as zero bits, which fill the low end of the last used digit.
    for (Uw d = 0; d < s.digits_per_group; d++) {
      // The first digit takes the highest bits: the shift runs 35, 30, down to 0 for Base32 and
      // 18, 12, 6, 0 for Base64.
      unsigned shift = bits * static_cast<unsigned>(s.digits_per_group - 1 - d);
      *out++ = d < used ? alphabet->ptr[group >> shift & mask] : '=';
    }
  }
  *dest = tmp;
  return dest;
}

Str * base_codec_decode (const Str *alphabet, unsigned bits,
                         const Str *src, Str *dest)
{
  Shape s = shape(bits);
  // -1 marks a byte outside the alphabet and must differ from 0, which is a real digit. With 256
  // entries every U8 is a valid index.
  S16 value[256];
  for (S16 &v : value)
    v = -1;
  for (U32 i = 0; i < alphabet->size; i++)
    value[static_cast<U8>(alphabet->ptr[i])] = static_cast<S16>(i);
  // Each group gives at most its share of n x bits / 8 bytes.
  Uw room = static_cast<Uw>(src->size) * bits / 8;
  // Text too short for one byte ends here: a single Base32 character gives 1 x 5 / 8 = 0.
  if (! room)
    return str_init_empty(dest);
  U8 *block = static_cast<U8 *>(alloc(room + 1));
  if (! block)
    return nullptr;
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  Uw n = src->size;
  Uw written = 0;
  for (Uw i = 0; i < n; i += s.digits_per_group) {
    U64 group = 0;
    Uw counted = 0;
    for (Uw d = 0; d < s.digits_per_group; d++) {
      // Places past the end of the text act like skipped bytes, so text without its padding
      // decodes as if it were padded.
      S16 v = i + d < n ? value[in[i + d]] : -1;
      if (v >= 0)
        counted++;
      group = group << bits | static_cast<U64>(v >= 0 ? v : 0);
    }
    // Bits short of a whole byte are dropped: two Base32 digits carry 10 bits and give 1 byte, and
    // the 2 left over are the encoder's zero fill.
    Uw bytes = counted * bits / 8;
    for (Uw b = 0; b < bytes; b++)
      block[written++] =
        static_cast<U8>(group >> (8 * (s.bytes_per_group - 1 - b)));
  }
  // Text such as "====" has room for bytes but no digits. The block is freed because an empty
  // result owns nothing.
  if (! written) {
    free(block);
    return str_init_empty(dest);
  }
  return str_init(dest, block, written, block);
}

Str * base32_encode (const Str *src, Str *dest)
{
  return base_codec_encode(&g_tyx_base32, 5, src, dest);
}

Str * base32_decode (const Str *src, Str *dest)
{
  return base_codec_decode(&g_tyx_base32, 5, src, dest);
}

Str * base64_encode (const Str *src, Str *dest)
{
  return base_codec_encode(&g_tyx_base64, 6, src, dest);
}

Str * base64_decode (const Str *src, Str *dest)
{
  return base_codec_decode(&g_tyx_base64, 6, src, dest);
}
