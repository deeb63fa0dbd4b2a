// Internal (C++): the scenes' state maps. A scene keeps its state in a
// Map of symbol keys at fixed positions (their sorted order) and reads
// and changes the values in place by position; the debug build checks
// the layout at each read and aborts on a mismatch, the release build
// trusts it where the scene has made it itself.
#pragma once

#include <cairo.h>
#include "libtyx/tyx.h"
#include "window/cairo/demo/window_cairo_demo.h"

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

// True when tag is a map of count entries with these keys in order.
inline bool map_is (const Tag *tag, const char * const *keys, Uw count)
{
  if (! tag || tag->type != TAG_MAP || tag->data.map.count != count)
    return false;
  for (Uw i = 0; i < count; i++) {
    const Tag &k = tag->data.map.key[i];
    if (k.type != TAG_PSYM || k.data.psym != sym_1(keys[i]))
      return false;
  }
  return true;
}

// The value at position i of a map whose layout the caller knows.
inline Tag * value (Tag *map, Uw i, TagType type)
{
  TYX_ASSERT(map->type == TAG_MAP && i < map->data.map.count);
  Tag *v = &map->data.map.value[i];
  TYX_ASSERT(v->type == type);
  (void) type;
  return v;
}

inline F64 & f64_at (Tag *map, Uw i)
{
  return value(map, i, TAG_F64)->data.f64;
}

inline Uw & uw_at (Tag *map, Uw i)
{
  return value(map, i, TAG_UW)->data.uw;
}

inline cairo_t * context (const Sequence *seq)
{
  TYX_ASSERT(seq && seq->window && seq->window->handle);
  return static_cast<cairo_t *>(seq->window->handle);
}

} // namespace demo
