// Literals made of text: strings with escapes and three quoting forms,
// characters, symbols, booleans and void.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/read/str_parse_eval.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

namespace {

constexpr Uw str_decode_max = 16777216;
constexpr Uw name_max = 1024;
// The literals decoded on the stack, in a block of this size.
constexpr Uw str_small_max = 4096;

// Whether the next character, when there is one, may go on a word:
// keywords stand only as whole words.
bool word_continues (Buf *buf)
{
  Character c;
  return buf_peek_character_utf8(buf, &c) > 0 &&
    ! ident_character_is_reserved(c);
}

// The symbol of the ASCII bytes [start, end) of the block, the reader
// stepping on to `next` (past a closing byte, or at end); the bytes
// read, or -1.
Sw intern_span (Buf *buf, Uw start, Uw end, Uw next, const Sym **dest)
{
  Str text;
  str_init(&text, nullptr, static_cast<U32>(end - start),
           reinterpret_cast<const char *>(buf->ptr + start));
  const Sym *sym = str_to_sym(&text);
  if (! sym)
    return -1;
  Sw total = static_cast<Sw>(next - buf->rpos);
  parse_skip_ascii_line(buf, next);
  *dest = sym;
  return total;
}

} // namespace

Sw parse_move_character (Buf *buf, Buf *name)
{
  Character c;
  Sw r = buf_read_character_utf8(buf, &c);
  if (r <= 0)
    return r < 0 ? r : -1;
  if (buf_write_character_utf8(name, c) <= 0)
    return -1;
  return r;
}

Sw parse_quoted_sym (Buf *buf, ParseSave &save, const Sym **dest,
                     bool intern)
{
  buf_ignore(buf, 1);
  Str str;
  Sw r = buf_parse_str(buf, &str);
  if (r <= 0)
    return save.fail(r);
  const Sym *sym = intern ? str_to_sym(&str) : sym_find(&str);
  str_clean(&str);
  if (! sym && intern)
    return save.fail(-1);
  *dest = sym;
  return 1 + r;
}

Sw buf_parse_str_character_unicode (Buf *buf, Character *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "+");
  if (r <= 0)
    return r;
  // Digits run on while they come; a value above the last code point
  // is refused rather than wrapped.
  U8 d;
  U64 v = 0;
  Sw digits = 0;
  bool above = false;
  while ((r = buf_parse_digit_hex(buf, &d)) > 0) {
    digits++;
    if (! above) {
      v = v * 16 + d;
      above = v > 0x10FFFF;
    }
  }
  if (! digits)
    return save.fail(r);
  if (above) {
    // The report that writing such a code point into the text gives.
    err_puts("buf_write_character_utf8: character_utf8_size");
    return save.fail(-1);
  }
  *dest = static_cast<Character>(v);
  return 1 + digits;
}

Sw buf_parse_str_character (Buf *buf, Character *dest)
{
  Sw r = buf_peek_1(buf, "\\x");
  if (r)
    return r < 0 ? r : 0;
  ParseSave save(buf);
  Character c;
  if ((r = parse_read_text(buf, "\\")) < 0)
    return r;
  if (! r) {
    if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
      return r;
    if (c == '"')
      return 0;
    if ((r = buf_read_character_utf8(buf, &c)) > 0)
      *dest = c;
    return r;
  }
  if ((r = buf_read_character_utf8(buf, &c)) <= 0)
    return save.fail(r);
  Sw tail = 0;
  Character v = c;
  switch (c) {
  case '0': v = 0;    break;
  case 't': v = '\t'; break;
  case 'n': v = '\n'; break;
  case 'v': v = '\v'; break;
  case 'r': v = '\r'; break;
  case 's': v = ' ';  break;
  case 'u': case 'U':
    tail = buf_parse_str_character_unicode(buf, &v);
    if (tail < 0)
      return save.fail(tail);
    if (! tail)
      v = c;
    break;
  default:
    break;
  }
  *dest = v;
  return 1 + r + tail;
}

Sw buf_parse_str_u8 (Buf *buf, U8 *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "\\");
  if (r < 0)
    return r;
  if (! r) {
    // The end of the input is no byte: an unterminated literal is no
    // string.
    Sw avail = buf_refill(buf, 1);
    if (avail <= 0)
      return avail;
    return buf_read_u8(buf, dest);
  }
  U8 a, b, c;
  if ((r = parse_read_text(buf, "x")) < 0)
    return save.fail(r);
  if (r) {
    if ((r = buf_parse_digit_hex(buf, &a)) <= 0 ||
        (r = buf_parse_digit_hex(buf, &b)) <= 0)
      return save.fail(r);
    *dest = static_cast<U8>(16 * a + b);
    return 4;
  }
  if ((r = buf_parse_digit_oct(buf, &a)) <= 0 ||
      (r = buf_parse_digit_oct(buf, &b)) <= 0 ||
      (r = buf_parse_digit_oct(buf, &c)) <= 0)
    return save.fail(r);
  *dest = static_cast<U8>(64 * a + 8 * b + c);
  return 4;
}

