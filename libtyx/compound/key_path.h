/* tyx: key paths, the lists of keys that reach a value nested in maps
 * and association lists. Internal: C++ only. */
#ifndef TYX_KEY_PATH_H
#define TYX_KEY_PATH_H

#include "libtyx/base/types.h"

/* The value at the key path inside a map or an association list, each
 * key taken by the container it meets; NULL for any other container
 * or a missing key. */
Tag * key_path_access (const Tag *tag, const List *key_path, Tag *dest);

/* The rest of a key path after its first key. */
inline const List * key_path_rest (const List *key_path)
{
  return key_path->next.type == TAG_PLIST ? key_path->next.data.plist
    : nullptr;
}

#endif
