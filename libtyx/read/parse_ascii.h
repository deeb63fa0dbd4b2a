/* tyx: the classes of ASCII characters the readers test, written out
 * as constant data: the answers of the character tests
 * (text/character.h) and of the written forms of symbols
 * (value/sym.h) for each ASCII byte, which test/read checks against
 * those tests. Constant, so that no start-up builds them. Internal C++
 * header, not exported. */
#ifndef TYX_PARSE_ASCII_H
#define TYX_PARSE_ASCII_H

#include "libtyx/base/types.h"

struct ParseAscii {
  bool ident_first_reserved[128];
  bool ident_reserved[128];
  bool sym_reserved[128];
  bool space[128];
  bool uppercase[128];
  bool alphanum[128];
};

namespace parse_ascii {

// The control characters and the space are white space to the Unicode
// table, as is DEL.
constexpr bool space (unsigned c)
{
  return c <= 0x20 || c == 0x7F;
}

constexpr bool uppercase (unsigned c)
{
  return c >= 'A' && c <= 'Z';
}

constexpr bool digit (unsigned c)
{
  return c >= '0' && c <= '9';
}

constexpr bool alphanum (unsigned c)
{
  return uppercase(c) || digit(c) || (c >= 'a' && c <= 'z');
}

constexpr bool among (unsigned c, const char *set)
{
  for (; *set; set++)
    if (static_cast<unsigned char>(*set) == c)
      return true;
  return false;
}

constexpr ParseAscii make ()
{
  ParseAscii t = {};
  for (unsigned c = 0; c < 128; c++) {
    t.space[c] = space(c);
    t.uppercase[c] = uppercase(c);
    t.alphanum[c] = alphanum(c);
    t.sym_reserved[c] = space(c) || among(c, "\"#'(),.:;[]{}");
    t.ident_reserved[c] = space(c) || among(c, "#(),.;[]{}");
    t.ident_first_reserved[c] = digit(c) || uppercase(c) || space(c) ||
      among(c, "\"'():[]{}");
  }
  return t;
}

} // namespace parse_ascii

inline constexpr ParseAscii g_parse_ascii = parse_ascii::make();

/* The bytes that the fast paths step over in a run, each class as one
 * table of every byte value (no byte from 0x80 up is in any): those
 * that go on an identifier, on a symbol (but "." and "[", which may
 * join a longer name), on a string literal as they are (but the quote,
 * the backslash and the newline), white space, letters and digits. */
struct ParseRuns {
  bool ident[256];
  bool sym[256];
  bool str[256];
  bool space[256];
  bool alphanum[256];
};

namespace parse_ascii {

constexpr ParseRuns make_runs ()
{
  ParseRuns t = {};
  for (unsigned c = 0; c < 128; c++) {
    t.ident[c] = ! g_parse_ascii.ident_reserved[c];
    t.sym[c] = ! g_parse_ascii.sym_reserved[c] && c != '.' && c != '[';
    t.str[c] = c != '"' && c != '\\' && c != '\n';
    t.space[c] = g_parse_ascii.space[c];
    t.alphanum[c] = g_parse_ascii.alphanum[c];
  }
  return t;
}

} // namespace parse_ascii

inline constexpr ParseRuns g_parse_runs = parse_ascii::make_runs();

#endif
