// The parser's frame: the entry points, comments and the chain of
// primary levels with its dispatch on the first character.
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_fn.h"
#include "libtyx/read/buf_parse_compound.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/value/tag.h"

namespace {

typedef Sw (*f_parse) (Buf *buf, Tag *dest);

// The rest of a comment line, its newline included; *newline tells
// whether the line ended with one.
Sw comment_line (Buf *buf, bool *newline)
{
  Sw total = 0;
  *newline = false;
  for (;;) {
    Character c;
    Sw r = buf_read_character_utf8(buf, &c);
    if (r <= 0)
      return total;
    total += r;
    if (c == '\n') {
      *newline = true;
      return total;
    }
  }
}

// Comments and, after them, the white space that must come before a
// form; answers what was skipped, or the failing count.
Sw skip_comments (Buf *buf, Sw *total)
{
  Sw r = buf_parse_comments(buf);
  if (r <= 0)
    return r;
  *total += r;
  Sw s = buf_ignore_spaces(buf);
  if (s <= 0)
    return s ? s : -2;
  *total += s;
  return r + s;
}

// Tries the alternatives in order: the first answer that is not 0
// decides; after a form its trailing comments are taken.
Sw parse_level (Buf *buf, Tag *dest, const f_parse *alternatives,
                Uw count, bool dispatch, const f_parse *brace = nullptr,
                Uw brace_count = 0)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw r = skip_comments(buf, &total);
  if (r < 0)
    return save.fail(r == -2 ? 0 : r);
  Character c;
  if (dispatch || alternatives == nullptr) {
    if ((r = buf_peek_character_utf8(buf, &c)) <= 0)
      return save.fail(r);
    if (brace && c == '{') {
      alternatives = brace;
      count = brace_count;
    }
  }
  r = 0;
  for (Uw i = 0; i < count && ! r; i++)
    r = alternatives[i](buf, dest);
  if (r <= 0)
    return save.fail(r);
  total += r;
  Sw t = buf_parse_comments(buf);
  if (t > 0)
    total += t;
  return total;
}

// What the dispatch tries for each first character, in order.
const f_parse row_str[] = {buf_parse_tag_str};
const f_parse row_percent[] = {buf_parse_tag_map, buf_parse_tag_time,
                               buf_parse_tag_pstruct};
const f_parse row_character[] = {buf_parse_tag_character};
const f_parse row_paren[] = {buf_parse_tag_pvar, buf_parse_tag_cow,
                             buf_parse_tag_number, buf_parse_tag_ident,
                             buf_parse_tag_pointer, buf_parse_tag_ptr,
                             buf_parse_tag_ptr_free, buf_parse_tag_array,
                             buf_parse_tag_pcall_cast,
                             buf_parse_tag_pcall_paren};
