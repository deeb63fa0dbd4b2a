/* tyx: frame bindings that take a value over instead of copying it.
 * Internal C++ header, not exported. */
#ifndef TYX_FRAME_INTERNAL_H
#define TYX_FRAME_INTERNAL_H

#include "libtyx/base/types.h"

/* frame_replace with the value moved into the binding: on success
 * `value` is left void, as if copied and then cleaned; on failure it
 * is still the caller's. */
Frame * frame_replace_move (Frame *frame, const Sym *name, Tag *value);

#endif
