/* tyx: maps: parallel blocks of key and value tags, sorted by key by
 * their constructors; lookups find the first equal key. */
#ifndef TYX_MAP_H
#define TYX_MAP_H

#include "libtyx/base/types.h"

/* Constructors given source data, and map_put, fill a new map with copied tags, which map_clean
   later releases. Lookups and map_access go through map_index, a linear scan that does not rely on
   sorted keys. */
TYX_EXTERN_C_BEGIN

TYX_API Map * map_init (Map *map, Uw count);
TYX_API Map * map_new (Uw count);
/* Duplicate keys all stay, in the order given, because the sort is stable: keys 1, 1 with values
   5, 6 look up 5. */
TYX_API Map * map_init_from_lists (Map *map, const List *keys,
                                   const List *values);
TYX_API Map * map_new_from_lists (const List *keys, const List *values);
TYX_API Map * map_init_from_alist (Map *map, const List *alist);
TYX_API Map * map_init_copy (Map *map, const Map *src);
TYX_API Map * map_init_cast (Map *map, const Sym * const *type,
                             const Tag *tag);
TYX_API void  map_clean (Map *map);
TYX_API void  map_delete (Map *map);
TYX_API Map * map_sort (Map *map);
TYX_API Tag * map_get (const Map *map, const Tag *key, Tag *dest);
TYX_API Uw *  map_index (const Map *map, const Tag *key, Uw *dest);
TYX_API const Sym ** map_get_type (const Map *map, const Tag *key,
                                   const Sym **dest);
TYX_API const Sym ** map_get_var_type (const Map *map, const Tag *key,
                                       const Sym **dest);
/* A missing last key gives Void; a missing earlier key is reported and gives NULL. */
TYX_API Tag * map_access (const Map *map, const List *key_path, Tag *dest);
TYX_API Map * map_put (const Map *map, const Tag *key, const Tag *value,
                       Map *dest);

TYX_EXTERN_C_END

#endif