namespace {

// Reads a string literal, decoding it into `text`; sets `full` when
// the literal failed because `text` ran out of room.
Sw parse_str_into (Buf *buf, Buf *text, Str *dest, bool *full,
                   bool view = false)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "\"");
  if (r <= 0)
    return r;
  Sw total = r;
  const char *end = "\"";
  const char *end_2 = nullptr;
  if ((r = parse_read_text(buf, "\"\"\n")) > 0) {
    end = "\"\"\"";
    end_2 = "\n\"\"\"";
  }
  else if (! r && (r = parse_read_text(buf, "\"\"")) > 0)
    end = "\"\"\"";
  if (r < 0)
    return save.fail(r);
  total += r;
  for (;;) {
    // Fast path: ASCII bytes that neither end the literal nor start an
    // escape or the newline of an end go over as they are.
    {
      Uw i = buf->rpos;
      Uw w = text->wpos;
      while (i < buf->wpos && w < text->size && g_parse_runs.str[buf->ptr[i]])
        text->ptr[w++] = buf->ptr[i++];
      total += static_cast<Sw>(i - buf->rpos);
      text->wpos = w;
      parse_skip_ascii_line(buf, i);
    }
    r = parse_read_text(buf, end);
    if (! r && end_2)
      r = parse_read_text(buf, end_2);
    if (r < 0)
      break;
    if (r > 0) {
      total += r;
      Str tmp;
      // A view of the decoded text, for a caller that is done with it
      // before the block goes.
      if (view) {
        str_init(&tmp, nullptr, text->wpos - text->rpos,
                 text->ptr + text->rpos);
        *dest = tmp;
        return total;
      }
      if (buf_read_to_str(text, &tmp) < 0) {
        r = -1;
        break;
      }
      *dest = tmp;
      return total;
    }
    Character c;
    U8 byte;
    Sw w;
    // A refused escape (a code point out of range) fails the literal.
    if ((r = buf_parse_str_character(buf, &c)) > 0)
      w = buf_write_character_utf8(text, c);
    else if (r < 0 && buf->rpos < buf->wpos)
      break;
    else if ((r = buf_parse_str_u8(buf, &byte)) > 0)
      w = buf_write_u8(text, byte);
    else
      break;
    if (w < 0) {
      // A character takes at most 4 bytes.
      *full = text->size - text->wpos < 4;
      r = w;
      break;
    }
    total += r;
  }
  return save.fail(r);
}

} // namespace

// Most literals are short: they are decoded on the stack, and only one
// that outgrows it is read again into the full-size block.
Sw buf_parse_str (Buf *buf, Str *dest)
{
  // Fast path: a byte other than a quote starts no literal.
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != '"')
    return 0;
  U8 small[str_small_max];
  Buf text;
  buf_init(&text, false, sizeof(small), small);
  Sw column = buf->pretty.column;
  bool full = false;
  Sw r = parse_str_into(buf, &text, dest, &full);
  buf_clean(&text);
  if (! full)
    return r;
  buf->pretty.column = column;
  if (! buf_init_alloc(&text, str_decode_max))
    return -1;
  full = false;
  r = parse_str_into(buf, &text, dest, &full);
  buf_clean(&text);
  return r;
}

Sw parse_str_sym (Buf *buf, const Sym **dest)
{
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != '"')
    return 0;
  // Fast path: a one-quote literal of ASCII bytes with no escape and no
  // newline, closed in the block: its text is the block's own bytes.
  if (buf->rpos + 1 < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos + 1] != '"') {
    const U8 *p = buf->ptr;
    Uw start = buf->rpos + 1;
    Uw end = start;
    while (end < buf->wpos && g_parse_runs.str[p[end]])
      end++;
    if (end < buf->wpos && p[end] == '"' && end - start <= str_small_max) {
      return intern_span(buf, start, end, end + 1, dest);
    }
  }
  U8 small[str_small_max];
  Buf text;
  buf_init(&text, false, sizeof(small), small);
  Sw column = buf->pretty.column;
  bool full = false;
  Str view;
  Sw r = parse_str_into(buf, &text, &view, &full, true);
  if (r > 0) {
    const Sym *sym = str_to_sym(&view);
    buf_clean(&text);
    if (! sym)
      return -1;
    *dest = sym;
    return r;
  }
  buf_clean(&text);
  if (! full)
    return r;
  // Longer than the stack's block: the general route.
  buf->pretty.column = column;
  Str str;
  if ((r = buf_parse_str(buf, &str)) <= 0)
    return r;
  const Sym *sym = str_to_sym(&str);
  str_clean(&str);
  if (! sym)
    return -1;
  *dest = sym;
  return r;
}

