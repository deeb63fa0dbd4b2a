/* tyx: stand-in for the generic key-path access (tyx_access), which
 * comes with the evaluator: maps and association lists only. The
 * positional access of other lists and of arrays is not done here.
 * Not exported. */
#ifndef TYX_ACCESS_PENDING_H
#define TYX_ACCESS_PENDING_H

#include "libtyx/base/types.h"

Tag * pending_tyx_access (const Tag *tag, const List *key_path, Tag *dest);

/* The rest of a key path after its first key. */
inline const List * key_path_rest (const List *key_path)
{
  return key_path->next.type == TAG_PLIST ? key_path->next.data.plist
    : nullptr;
}

#endif
