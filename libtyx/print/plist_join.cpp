// A list joined into text: each element as str_init_cast writes it,
// the separator between two elements.
#include "libtyx/compound/list.h"
#include "libtyx/print/plist_join.h"
#include "libtyx/print/str_cast.h"

namespace {

// A copy of the tag in a node at *link, which then moves past it.
bool append_copy (List ***link, const Tag *tag)
{
  List *node = list_new_tag_copy(tag, nullptr);
  if (! node)
    return false;
  **link = node;
  *link = &node->next.data.plist;
  return true;
}

} // namespace

Str * plist_join (List * const *list, const Str *separator, Str *dest)
{
  Tag sep = {};
  sep.type = TAG_STR;
  sep.data.str = *separator;
  List *pieces = nullptr;
  List **link = &pieces;
  for (const List *l = *list; l; l = list_next(l))
    if (! append_copy(&link, &l->tag) ||
        (list_next(l) && ! append_copy(&link, &sep))) {
      list_delete_all(pieces);
      return nullptr;
    }
  Str *r = str_init_concatenate_list(dest, pieces);
  list_delete_all(pieces);
  return r;
}
