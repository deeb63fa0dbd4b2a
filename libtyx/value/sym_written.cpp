// How a symbol can be written: bare after ":", as an identifier, as a
// module name, or quoted. Only the text is looked at.
#include <cstring>
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"

namespace {

// A set of ASCII characters, made from its text at compile time.
class AsciiSet {
public:
  constexpr explicit AsciiSet (const char *text)
  {
    for (; *text; text++)
      bits_[*text >> 6] |= 1ull << (*text & 63);
  }
  bool has (Character c) const
  {
    return c < 0x80 && (bits_[c >> 6] >> (c & 63) & 1);
  }
private:
  U64 bits_[2] = {};
};

constexpr AsciiSet g_sym_reserved("\"#'(),.:;[]{}");
constexpr AsciiSet g_ident_reserved("#(),.;[]{}");
constexpr AsciiSet g_ident_first_reserved("\"'():[]{}");
// Words the reader takes for another construct wherever an identifier
// may stand.
constexpr const char *g_ident_keywords[] = {
  "cfn", "cow", "do", "else", "end", "false", "fn", "if", "macro",
  "quote", "then", "true", "unquote", "void",
};
// Words read whole up to any character that ends a symbol, where an
// identifier goes on past a quote or ":": do' reads as "do" and "'".
constexpr const char *g_word_keywords[] = {"do", "else", "end", "if", "then"};

// Upper-case head after the start and after each "." and a "[" in the
// body: the form of an array type name such as Uw[] or HTTP.Request[].
bool is_array_type (const Sym *sym)
{
  Str cursor = *sym;
  Character c;
  bool head = true;
  for (;;) {
    if (str_read_character_utf8(&cursor, &c) <= 0)
      return false;
    if (head) {
      if (! character_is_uppercase(c))
        return false;
      head = false;
    }
    else if (c == '.')
      head = true;
    else if (c == '[')
      return true;
  }
}

} // namespace

bool sym_character_is_reserved (Character c)
{
  return character_is_space(c) || g_sym_reserved.has(c);
}

bool ident_character_is_reserved (Character c)
{
  return character_is_space(c) || g_ident_reserved.has(c);
}

bool ident_first_character_is_reserved (Character c)
{
  return character_is_digit(c) || character_is_uppercase(c) ||
    character_is_space(c) || g_ident_first_reserved.has(c);
}

bool sym_has_reserved_characters (const Sym *sym)
{
  bool array_type = is_array_type(sym);
  Str cursor = *sym;
  Character c;
  Character next;
  // A name that begins with "." is quoted: the reader takes ":." for
  // no symbol.
  if (cursor.size && cursor.ptr[0] == '.')
    return true;
  for (;;) {
    // A byte that starts no character (0 before the end) is written
    // only by a quoted name's byte escape.
    Sw r = str_read_character_utf8(&cursor, &c);
    if (! r)
      return cursor.size != 0;
    if (r < 0)
      return true;
    if (array_type && c == '[') {
      // The reader ends an array type name at its brackets "[]": a
      // "[" before anything else, or before the end, is quoted.
      if (str_read_character_utf8(&cursor, &c) <= 0 || c != ']')
        return true;
      return cursor.size != 0;
    }
    if (c == '.') {
      if (str_peek_character_utf8(&cursor, &next) <= 0 ||
          ! character_is_uppercase(next))
        return true;
    }
    else if (sym_character_is_reserved(c))
      return true;
  }
}

bool sym_has_ident_reserved_characters (const Sym *sym)
{
  Str cursor = *sym;
  Character c;
  Sw r = str_read_character_utf8(&cursor, &c);
  if (r <= 0)
    return r < 0 || cursor.size;
  if (ident_first_character_is_reserved(c))
    return true;
  while ((r = str_read_character_utf8(&cursor, &c)) > 0)
    if (ident_character_is_reserved(c))
      return true;
  return r < 0 || cursor.size;
}

bool sym_ident_reads_otherwise (const Sym *sym)
{
  if (! sym->size)
    return false;
  for (const char *word : g_ident_keywords)
    if (sym->size == strlen(word) && ! memcmp(sym->ptr, word, sym->size))
      return true;
  for (const char *word : g_word_keywords) {
    Uw n = strlen(word);
    if (sym->size > n && ! memcmp(sym->ptr, word, n) &&
        sym_character_is_reserved(sym->ptr[n]))
      return true;
  }
  // Past a letter or "_" the reader may take the name for another
  // construct: an operator, a negation, a map, a variable.
  Str cursor = *sym;
  Character c;
  return str_read_character_utf8(&cursor, &c) <= 0 ||
    ! (c == '_' || character_is_alphabetic(c));
}

bool sym_is_module (const Sym *sym)
{
  Str cursor = *sym;
  Character c;
  bool head = true;
  for (;;) {
    Sw r = str_read_character_utf8(&cursor, &c);
    if (head) {
      if (r <= 0 || ! character_is_uppercase(c))
        return false;
      head = false;
    }
    else if (r <= 0)
      return true;
    else if (c == '[')
      return false;
    else if (c == '.')
      head = true;
  }
}
