/* tyx: the run of ASCII other than a newline that the writers copy as
 * one block, each byte one character and one column; C++, not
 * exported. */
#ifndef TYX_ASCII_RUN_H
#define TYX_ASCII_RUN_H

#include <cstring>
#include "libtyx/base/types.h"

/* The number of bytes from p, at most n, before the first one that is
 * not ASCII or is a newline. Eight bytes at a time while they all
 * qualify. */
inline Uw ascii_run (const char *p, Uw n)
{
  constexpr U64 ones = 0x0101010101010101ull;
  constexpr U64 highs = 0x8080808080808080ull;
  constexpr U64 newlines = 0x0A0A0A0A0A0A0A0Aull;
  Uw i = 0;
  for (; i + 8 <= n; i += 8) {
    U64 w;
    memcpy(&w, p + i, 8);
    U64 nl = w ^ newlines;
    if ((w | ((nl - ones) & ~nl)) & highs)
      break;
  }
  while (i < n && static_cast<U8>(p[i]) < 0x80 && p[i] != '\n')
    i++;
  return i;
}

/* n spaces at d, as memset would write them, without a call for the
 * few columns an indent usually has: two overlapping stores cover any
 * size in a range, four words one up to 32, a few more one up to 64.
 * Always inlined: the printer writes every indent through it. */
__attribute__((always_inline)) inline void fill_spaces (U8 *d, Uw n)
{
  constexpr U64 spaces8 = 0x2020202020202020ull;
  constexpr U32 spaces4 = 0x20202020u;
  if (n >= 8 && n <= 16) {
    memcpy(d, &spaces8, 8);
    memcpy(d + n - 8, &spaces8, 8);
  }
  else if (n >= 4 && n < 8) {
    memcpy(d, &spaces4, 4);
    memcpy(d + n - 4, &spaces4, 4);
  }
  else if (n && n < 4) {
    d[0] = ' ';
    d[n / 2] = ' ';
    d[n - 1] = ' ';
  }
  else if (n > 16 && n <= 32) {
    memcpy(d, &spaces8, 8);
    memcpy(d + 8, &spaces8, 8);
    memcpy(d + n - 16, &spaces8, 8);
    memcpy(d + n - 8, &spaces8, 8);
  }
  else if (n > 32 && n <= 64) {
    for (Uw i = 0; i + 8 < n; i += 8)
      memcpy(d + i, &spaces8, 8);
    memcpy(d + n - 8, &spaces8, 8);
  }
  else if (n)
    memset(d, ' ', n);
}

#endif
