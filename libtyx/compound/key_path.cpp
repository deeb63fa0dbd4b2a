// Key paths: the value nested in a compound value, each container
// taking the keys it needs and handing the rest on.
#include "libtyx/compound/array.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/str_access.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"

Tag * key_path_access (const Tag *tag, const List *key_path, Tag *dest)
{
  List *path = const_cast<List *>(key_path);
  switch (tag->type) {
  case TAG_ARRAY:
    return array_access(&tag->data.array, &path, dest);
  case TAG_MAP:
    return map_access(&tag->data.map, key_path, dest);
  case TAG_PLIST: {
    // An association list that lacks the key falls back to positions.
    const List *list = tag->data.plist;
    if (list_is_alist(list) && alist_access(list, key_path, dest))
      return dest;
    return list_access(list, key_path, dest);
  }
  case TAG_PSTRUCT:
    return struct_access(tag->data.pstruct, key_path, dest);
  case TAG_STR:
    return str_access(&tag->data.str, &path, dest);
  case TAG_TIME:
    return time_access(&tag->data.time, &path, dest);
  default:
    return tag_init_void(dest);
  }
}