const f_parse row_number[] = {buf_parse_tag_number};
const f_parse row_sym[] = {buf_parse_tag_sym};
const f_parse row_pvar[] = {buf_parse_tag_pvar};
const f_parse row_list[] = {buf_parse_tag_plist};
const f_parse row_tuple[] = {buf_parse_tag_tuple};
const f_parse row_c[] = {buf_parse_tag_special_operator, buf_parse_tag_cow,
                         buf_parse_tag_pcallable, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_d[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_do_block, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_fm[] = {buf_parse_tag_special_operator,
                          buf_parse_tag_pcallable, buf_parse_tag_bool,
                          buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_i[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_pcall_if, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_q[] = {buf_parse_tag_special_operator, buf_parse_tag_quote,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_u[] = {buf_parse_tag_special_operator,
                         buf_parse_tag_unquote, buf_parse_tag_pcall,
                         buf_parse_tag_ident};
const f_parse row_t[] = {buf_parse_tag_special_operator, buf_parse_tag_bool,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_v[] = {buf_parse_tag_special_operator, buf_parse_tag_void,
                         buf_parse_tag_pcall, buf_parse_tag_ident};
const f_parse row_other[] = {buf_parse_tag_special_operator,
                             buf_parse_tag_pcallable, buf_parse_tag_pcall,
                             buf_parse_tag_ident, buf_parse_tag_sym};

#define ROW(r) (r), (sizeof(r) / sizeof(*(r)))

Sw parse_dispatch (Buf *buf, Tag *dest)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  const f_parse *row = nullptr;
  Uw count = 0;
  switch (c) {
  case '"':  row = row_str; count = 1; break;
  case '%':  row = row_percent; count = 3; break;
  case '\'': row = row_character; count = 1; break;
  case '(':  row = row_paren; count = sizeof(row_paren) / sizeof(f_parse);
    break;
  case '-': case '0': case '1': case '2': case '3': case '4':
  case '5': case '6': case '7': case '8': case '9':
    row = row_number; count = 1; break;
  case ':':  row = row_sym; count = 1; break;
  case '?':  row = row_pvar; count = 1; break;
  case '[':  row = row_list; count = 1; break;
  case '{':  row = row_tuple; count = 1; break;
  case 'c': row = row_c; count = sizeof(row_c) / sizeof(f_parse); break;
  case 'd': row = row_d; count = sizeof(row_d) / sizeof(f_parse); break;
  case 'f': case 'm':
    row = row_fm; count = sizeof(row_fm) / sizeof(f_parse); break;
  case 'i': row = row_i; count = sizeof(row_i) / sizeof(f_parse); break;
  case 'q': row = row_q; count = sizeof(row_q) / sizeof(f_parse); break;
  case 'u': row = row_u; count = sizeof(row_u) / sizeof(f_parse); break;
  case 't': row = row_t; count = sizeof(row_t) / sizeof(f_parse); break;
  case 'v': row = row_v; count = sizeof(row_v) / sizeof(f_parse); break;
  default:
    row = row_other; count = sizeof(row_other) / sizeof(f_parse); break;
  }
  r = 0;
  for (Uw i = 0; i < count && ! r; i++)
    r = row[i](buf, dest);
  return r;
}

const f_parse level_4[] = {parse_dispatch};
const f_parse level_3[] = {buf_parse_tag_pcall_op_unary,
                           buf_parse_tag_primary_4};
const f_parse level_2[] = {buf_parse_tag_pcall_access,
                           buf_parse_tag_primary_3};
const f_parse level_1[] = {buf_parse_tag_match,
                           buf_parse_tag_special_operator,
                           buf_parse_tag_pcall_brackets,
                           buf_parse_tag_primary_2};
// A form: on "{" a tuple before the other readings.
Sw parse_form (Buf *buf, Tag *dest)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  if (c == '{' && (r = buf_parse_tag_tuple(buf, dest)))
    return r;
  if ((r = buf_parse_tag_pcall_op(buf, dest)))
    return r;
  return buf_parse_tag_primary(buf, dest);
}

const f_parse level_tag[] = {parse_form};
// On "{": an operator expression or a tuple, else a block.
const f_parse level_tag_brace[] = {buf_parse_tag_pcall_op,
                                   buf_parse_tag_tuple,
                                   buf_parse_tag_do_block};

} // namespace

Sw buf_parse_comment (Buf *buf)
{
  ParseSave save(buf);
  Sw r = buf_read_1(buf, "#");
  if (r <= 0)
    return r;
  bool newline;
  Sw total = r + comment_line(buf, &newline);
  while (newline) {
    save.update();
    Sw s = buf_ignore_spaces(buf);
    if (s <= 0)
      return total;
    if (buf_read_1(buf, "#") <= 0) {
      save.restore();
      return total;
    }
    total += s + 1 + comment_line(buf, &newline);
  }
  return total;
}

Sw buf_parse_comments (Buf *buf)
{
  ParseSave save(buf);
  Sw total = 0;
  Sw s = buf_ignore_spaces_but_newline(buf);
  if (s > 0)
    total += s;
  Sw r = buf_parse_comment(buf);
  if (r <= 0)
    return save.fail(r);
  total += r;
  for (;;) {
    save.update();
    s = buf_ignore_spaces_but_newline(buf);
    r = buf_parse_comment(buf);
    if (r <= 0) {
      save.restore();
      return total;
    }
    total += (s > 0 ? s : 0) + r;
  }
}

Sw buf_parse_gap (Buf *buf)
{
  Sw total = 0;
  for (;;) {
    Sw c = buf_parse_comments(buf);
    if (c < 0)
      return c;
    Sw s = buf_ignore_spaces(buf);
    if (s < 0)
      return s;
    if (! c && ! s)
      return total;
    total += c + s;
  }
}

Sw buf_parse_tag (Buf *buf, Tag *dest)
{
  // "{" reads an operator expression whose first operand is a tuple,
  // else a tuple, else a block.
  return parse_level(buf, dest, ROW(level_tag), true, ROW(level_tag_brace));
}

Sw buf_parse_tag_primary (Buf *buf, Tag *dest)
{
  return parse_level(buf, dest, ROW(level_1), false);
}

Sw buf_parse_tag_primary_2 (Buf *buf, Tag *dest)
{
  return parse_level(buf, dest, ROW(level_2), false);
}

Sw buf_parse_tag_primary_3 (Buf *buf, Tag *dest)
{
  return parse_level(buf, dest, ROW(level_3), false);
}

Sw buf_parse_tag_primary_4 (Buf *buf, Tag *dest)
{
  return parse_level(buf, dest, ROW(level_4), false);
}

Sw buf_parse_new_tag (Buf *buf, Tag **dest)
{
  Tag *tag = tag_new();
  if (! tag) {
    *dest = nullptr;
    return -1;
  }
  Sw r = buf_parse_tag(buf, tag);
  if (r < 0) {
    tag_delete(tag);
    *dest = nullptr;
    return r;
  }
  *dest = tag;
  return r;
}

// The same reading as buf_parse_tag: a string literal, with
// interpolations or not, reads as its text.
Sw buf_parse_static_tag (Buf *buf, Tag *dest)
{
  Tag tmp = {};
  Sw r = buf_parse_tag(buf, &tmp);
  if (r > 0)
    *dest = tmp;
  return r;
}
