/* tyx: _tyx_wait, an exported function that does nothing, for
 * programs and debuggers to bind or break on. */
#ifndef TYX_WAIT_H
#define TYX_WAIT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API void _tyx_wait (void);

TYX_EXTERN_C_END

#endif
