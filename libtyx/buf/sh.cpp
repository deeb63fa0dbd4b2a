// Shell words. Single quotes keep every byte but "'" literal, whatever
// the shell and its settings, so no byte of the source is ever
// dropped, reinterpreted or left outside the word.
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/buf/sh.h"
#include "libtyx/text/str.h"

namespace {

const char g_quote_escaped[] = "'\\''";

bool stands_unquoted (U8 c)
{
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
    (c >= '0' && c <= '9') || (c && strchr("%+,-./:=@_", c));
}

} // namespace

Str * sh_escape (const Str *src, Str *dest)
{
  if (! src->size)
    return str_init_1(dest, nullptr, "\"\"");
  const U8 *in = reinterpret_cast<const U8 *>(src->ptr);
  Uw quotes = 0;
  bool plain = true;
  for (U32 i = 0; i < src->size; i++) {
    if (! in[i]) {
      err_puts("sh_escape: the text holds a NUL byte");
      return nullptr;
    }
    quotes += in[i] == '\'';
    plain = plain && stands_unquoted(in[i]);
  }
  if (plain)
    return str_init_copy(dest, src);
  Str tmp;
  Uw extra = sizeof(g_quote_escaped) - 2;
  if (! str_init_alloc(&tmp, src->size + quotes * extra + 2))
    return nullptr;
  char *out = static_cast<char *>(tmp.free);
  *out++ = '\'';
  for (U32 i = 0; i < src->size; i++) {
    if (in[i] == '\'') {
      memcpy(out, g_quote_escaped, sizeof(g_quote_escaped) - 1);
      out += sizeof(g_quote_escaped) - 1;
    }
    else
      *out++ = static_cast<char>(in[i]);
  }
  *out = '\'';
  *dest = tmp;
  return dest;
}
