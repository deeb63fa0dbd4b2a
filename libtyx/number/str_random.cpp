// Random Strs of Base32 and base64url characters. Every character is
// made of random bits only (5 or 6 of them), so each is uniform over
// its alphabet.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/str_random.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_alphabet.h"
#include "libtyx/value/sym.h"

namespace {

// The length as a count; a value that is no integer or is negative is
// refused with the caller's name.
bool length_of (const char *function, const Tag *length, Uw *dest)
{
  Sw n = 0;
  const Sym *type = &g_sym_Sw;
  if (! sw_init_cast(&n, &type, length) || n < 0) {
    err_write_1(function);
    err_write_1(": cannot cast to Uw: ");
    err_inspect_tag(length);
    err_write_1("\n");
    return false;
  }
  *dest = static_cast<Uw>(n);
  return true;
}

// The bits of bytes from the most significant on, `width` at a time.
struct Bits {
  const U8 *bytes;
  Uw pos = 0;
  unsigned take (unsigned width)
  {
    unsigned v = 0;
    for (unsigned i = 0; i < width; i++, pos++)
      v = (v << 1) | ((bytes[pos / 8] >> (7 - pos % 8)) & 1);
    return v;
  }
};

// n characters of alphabet, `width` random bits each, in a block of
// n + 1 bytes.
Str * random_text (Str *str, Uw n, Uw random_bytes, const char *alphabet,
                   unsigned width)
{
  char *block = static_cast<char *>(alloc(n + 1));
  if (! block)
    return nullptr;
  U8 *bytes = static_cast<U8 *>(alloc(random_bytes));
  if (! bytes) {
    free(block);
    return nullptr;
  }
  arc4random_buf(bytes, random_bytes);
  Bits bits = {bytes};
  for (Uw i = 0; i < n; i++)
    block[i] = alphabet[bits.take(width)];
  free(bytes);
  return str_init(str, block, n, block);
}

} // namespace

Str * str_init_random_base32 (Str *str, const Tag *length)
{
  Uw n;
  if (! length_of("str_init_random_base32", length, &n))
    return nullptr;
  if (! n)
    return str_init_alloc(str, 0);
  return random_text(str, n, (5 * n + 35) / 8, g_tyx_base32.ptr, 5);
}

Str * str_init_random_base64 (Str *str, const Tag *length)
{
  Uw n;
  if (! length_of("str_init_random_base64", length, &n))
    return nullptr;
  return random_text(str, n, (3 * n + 3) / 4, g_tyx_base64url.ptr, 6);
}
