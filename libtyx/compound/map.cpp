/* tyx: maps. */
#include <cstdlib>
#include <cstring>
#include "libtyx/compound/map.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/base/alloc.h"
#include "libtyx/compound/list.h"
#include "libtyx/arith/compare.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/compound/tuple.h"

namespace {

// Releases the first n pairs of a map under construction and its
// blocks.
void map_abandon (Map *map, Uw keys, Uw values)
{
  while (keys--)
    tag_clean(map->key + keys);
  while (values--)
    tag_clean(map->value + values);
  free(map->key);
  free(map->value);
}

} // namespace

Map * map_init (Map *map, Uw count)
{
  Map tmp = {count, nullptr, nullptr};
  if (count) {
    if (! (tmp.key = static_cast<Tag *>(alloc(count * sizeof(Tag)))))
      return nullptr;
    if (! (tmp.value = static_cast<Tag *>(alloc(count * sizeof(Tag))))) {
      free(tmp.key);
      return nullptr;
    }
  }
  *map = tmp;
  return map;
}

Map * map_new (Uw count)
{
  Map *map = static_cast<Map *>(alloc(sizeof(Map)));
  if (! map)
    return nullptr;
  if (! map_init(map, count)) {
    free(map);
    return nullptr;
  }
  return map;
}

Map * map_init_from_lists (Map *map, const List *keys, const List *values)
{
  Sw count = list_length(keys);
  if (count != list_length(values)) {
    err_puts("map_init_from_lists: keys and values length do not match");
    return nullptr;
  }
  Map tmp;
  if (count < 0 || ! map_init(&tmp, count))
    return nullptr;
  for (Uw i = 0; i < tmp.count; i++) {
    if (! tag_init_copy(tmp.key + i, &keys->tag)) {
      map_abandon(&tmp, i, i);
      return nullptr;
    }
    if (! tag_init_copy(tmp.value + i, &values->tag)) {
      map_abandon(&tmp, i + 1, i);
      return nullptr;
    }
    keys = list_next(keys);
    values = list_next(values);
  }
  map_sort(&tmp);
  *map = tmp;
  return map;
}

Map * map_new_from_lists (const List *keys, const List *values)
{
  Map *map = static_cast<Map *>(alloc(sizeof(Map)));
  if (! map)
    return nullptr;
  if (! map_init_from_lists(map, keys, values)) {
    free(map);
    return nullptr;
  }
  return map;
}

Map * map_init_from_alist (Map *map, const List *alist)
{
  if (! list_is_alist(alist)) {
    err_write_1("map_init_from_alist: not an alist: ");
    Tag t = {};
    t.type = TAG_PLIST;
    t.data.plist = const_cast<List *>(alist);
    err_inspect_tag(&t);
    err_write_1("\n");
    return nullptr;
  }
  Sw count = list_length(alist);
  Map tmp;
  if (count < 0 || ! map_init(&tmp, count))
    return nullptr;
  for (Uw i = 0; i < tmp.count; i++) {
    const Tuple *pair = &alist->tag.data.tuple;
    if (! tag_init_copy(tmp.key + i, pair->tag)) {
      map_abandon(&tmp, i, i);
      return nullptr;
    }
    if (! tag_init_copy(tmp.value + i, pair->tag + 1)) {
      map_abandon(&tmp, i + 1, i);
      return nullptr;
    }
    alist = list_next(alist);
  }
  map_sort(&tmp);
  *map = tmp;
  return map;
}

Map * map_init_copy (Map *map, const Map *src)
{
  Map tmp;
  if (! map_init(&tmp, src->count))
    return nullptr;
  for (Uw i = 0; i < src->count; i++) {
    if (! tag_init_copy(tmp.key + i, src->key + i)) {
      map_abandon(&tmp, i, i);
      return nullptr;
    }
    if (! tag_init_copy(tmp.value + i, src->value + i)) {
      map_abandon(&tmp, i + 1, i);
      return nullptr;
    }
  }
  *map = tmp;
  return map;
}

Map * map_init_cast (Map *map, const Sym * const *type, const Tag *tag)
{
  (void) type;
  if (tag->type == TAG_MAP)
    return map_init_copy(map, &tag->data.map);
  err_write_1("map_init_cast: cannot cast ");
  err_write_1(tag_type_to_string(tag->type));
  err_puts(" to Map");
  return nullptr;
}

void map_clean (Map *map)
{
  for (Uw i = 0; i < map->count; i++) {
    tag_clean(map->key + i);
    tag_clean(map->value + i);
  }
  free(map->key);
  free(map->value);
  map->key = nullptr;
  map->value = nullptr;
}

void map_delete (Map *map)
{
  map_clean(map);
  free(map);
}

