/* tyx: the hash the value sets of the facts databases file values
 * under. Internal C++ header, not exported. */
#ifndef TYX_HASH_INTERNAL_H
#define TYX_HASH_INTERNAL_H

#include "libtyx/base/types.h"

/* A hash of the same value identity as hash_tag: it reads what
 * hash_tag feeds (the type and the same parts), so values hash_tag
 * takes alike hash alike, and the type keeps equal values of two types
 * apart. Symbols, strings, identifiers, fixed-width numbers, floats,
 * booleans, characters, void, and tuples and lists of these are mixed
 * word by word; any other value is digested by tag_hash_uw. It is
 * never stored nor shown, so it may change with the build. NULL after
 * tag_hash_uw's report when the value cannot be hashed. */
Uw * tag_hash_set (const Tag *tag, Uw *dest);

#endif
