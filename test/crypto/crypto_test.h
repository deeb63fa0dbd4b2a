// Helpers of the digest and codec tests: Str records over std::string
// bytes and back.
#pragma once

#include <string>
#include <libtyx/tyx.h>

// The Str borrows the bytes, so a temporary string is refused.
inline Str str_of (const std::string &s)
{
  Str str;
  str_init(&str, nullptr, s.size(), s.data());
  return str;
}
Str str_of (const std::string &&s) = delete;

inline Str str_of (const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return str;
}

inline std::string text_of (const Str &s)
{
  return std::string(s.ptr ? s.ptr : "", s.size);
}

// The text a Str-building operation made, released; "<null>" when it
// failed.
template <typename F>
std::string made (F f)
{
  Str dest;
  if (! f(&dest))
    return "<null>";
  std::string text = text_of(dest);
  str_clean(&dest);
  return text;
}
