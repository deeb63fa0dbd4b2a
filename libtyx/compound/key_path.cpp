// Key paths through maps and association lists.
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/tuple.h"

Tag * key_path_access (const Tag *tag, const List *key_path, Tag *dest)
{
  switch (tag->type) {
  case TAG_MAP:
    return map_access(&tag->data.map, key_path, dest);
  case TAG_PLIST:
    if (list_is_alist(tag->data.plist))
      return alist_access(tag->data.plist, key_path, dest);
    return nullptr;
  default:
    return nullptr;
  }
}
