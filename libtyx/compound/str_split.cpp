// A Str cut into a List of Str tags. The pieces are read off a
// read-only Buf over the source, which is never changed.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/str_split.h"
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"

namespace {

// A list built at its end; release() deletes every node made.
struct Pieces {
  List *head = nullptr;
  List **tail = &head;

  // A new last node, Void until its piece is set.
  List * add ()
  {
    List *node = list_new(nullptr);
    if (! node)
      return nullptr;
    *tail = node;
    tail = &node->next.data.plist;
    return node;
  }
  static void set (List *node, const Str *piece)
  {
    node->tag.type = TAG_STR;
    node->tag.data.str = *piece;
  }
  // The last node gets the rest of the buffer.
  bool rest (List *node, Buf *buf, const char *report)
  {
    Str piece;
    if (buf_read_to_str(buf, &piece) < 0) {
      if (report)
        err_puts(report);
      return false;
    }
    set(node, &piece);
    return true;
  }
  List ** give (List **dest)
  {
    *dest = head;
    return dest;
  }
  List ** fail ()
  {
    list_delete_all(head);
    return nullptr;
  }
};

} // namespace

List ** str_split (const Str *src, const Str *separator, List **dest)
{
  Buf buf;
  buf_init_str_const(&buf, src);
  Pieces pieces;
  List *node;
  Str piece;
  while ((node = pieces.add())) {
    if (! separator->size ||
        buf_read_until_str_into_str(&buf, separator, &piece) <= 0)
      break;
    Pieces::set(node, &piece);
  }
  bool ok = node && pieces.rest(node, &buf, "str_split: buf_read_to_str");
  buf_clean(&buf);
  return ok ? pieces.give(dest) : pieces.fail();
}

List ** str_split_list (const Str *src, List * const *separators,
                        List **dest)
{
  Buf buf;
  buf_init_str_const(&buf, src);
  Pieces pieces;
  List *node;
  Str piece;
  while ((node = pieces.add())) {
    if (buf_read_until_list_into_str(&buf, *separators, &piece) <= 0)
      break;
    Pieces::set(node, &piece);
  }
  bool ok = node && buf.rpos < buf.wpos &&
    pieces.rest(node, &buf, nullptr);
  buf_clean(&buf);
  return ok ? pieces.give(dest) : pieces.fail();
}

// Each reading skips separators, takes an alphanumeric run and, when a
// separator ends it, that separator's whole run too; the element is
// the text from where the reading started to the end of the run.
List ** str_split_words (const Str *src, List **dest)
{
  Pieces pieces;
  Str cursor = *src;
  for (;;) {
    Str scan = cursor;
    Character c;
    Sw r;
    while ((r = str_peek_character_utf8(&scan, &c)) > 0 &&
           ! character_is_alphanum(c)) {
      scan.ptr += r;
      scan.size -= static_cast<U32>(r);
    }
    while ((r = str_peek_character_utf8(&scan, &c)) > 0 &&
           character_is_alphanum(c)) {
      scan.ptr += r;
      scan.size -= static_cast<U32>(r);
    }
    // The end, or a byte that is not UTF-8, before a separator ends
    // the word: the rest is the last element.
    if (r <= 0)
      break;
    const char *end = scan.ptr;
    while ((r = str_peek_character_utf8(&scan, &c)) > 0 &&
           ! character_is_alphanum(c)) {
      scan.ptr += r;
      scan.size -= static_cast<U32>(r);
    }
    Uw size = static_cast<Uw>(end - cursor.ptr);
    cursor = scan;
    List *node = pieces.add();
    Str word;
    if (! node || ! str_init_alloc_copy(&word, size, end - size))
      return pieces.fail();
    Pieces::set(node, &word);
  }
  if (cursor.size) {
    List *node = pieces.add();
    Str word;
    if (! node || ! str_init_alloc_copy(&word, cursor.size, cursor.ptr))
      return pieces.fail();
    Pieces::set(node, &word);
  }
  return pieces.give(dest);
}
