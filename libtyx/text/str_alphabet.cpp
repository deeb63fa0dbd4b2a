// Digit sets and the RFC 4648 alphabets.
#include "libtyx/text/str_alphabet.h"

// Defines the digit strings as constant Str records. The size is sizeof(text) - 1, which leaves
// out the literal's zero byte: "01" has a sizeof of 3 and so a size of 2.
#define TYX_BASE(name, text)                                            \
  const Str name = {nullptr, sizeof(text) - 1, text};
TYX_BASE(g_tyx_base_binary, "01")
TYX_BASE(g_tyx_base_octal, "01234567")
TYX_BASE(g_tyx_base_decimal, "0123456789")
TYX_BASE(g_tyx_base_hexadecimal, "0123456789abcdef")
TYX_BASE(g_tyx_base32, "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567")
TYX_BASE(g_tyx_base64,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
TYX_BASE(g_tyx_base64url,
         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_")
#undef TYX_BASE
const Str g_tyx_bases_hexadecimal[2] = {
  {nullptr, 16, "0123456789abcdef"},
  {nullptr, 16, "0123456789ABCDEF"}
};