// A literal with interpolations ("#{" form "}") reads as the call that
// joins its pieces; a malformed one is a parse error (-2).
Sw buf_parse_str_eval (Buf *buf, Tag *dest)
{
  ParseSave save(buf);
  Str str;
  Sw r = buf_parse_str(buf, &str);
  if (r <= 0)
    return r;
  // Fast path: without "#{" the decoded text is the value as it is.
  if (str.size < 2 || ! memmem(str.ptr, str.size, "#{", 2)) {
    dest->type = TAG_STR;
    dest->data.str = str;
    return r;
  }
  Tag tmp = {};
  bool ok = str_parse_eval(&str, &tmp);
  str_clean(&str);
  if (! ok)
    return save.fail(-2);
  *dest = tmp;
  return r;
}

Sw buf_parse_tag_str (Buf *buf, Tag *dest)
{
  return buf_parse_str_eval(buf, dest);
}

namespace {

// A character that is not printable, as the printer writes it: the
// byte escapes of its UTF-8 encoding, as in a string literal.
Sw parse_character_bytes (Buf *buf, Character *dest)
{
  ParseSave save(buf);
  char bytes[4];
  Uw n = 0;
  Uw want = 1;
  Sw total = 0;
  while (n < want) {
    U8 byte;
    Sw r = buf_peek_1(buf, "\\x");
    if (r > 0)
      r = buf_parse_str_u8(buf, &byte);
    if (r <= 0)
      return save.fail(r);
    total += r;
    if (! n)
      want = byte < 0x80 ? 1 : byte >> 5 == 6 ? 2 : byte >> 4 == 14 ? 3
        : byte >> 3 == 30 ? 4 : 0;
    bytes[n++] = static_cast<char>(byte);
  }
  Str text;
  str_init(&text, nullptr, n, bytes);
  Character c;
  if (str_peek_character_utf8(&text, &c) != static_cast<Sw>(n))
    return save.fail(0);
  *dest = c;
  return total;
}

} // namespace

Sw buf_parse_character (Buf *buf, Character *dest)
{
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "'");
  if (r <= 0)
    return r;
  Sw total = r;
  Character c;
  if (! (r = buf_parse_str_character(buf, &c)))
    r = parse_character_bytes(buf, &c);
  if (r <= 0)
    return save.fail(r);
  total += r;
  if ((r = parse_read_text(buf, "'")) <= 0)
    return save.fail(r);
  *dest = c;
  return total + r;
}

Sw buf_parse_sym (Buf *buf, const Sym **dest)
{
  // Fast path: ":" and an ASCII name, or an ASCII name with a capital
  // first, that ends in the block at an ASCII byte that neither joins a
  // longer name ("." and "[") nor starts a longer character, interned
  // from the block itself.
  if (buf->rpos + 1 < buf->wpos &&
      (buf->ptr[buf->rpos] == ':' ||
       (buf->ptr[buf->rpos] < 0x80 &&
        g_parse_ascii.uppercase[buf->ptr[buf->rpos]]))) {
    Uw start = buf->rpos + (buf->ptr[buf->rpos] == ':');
    Uw end = start;
    while (end < buf->wpos && end - start <= name_max &&
           g_parse_runs.sym[buf->ptr[end]])
      end++;
    if (end > start && end < buf->wpos && end - start <= name_max &&
        buf->ptr[end] < 0x80 && buf->ptr[end] != '[' &&
        buf->ptr[end] != '.') {
      return intern_span(buf, start, end, end, dest);
    }
  }
  ParseSave save(buf);
  Sw r = buf_peek_1(buf, ":\"");
  if (r < 0)
    return r;
  if (r > 0)
    return parse_quoted_sym(buf, save, dest);
  Character c;
  if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
    return r;
  if (c != ':' && ! character_is_uppercase(c))
    return 0;
  U8 bytes[name_max];
  Buf name;
  buf_init(&name, false, sizeof(bytes), bytes);
  Sw total = 0;
  if (c == ':') {
    total += buf_ignore(buf, 1);
    if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
      return save.fail(r);
    if (sym_character_is_reserved(c))
      return save.fail(0);
  }
  else {
    if ((r = parse_move_character(buf, &name)) < 0)
      return save.fail(r);
    total += r;
  }
  for (;;) {
    // Fast path: an ASCII byte that goes on the name as it is.
    if (buf->rpos < buf->wpos && name.wpos < name.size) {
      U8 byte = buf->ptr[buf->rpos];
      if (byte < 0x80 && byte != '[' && byte != '.' &&
          ! g_parse_ascii.sym_reserved[byte]) {
        name.ptr[name.wpos++] = byte;
        parse_skip_ascii(buf, byte);
        total++;
        continue;
      }
    }
    if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
      break;
    Sw n = 0;
    if (c == '[') {
      if (buf_peek_1(buf, "[]") <= 0)
        break;
      if ((r = parse_move_character(buf, &name)) < 0 ||
          (n = parse_move_character(buf, &name)) < 0)
        return save.fail(r < 0 ? r : n);
      total += r + n;
      break;
    }
    if (c == '.') {
      Character next;
      if (buf_peek_next_character_utf8(buf, &next) <= 0 ||
          ! character_is_uppercase(next))
        break;
      if ((r = parse_move_character(buf, &name)) < 0 ||
          (n = parse_move_character(buf, &name)) < 0)
        return save.fail(r < 0 ? r : n);
      total += r + n;
      continue;
    }
    if (sym_character_is_reserved(c))
      break;
    if ((r = parse_move_character(buf, &name)) < 0)
      return save.fail(r);
    total += r;
  }
  Str str;
  str_init(&str, nullptr, name.wpos, bytes);
  const Sym *sym = str_to_sym(&str);
  if (! sym)
    return save.fail(-1);
  *dest = sym;
  return total;
}