namespace {

// Below this count a map is sorted in place by insertion; above it,
// by merging runs of that length through a scratch block.
constexpr Uw sort_run = 16;

bool key_before (const Map *map, Uw a, Uw b)
{
  return compare_tag(map->key + a, map->key + b) < 0;
}

// Insertion sort of the pairs [from, to): a pair moves left only past
// keys that it orders strictly before, so equal keys keep their order.
void sort_insertion (Map *map, Uw from, Uw to)
{
  for (Uw i = from + 1; i < to; i++) {
    Uw j = i;
    while (j > from && key_before(map, i, j - 1))
      j--;
    if (j == i)
      continue;
    Tag k = map->key[i];
    Tag v = map->value[i];
    memmove(map->key + j + 1, map->key + j, (i - j) * sizeof(Tag));
    memmove(map->value + j + 1, map->value + j, (i - j) * sizeof(Tag));
    map->key[j] = k;
    map->value[j] = v;
  }
}

// Merges the sorted pairs [from, mid) and [mid, to) through the
// scratch blocks; on equal keys the left pair comes first.
void sort_merge (Map *map, Tag *keys, Tag *values, Uw from, Uw mid, Uw to)
{
  Uw n = mid - from;
  memcpy(keys, map->key + from, n * sizeof(Tag));
  memcpy(values, map->value + from, n * sizeof(Tag));
  Uw i = 0, j = mid, k = from;
  while (i < n && j < to) {
    if (compare_tag(map->key + j, keys + i) < 0) {
      map->key[k] = map->key[j];
      map->value[k++] = map->value[j++];
    }
    else {
      map->key[k] = keys[i];
      map->value[k++] = values[i++];
    }
  }
  memcpy(map->key + k, keys + i, (n - i) * sizeof(Tag));
  memcpy(map->value + k, values + i, (n - i) * sizeof(Tag));
}

} // namespace

Map * map_sort (Map *map)
{
  // Stable: equal keys keep the order they were given in.
  Uw count = map->count;
  Tag *keys = count > sort_run ?
    static_cast<Tag *>(malloc(count * sizeof(Tag))) : nullptr;
  Tag *values = keys ?
    static_cast<Tag *>(malloc(count * sizeof(Tag))) : nullptr;
  if (! values) {
    // Small, or no scratch memory: insertion sort serves alone.
    free(keys);
    sort_insertion(map, 0, count);
    return map;
  }
  for (Uw from = 0; from < count; from += sort_run)
    sort_insertion(map, from,
                   count - from < sort_run ? count : from + sort_run);
  for (Uw width = sort_run; width < count; width *= 2)
    for (Uw from = 0; from + width < count; from += 2 * width) {
      Uw to = count - from < 2 * width ? count : from + 2 * width;
      sort_merge(map, keys, values, from, from + width, to);
    }
  free(keys);
  free(values);
  return map;
}

namespace {

// The position of the first key equal to a fixed-width key whose cell
// holds a T: a key of its own type compares as a T, another
// fixed-width key by its exact value, as the total order compares them
// both, and any other key through compare_tag.
template <typename T>
bool index_fixed (const Map *map, const Tag *key, T x, Uw *dest)
{
  using namespace tag_arith;
  // Read once: the loop's stores cannot change them.
  const TagType type = key->type;
  const Tag *first = map->key;
  const Tag *end = first + map->count;
  for (const Tag *k = first; k != end; k++) {
    if (k->type == type) {
      T y;
      memcpy(&y, &k->data, sizeof(T));
      if (x != y)
        continue;
    }
    else if (is_fixed(k->type) ? fixed_value(k) != fixed_value(key)
             : compare_tag(key, k) != 0)
      continue;
    *dest = static_cast<Uw>(k - first);
    return true;
  }
  return false;
}

} // namespace

Uw * map_index (const Map *map, const Tag *key, Uw *dest)
{
  bool found = false;
  switch (key->type) {
  case TAG_U8:  found = index_fixed(map, key, key->data.u8, dest);  break;
  case TAG_S8:  found = index_fixed(map, key, key->data.s8, dest);  break;
  case TAG_U16: found = index_fixed(map, key, key->data.u16, dest); break;
  case TAG_S16: found = index_fixed(map, key, key->data.s16, dest); break;
  case TAG_U32: found = index_fixed(map, key, key->data.u32, dest); break;
  case TAG_S32: found = index_fixed(map, key, key->data.s32, dest); break;
  case TAG_U64: found = index_fixed(map, key, key->data.u64, dest); break;
  case TAG_S64: found = index_fixed(map, key, key->data.s64, dest); break;
  case TAG_UW:  found = index_fixed(map, key, key->data.uw, dest);  break;
  case TAG_SW:  found = index_fixed(map, key, key->data.sw, dest);  break;
  default:
    for (Uw i = 0; i < map->count; i++)
      if (compare_tag(key, map->key + i) == 0) {
        *dest = i;
        return dest;
      }
  }
  return found ? dest : nullptr;
}

