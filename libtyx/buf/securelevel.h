/* tyx: the process-wide security level, 0 to 3, only ever raised. */
#ifndef TYX_SECURELEVEL_H
#define TYX_SECURELEVEL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Raises the level to `level` (taken as 3 when above) when that is
 * higher; returns the level after the call, so 0 only reads it. */
TYX_API U8 securelevel (U8 level);

TYX_EXTERN_C_END

#endif