Sw parse_paren_name_fast (Buf *buf, const Sym **dest, Uw max)
{
  const ParseAscii &ascii = g_parse_ascii;
  const U8 *p = buf->ptr;
  Uw start = buf->rpos + 1;
  if (start >= buf->wpos || p[buf->rpos] != '(' || p[start] >= 0x80 ||
      ! ascii.uppercase[p[start]])
    return 0;
  Uw end = start + 1;
  while (end < buf->wpos && g_parse_runs.sym[p[end]])
    end++;
  if (end >= buf->wpos || p[end] != ')' || end - start >= max)
    return 0;
  return intern_span(buf, start, end, end + 1, dest);
}

Sw parse_name_into (Buf *buf, Buf *name, bool ident, bool first_taken)
{
  const ParseAscii &ascii = g_parse_ascii;
  const bool *reserved = ident ? ascii.ident_reserved : ascii.sym_reserved;
  Sw total = 0;
  Character c;
  for (bool free = first_taken; ; free = false) {
    if (buf->rpos < buf->wpos) {
      U8 byte = buf->ptr[buf->rpos];
      if (byte < 0x80) {
        if (! free && reserved[byte])
          return total;
        if (name->wpos >= name->size)
          return -1;
        name->ptr[name->wpos++] = byte;
        parse_skip_ascii(buf, byte);
        total++;
        continue;
      }
    }
    if (! free && (buf_peek_character_utf8(buf, &c) <= 0 ||
                   (ident ? ident_character_is_reserved(c)
                    : sym_character_is_reserved(c))))
      return total;
    Sw r = parse_move_character(buf, name);
    if (r < 0)
      return r;
    total += r;
  }
}

Sw buf_parse_sym_str (Buf *buf, Str *dest)
{
  ParseSave save(buf);
  U8 bytes[name_max];
  Buf name;
  buf_init(&name, false, sizeof(bytes), bytes);
  Sw total = parse_name_into(buf, &name, false, false);
  if (total < 0)
    return save.fail(total);
  Str tmp;
  if (! (total ? str_init_alloc_copy(&tmp, name.wpos, bytes)
         : str_init_empty(&tmp)))
    return save.fail(-1);
  *dest = tmp;
  return total;
}

Sw buf_parse_bool (Buf *buf, Bool *dest)
{
  ParseSave save(buf);
  Bool value = true;
  Sw r = parse_read_text(buf, "true");
  if (! r) {
    value = false;
    r = parse_read_text(buf, "false");
  }
  if (r <= 0)
    return r;
  if (word_continues(buf))
    return save.fail(0);
  *dest = value;
  return r;
}

Sw buf_parse_void (Buf *buf, void *dest)
{
  (void) dest;
  ParseSave save(buf);
  Sw r = parse_read_text(buf, "void");
  if (r <= 0)
    return r;
  if (word_continues(buf))
    return save.fail(0);
  return r;
}

TYX_PARSE_TAG(character, buf_parse_character, character, TAG_CHARACTER)
TYX_PARSE_TAG(sym, buf_parse_sym, psym, TAG_PSYM)
TYX_PARSE_TAG(bool, buf_parse_bool, bool_, TAG_BOOL)

Sw buf_parse_tag_void (Buf *buf, Tag *dest)
{
  Sw r = buf_parse_void(buf, nullptr);
  if (r > 0)
    dest->type = TAG_VOID;
  return r;
}
