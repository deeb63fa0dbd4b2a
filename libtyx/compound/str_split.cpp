// A Str cut into a List of Str tags. The pieces are read off a
// read-only Buf over the source, which is never changed.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/list_tail.h"
#include "libtyx/compound/str_split.h"
#include "libtyx/text/character.h"
#include "libtyx/text/str.h"

namespace {

// Cuts at each piece `read` takes off the front; when it takes none,
// the rest of the text from there is the last element, which an empty
// rest fails when `rest_needed`.
template <class Read>
List ** cut (const Str *src, List **dest, Read read, bool rest_needed,
             const char *report)
{
  Buf buf;
  buf_init_str_const(&buf, src);
  ListTail pieces;
  Str piece;
  bool ok = true;
  while (ok && read(&buf, &piece) > 0)
    if (! (ok = pieces.add_str(&piece)))
      str_clean(&piece);
  if (ok && rest_needed && buf.rpos == buf.wpos)
    ok = false;
  else if (ok && buf_read_to_str(&buf, &piece) < 0) {
    if (report)
      err_puts(report);
    ok = false;
  }
  else if (ok && ! pieces.add_str(&piece)) {
    str_clean(&piece);
    ok = false;
  }
  buf_clean(&buf);
  if (! ok) {
    pieces.clean();
    return nullptr;
  }
  *dest = pieces.head;
  return dest;
}

} // namespace

List ** str_split (const Str *src, const Str *separator, List **dest)
{
  return cut(src, dest, [separator] (Buf *buf, Str *piece) -> Sw {
    return separator->size ?
      buf_read_until_str_into_str(buf, separator, piece) : 0;
  }, false, "str_split: buf_read_to_str");
}

List ** str_split_list (const Str *src, List * const *separators,
                        List **dest)
{
  return cut(src, dest, [separators] (Buf *buf, Str *piece) {
    return buf_read_until_list_into_str(buf, *separators, piece);
  }, true, nullptr);
}

namespace {

// Moves the cursor over the characters for which character_is_alphanum
// answers `alphanum`; answers the last read, 0 or less at the end of
// the text or at a byte that is not UTF-8.
Sw skip (Str *cursor, bool alphanum)
{
  Character c;
  Sw r;
  while ((r = str_peek_character_utf8(cursor, &c)) > 0 &&
         character_is_alphanum(c) == alphanum) {
    cursor->ptr += r;
    cursor->size -= static_cast<U32>(r);
  }
  return r;
}

// A new last element holding a copy of the n bytes at p.
bool add_copy (ListTail *pieces, const char *p, Uw n)
{
  Str word;
  if (! str_init_alloc_copy(&word, n, p))
    return false;
  if (pieces->add_str(&word))
    return true;
  str_clean(&word);
  return false;
}

} // namespace

// Each reading skips separators, takes an alphanumeric run and, when a
// separator ends it, that separator's whole run too; the element is
// the text from where the reading started to the end of the run. The
// end of the text (or a byte that is not UTF-8) before a separator
// ends the run makes the rest the last element.
List ** str_split_words (const Str *src, List **dest)
{
  ListTail pieces;
  Str cursor = *src;
  bool ok = true;
  for (;;) {
    Str scan = cursor;
    skip(&scan, false);
    if (skip(&scan, true) <= 0)
      break;
    const char *end = scan.ptr;
    skip(&scan, false);
    if (! (ok = add_copy(&pieces, cursor.ptr,
                         static_cast<Uw>(end - cursor.ptr))))
      break;
    cursor = scan;
  }
  if (ok && cursor.size)
    ok = add_copy(&pieces, cursor.ptr, cursor.size);
  if (! ok) {
    pieces.clean();
    return nullptr;
  }
  *dest = pieces.head;
  return dest;
}
