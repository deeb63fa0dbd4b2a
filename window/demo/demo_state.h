// Internal to libtyx_window_demo (C++): the scenes' state maps. A scene
// keeps its state in a Map of symbol keys at fixed positions (their
// sorted order) and reads and changes the values in place by position.
#pragma once

#include "libtyx/tyx.h"

namespace demo {

// Makes tag a map of the given keys (count of them), every value Void:
// the old value is released first. False when it cannot be allocated.
inline bool map_make (Tag *tag, const char * const *keys, Uw count)
{
  if (! tag_map(tag, count))
    return false;
  for (Uw i = 0; i < count; i++)
    tag_init_psym(&tag->data.map.key[i], sym_1(keys[i]));
  return true;
}

// True when tag is a map of count entries with these keys in order and
// values of these types (types may be NULL: not looked at).
inline bool map_is (const Tag *tag, const char * const *keys, Uw count,
                    const TagType *types = nullptr)
{
  if (! tag || tag->type != TAG_MAP || tag->data.map.count != count)
    return false;
  for (Uw i = 0; i < count; i++) {
    const Tag &k = tag->data.map.key[i];
    if (k.type != TAG_PSYM || k.data.psym != sym_1(keys[i]))
      return false;
    if (types && tag->data.map.value[i].type != types[i])
      return false;
  }
  return true;
}

inline Tag * at (Tag *map, Uw i)
{
  return &map->data.map.value[i];
}

// The list a tag holds, NULL when empty or not a list.
inline List * plist (const Tag *tag)
{
  return tag && tag->type == TAG_PLIST ? tag->data.plist : nullptr;
}

} // namespace demo
