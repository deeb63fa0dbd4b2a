// Internal header (C++): how the connection rules compare header names
// and values, shared by the request and the response sides.
#pragma once

#include "libtyx/tyx.h"

// Equal texts as the daemon has always compared them: each starts the
// other, case-insensitively.
template <Uw N>
inline bool header_same_text (const Str *a, const char (&b)[N])
{
  // Neither starts a longer text: texts of two sizes are never the same.
  if (a->size != N - 1)
    return false;
  Str s;
  str_init(&s, nullptr, N - 1, b);
  bool ab = false, ba = false;
  return str_starts_with_case_insensitive(a, &s, &ab) && ab &&
    str_starts_with_case_insensitive(&s, a, &ba) && ba;
}
