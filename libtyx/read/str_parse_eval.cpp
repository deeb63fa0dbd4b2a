// The interpolation of a string literal's text: the pieces are read
// off a read-only Buf over the text, the forms by the parser.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/code/call.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/list_tail.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/str_parse_eval.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

bool is_str_cast (const Tag *tag)
{
  return tag->type == TAG_PCALL && tag->data.pcall &&
    tag->data.pcall->ident.module == &g_sym_Str &&
    tag->data.pcall->ident.sym == &g_sym_cast;
}

struct Pieces : ListTail {
  // The text gathered in `literal` as a Str piece, when there is any.
  bool flush (Buf *literal)
  {
    if (literal->rpos == literal->wpos)
      return true;
    Str text;
    if (buf_read_to_str(literal, &text) <= 0)
      return false;
    if (! add_str(&text)) {
      str_clean(&text);
      return false;
    }
    literal->rpos = literal->wpos = 0;
    return true;
  }
  // Every form that is not text becomes its cast to Str.
  bool wrap ()
  {
    for (List *l = head; l; l = list_next(l)) {
      if (l->tag.type == TAG_STR || is_str_cast(&l->tag))
        continue;
      Call *call;
      if (! pcall_init_call_cast(&call, &g_sym_Str))
        return false;
      List *slot = list_next(call->arguments);
      slot->tag = l->tag;
      l->tag = Tag{};
      l->tag.type = TAG_PCALL;
      l->tag.data.pcall = call;
    }
    return true;
  }
  // The call of str (module TYX) on the pieces, which it takes over.
  bool call (Tag *dest)
  {
    Call *call = call_new();
    List *argument = call ? list_new(nullptr) : nullptr;
    if (! argument) {
      if (call)
        call_delete(call);
      return false;
    }
    argument->tag.type = TAG_PLIST;
    argument->tag.data.plist = head;
    head = nullptr;
    call->ident.module = &g_sym_TYX;
    call->ident.sym = &g_sym_str;
    call->arguments = argument;
    *dest = Tag{};
    dest->type = TAG_PCALL;
    dest->data.pcall = call;
    return true;
  }
};

// One form after "#{", then white space, comments and the "}".
bool read_form (Buf *buf, Pieces *pieces)
{
  List *node = pieces->add();
  return node && buf_parse_tag(buf, &node->tag) > 0 &&
    buf_ignore_spaces(buf) >= 0 && buf_parse_comments(buf) >= 0 &&
    buf_read_1(buf, "}") > 0;
}

bool parse (Buf *buf, Buf *literal, Pieces *pieces)
{
  for (;;) {
    Sw r = buf_read_1(buf, "#{");
    if (r < 0)
      break;
    if (r > 0) {
      if (! pieces->flush(literal) || ! read_form(buf, pieces))
        return false;
      continue;
    }
    Character c;
    U8 byte;
    if (buf_read_character_utf8(buf, &c) > 0)
      r = buf_write_character_utf8(literal, c);
    else if (buf_read_u8(buf, &byte) > 0)
      r = buf_write_u8(literal, byte);
    else
      break;
    if (r <= 0)
      return false;
  }
  return pieces->flush(literal);
}

} // namespace

bool str_parse_eval (const Str *str, Tag *dest)
{
  // Fast path: no "#{", no piece to read; the text is the Str.
  if (str->size < 2 || ! memmem(str->ptr, str->size, "#{", 2)) {
    Tag tmp = {};
    tmp.type = TAG_STR;
    if (! str_init_copy(&tmp.data.str, str))
      return false;
    *dest = tmp;
    return true;
  }
  Buf buf;
  buf_init_str_const(&buf, str);
  Buf literal;
  if (! buf_init_alloc(&literal, str->size)) {
    buf_clean(&buf);
    return false;
  }
  Pieces pieces;
  bool ok = parse(&buf, &literal, &pieces);
  buf_clean(&literal);
  buf_clean(&buf);
  if (ok && pieces.head && ! list_next(pieces.head) &&
      pieces.head->tag.type == TAG_STR) {
    *dest = pieces.head->tag;
    list_init(pieces.head, nullptr);
    list_delete(pieces.head);
    return true;
  }
  if (ok)
    ok = pieces.wrap() && pieces.call(dest);
  list_delete_all(pieces.head);
  return ok;
}
