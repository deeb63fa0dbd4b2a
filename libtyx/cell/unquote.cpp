// Unquote, a form to evaluate inside a quote, held in one owned heap
// cell.
#include "libtyx/buf/io.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/value/tag.h"
#include "libtyx/cell/unquote.h"

// Keeps a form in an Unquote as a separate heap copy. Copies and casts go through unquote_init,
// which leaves the target untouched when the copy fails.
Unquote * unquote_init (Unquote *unquote, const Tag *src)
{
  Tag *tag = tag_new_copy(src);
  if (! tag)
    return nullptr;
  unquote->tag = tag;
  return unquote;
}

Unquote * unquote_init_copy (Unquote *unquote, const Unquote *src)
{
  return unquote_init(unquote, src->tag);
}

Unquote * unquote_init_cast (Unquote *unquote, const Tag *src)
{
  if (src->type == TAG_UNQUOTE)
    return unquote_init_copy(unquote, &src->data.unquote);
  err_write_1("unquote_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  err_puts(" to Unquote");
  return nullptr;
}

// The pointer is left in place after the delete, so clean once for each successful init.
void unquote_clean (Unquote *unquote)
{
  if (unquote->tag)
    tag_delete(unquote->tag);
}
