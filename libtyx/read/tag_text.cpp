// Cells read from program text.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/buf_parse_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/tag.h"
#include "libtyx/read/tag_text.h"
#include "libtyx/read/value_text.h"

namespace {

// One value read over the bytes; answers the parser's count.
Sw read_one (const U8 *bytes, Uw size, Tag *dest)
{
  Buf buf;
  buf_init_const(&buf, size, bytes);
  // The count can fall short of size when bytes are left over after the value, so a caller that
  // wants the whole text used must compare the two.
  Sw r = buf_parse_tag(&buf, dest);
  buf_clean(&buf);
  return r;
}

} // namespace

Tag * tag_init_1 (Tag *tag, const char *text)
{
  *tag = Tag{};
  // A null text counts as success and leaves the cell Void.
  if (! text)
    return tag;
  Uw size = strlen(text);
  Sw r = read_one(reinterpret_cast<const U8 *>(text), size, tag);
  // The sign is tested first because a negative count cast to Uw would become huge. With a 5-byte
  // text, a count of 3 is refused for the 2 bytes left over.
  if (r < 0 || static_cast<Uw>(r) != size) {
    // A caller that cleans the cell after the failure must find Void,
    // not the payload released here.
    if (r > 0)
      tag_clean(tag);
    *tag = Tag{};
    err_write_1("tag_init_1: invalid tag: \"");
    err_write_1(text);
    err_write_1("\", expected ");
    err_inspect_uw_decimal(size);
    err_write_1(", got ");
    err_inspect_sw_decimal(r);
    err_puts("");
    return nullptr;
  }
  return tag;
}

Tag * tag_new_1 (const char *text)
{
  return parse_new_1(text, tag_init_1);
}

Tag * tag_1 (Tag *tag, const char *text)
{
  // The old payload is released before the text is read, so text must not point into it.
  tag_clean(tag);
  return tag_init_1(tag, text);
}

Tag * tag_init_from_str (Tag *tag, const Str *str)
{
  *tag = Tag{};
  if (! str->size)
    return tag;
  Sw r = read_one(reinterpret_cast<const U8 *>(str->ptr), str->size, tag);
  if (r < 0) {
    err_write_1("tag_init_str: invalid tag: ");
    err_inspect_str(str);
    err_write_1(", ");
    err_inspect_uw_decimal(str->size);
    err_write_1(" != ");
    err_inspect_sw(r);
    return nullptr;
  }
  return tag;
}

Tag * tag_list_1 (Tag *tag, const char *text)
{
  tag_clean(tag);
  *tag = Tag{};
  tag->type = TAG_PLIST;
  // list_new_1 answers null both for an empty text and for a refused one, so either leaves an
  // empty list in the cell.
  tag->data.plist = list_new_1(text);
  return tag;
}
