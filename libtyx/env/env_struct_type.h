/* tyx: the environment's cache of struct-type look-ups: what the
 * facts say a module's struct type is, remembered against the stamp
 * of the database the answer was read from. Internal C++ header, not
 * exported. */
#ifndef TYX_ENV_STRUCT_TYPE_H
#define TYX_ENV_STRUCT_TYPE_H

#include "libtyx/base/types.h"
#include "libtyx/env/env.h"

/* One module's answer: whether a (module, :struct_type, _) fact
 * exists and the struct type it holds, borrowed from the database;
 * NULL when there is none or the object is no struct type. A stamp
 * names one state of one database and no stamp is 0, so an entry
 * whose stamp is the database's present one is exactly what a fresh
 * query would give, and an empty entry matches nothing. */
struct StructTypeCacheEntry {
  const Sym *module;
  U64 stamp;
  StructType *st;
  bool found;
};

constexpr Uw STRUCT_TYPE_CACHE_ENTRIES = 64;

struct struct_type_cache {
  StructTypeCacheEntry entry[STRUCT_TYPE_CACHE_ENTRIES];
};

/* Releases the cache; the struct types it names are the database's. */
void env_struct_type_cache_clean (Env *env);

#endif
