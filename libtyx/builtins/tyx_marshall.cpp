/* tyx: the marshalling builtins: they make, drive and release writers
 * and readers; the format is marshall/'s. */
#include "libtyx/builtins/tyx_marshall.h"
#include "libtyx/buf/io.h"
#include "libtyx/marshall/marshall.h"
#include "libtyx/text/str.h"
#include "libtyx/value/tag.h"

// Offers marshalling in two ways: through a writer or reader that the program holds and must
// delete itself, or in one call that makes a local one, uses it and cleans it up. A held pointer
// may be null: deleting it does nothing, and the calls that use it answer false or NULL.
void ** tyx_marshall_new (void **dest)
{
  *dest = marshall_new();
  return dest;
}

void tyx_marshall_delete (Marshall **m)
{
  if (*m)
    marshall_delete(*m);
}

bool tyx_marshall_tag (Marshall **m, const Tag *value)
{
  return *m && marshall_tag(*m, false, value);
}

Str * tyx_marshall_to_str (Marshall **m, Str *dest)
{
  return *m ? marshall_to_str(*m, dest) : nullptr;
}

Str * tyx_marshall_tag_to_str (const Tag *value, Str *dest)
{
  Marshall m;
  if (! marshall_init(&m)) {
    err_puts("tyx_marshall_tag_to_str: marshall_init");
    return nullptr;
  }
  if (! marshall_tag(&m, false, value)) {
    err_puts("tyx_marshall_tag_to_str: marshall_tag");
    marshall_clean(&m);
    return nullptr;
  }
  // The text is built in tmp and reaches dest only after the last step that can fail, so a failure
  // leaves dest as it was.
  Str tmp;
  if (! marshall_to_str(&m, &tmp)) {
    err_puts("tyx_marshall_tag_to_str: marshall_to_str");
    marshall_clean(&m);
    return nullptr;
  }
  marshall_clean(&m);
  *dest = tmp;
  return dest;
}

void ** tyx_marshall_read_new (void **dest)
{
  *dest = marshall_read_new();
  return dest;
}

void ** tyx_marshall_read_new_str (void **dest, const Str *text)
{
  // A failed creation gives NULL and leaves dest unwritten, whereas tyx_marshall_read_new stores
  // the pointer it got without a test.
  MarshallRead *mr = marshall_read_new_str(text);
  if (! mr) {
    err_puts("tyx_marshall_read_new_str: marshall_read_new_str");
    return nullptr;
  }
  *dest = mr;
  return dest;
}

void tyx_marshall_read_delete (MarshallRead **mr)
{
  if (*mr)
    marshall_read_delete(*mr);
}

bool tyx_marshall_read_tag (MarshallRead **mr, Tag *dest)
{
  return *mr && marshall_read_tag(*mr, false, dest);
}

Tag * tyx_marshall_read_next (MarshallRead **mr, Tag *dest)
{
  return tyx_marshall_read_tag(mr, dest) ? dest : nullptr;
}

Tag * tyx_marshall_read_tag_from_str (const Str *text, Tag *dest)
{
  MarshallRead mr;
  if (! marshall_read_init_str(&mr, text))
    return nullptr;
  Tag tmp;
  // Reads one value only; if the text holds more, the rest goes unread when the reader is cleaned.
  if (! marshall_read_tag(&mr, false, &tmp)) {
    marshall_read_clean(&mr);
    return nullptr;
  }
  marshall_read_clean(&mr);
  *dest = tmp;
  return dest;
}