Tag * map_get (const Map *map, const Tag *key, Tag *dest)
{
  Uw i;
  if (! map_index(map, key, &i))
    return nullptr;
  Tag tmp;
  if (! tag_init_copy(&tmp, map->value + i))
    return nullptr;
  *dest = tmp;
  return dest;
}

const Sym ** map_get_type (const Map *map, const Tag *key, const Sym **dest)
{
  Uw i;
  if (! map_index(map, key, &i)) {
    err_write_1("map_get_type: ");
    err_inspect_tag(key);
    err_puts(": key not found");
    return nullptr;
  }
  return tag_type(map->value + i, dest);
}

const Sym ** map_get_var_type (const Map *map, const Tag *key,
                               const Sym **dest)
{
  Uw i;
  if (! map_index(map, key, &i)) {
    // A map may hold request data: its type, never its contents.
    err_puts("map_get_var_type: key not found in Map:");
    err_inspect_tag(key);
    err_write_1("\n");
    return nullptr;
  }
  return tag_type_var(map->value + i, dest);
}

Tag * map_access (const Map *map, const List *key_path, Tag *dest)
{
  const List *rest = key_path_rest(key_path);
  if (! rest) {
    if (! map_get(map, &key_path->tag, dest))
      tag_init_void(dest);
    return dest;
  }
  Tag tmp;
  if (! map_get(map, &key_path->tag, &tmp)) {
    err_write_1("map_access: map_get(Map, ");
    err_inspect_tag(&key_path->tag);
    err_puts(")");
    return nullptr;
  }
  Tag *r = key_path_access(&tmp, rest, dest);
  tag_clean(&tmp);
  return r;
}

namespace {

// Whether the keys stand in ascending order, as every constructor puts
// them.
bool is_sorted (const Map *map)
{
  for (Uw i = 1; i < map->count; i++)
    if (compare_tag(map->key + i - 1, map->key + i) > 0)
      return false;
  return true;
}

// Where a key absent from a sorted map goes: after every smaller key,
// found by binary search.
Uw insertion_point (const Map *map, const Tag *key)
{
  Uw lo = 0, hi = map->count;
  while (lo < hi) {
    Uw mid = lo + (hi - lo) / 2;
    if (compare_tag(map->key + mid, key) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

} // namespace

Map * map_put (const Map *map, const Tag *key, const Tag *value, Map *dest)
{
  Uw k;
  bool present = map_index(map, key, &k);
  Map tmp;
  if (! map_init(&tmp, map->count + (present ? 0 : 1)))
    return nullptr;
  // An added pair takes its sorted place at once in a sorted map;
  // another map is sorted whole afterwards, as before. The cells come
  // zeroed, that is void: a failure releases them all.
  bool sorted = ! present && is_sorted(map);
  Uw at = present ? map->count : sorted ? insertion_point(map, key)
    : map->count;
  for (Uw i = 0, j = 0; i < map->count; i++, j++) {
    if (j == at)
      j++;
    if (! tag_init_copy(tmp.key + j, map->key + i)) {
      map_abandon(&tmp, tmp.count, tmp.count);
      return nullptr;
    }
    if (! tag_init_copy(tmp.value + j,
                        present && i == k ? value : map->value + i)) {
      map_abandon(&tmp, tmp.count, tmp.count);
      return nullptr;
    }
  }
  if (! present) {
    if (! tag_init_copy(tmp.key + at, key)) {
      map_abandon(&tmp, tmp.count, tmp.count);
      return nullptr;
    }
    if (! tag_init_copy(tmp.value + at, value)) {
      map_abandon(&tmp, tmp.count, tmp.count);
      return nullptr;
    }
    if (! sorted)
      map_sort(&tmp);
  }
  *dest = tmp;
  return dest;
}


Map * map_put_move (Map *map, Tag *key, Tag *value)
{
  Uw k;
  if (map_index(map, key, &k)) {
    tag_clean(map->value + k);
    map->value[k] = *value;
    tag_init_void(value);
    return map;
  }
  // Both blocks grow first: a failure leaves the map as it was.
  Uw count = map->count + 1;
  Tag *keys = static_cast<Tag *>(realloc(map->key, count * sizeof(Tag)));
  if (! keys) {
    err_puts("alloc: failed to allocate memory");
    return nullptr;
  }
  map->key = keys;
  Tag *values = static_cast<Tag *>(realloc(map->value,
                                           count * sizeof(Tag)));
  if (! values) {
    err_puts("alloc: failed to allocate memory");
    return nullptr;
  }
  map->value = values;
  bool sorted = is_sorted(map);
  Uw at = sorted ? insertion_point(map, key) : map->count;
  memmove(keys + at + 1, keys + at, (map->count - at) * sizeof(Tag));
  memmove(values + at + 1, values + at, (map->count - at) * sizeof(Tag));
  keys[at] = *key;
  values[at] = *value;
  map->count = count;
  tag_init_void(key);
  tag_init_void(value);
  if (! sorted)
    map_sort(map);
  return map;
}
