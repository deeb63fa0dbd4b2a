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

namespace {

// key_path_access for every container but a struct.
[[gnu::noinline]]
Tag * access_other (const Tag *tag, const List *key_path, Tag *dest)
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
  case TAG_STR:
    return str_access(&tag->data.str, &path, dest);
  case TAG_TIME:
    return time_access(&tag->data.time, &path, dest);
  default:
    return tag_init_void(dest);
  }
}

} // namespace

Tag * key_path_access (const Tag *tag, const List *key_path, Tag *dest)
{
  // A struct member, `s.x`, is the path the evaluator takes most: it
  // goes without the frame the other containers need.
  if (tag->type == TAG_PSTRUCT)
    return struct_access(tag->data.pstruct, key_path, dest);
  return access_other(tag, key_path, dest);
}
