/* tyx: key characters of the macOS window system as xkbcommon key
 * symbols, so that cairo windows see the same keys there as on X11.
 *
 * Ownership: nothing is held; a pure table. */
#ifndef TYX_QUARTZ_TO_XKBCOMMON_H
#define TYX_QUARTZ_TO_XKBCOMMON_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

/* The key symbol of the first UTF-16 code unit of a key event's
 * characters: Tab, Return, Escape, Delete (as BackSpace), small letters,
 * digits and the unshifted punctuation as themselves, the arrow keys
 * and F1 to F12; 0 for everything else (space and capitals among
 * them). */
TYX_API U32 quartz_to_xkbcommon (U16 c);

TYX_EXTERN_C_END

#endif
