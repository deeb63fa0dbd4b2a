/* tyx: key paths, the lists of keys that reach a value nested in
 * compound values. Internal: C++ only. */
#ifndef TYX_KEY_PATH_H
#define TYX_KEY_PATH_H

#include "libtyx/base/types.h"

/* The value at a non-empty key path: arrays take the whole path as
 * coordinates; lists, association lists, maps, structs and strings
 * take the first key and hand the rest to the value they find. Any
 * other value gives Void. NULL after a report when a container refuses
 * its key. */
Tag * key_path_access (const Tag *tag, const List *key_path, Tag *dest);

/* The rest of a key path after its first key. */
inline const List * key_path_rest (const List *key_path)
{
  return key_path->next.type == TAG_PLIST ? key_path->next.data.plist
    : nullptr;
}

#endif
