/* tyx: the update of a map that its one holder changes in place;
 * not exported. */
#ifndef TYX_MAP_INTERNAL_H
#define TYX_MAP_INTERNAL_H

#include "libtyx/base/types.h"

/* map_put done on the map itself, for a holder that would drop the old
 * map at once, in the order map_put gives: the value cell moves in and
 * is left Void, and so does the key cell when the key is added (a
 * present key stays as it was, the caller's to release). NULL on a
 * failed allocation, with the map, key and value as they were. */
Map * map_put_move (Map *map, Tag *key, Tag *value);

#endif
