// Internal header (C++): how the connection rules compare header names
// and values, shared by the request and the response sides.
#pragma once

#include "libtyx/tyx.h"

// Equal texts as the daemon has always compared them: each starts the
// other, case-insensitively.
inline bool header_same_text (const Str *a, const char *b)
{
  Str s;
  str_init_1(&s, nullptr, b);
  bool ab = false, ba = false;
  return str_starts_with_case_insensitive(a, &s, &ab) && ab &&
    str_starts_with_case_insensitive(&s, a, &ba) && ba;
}
