/* tyx: builtins that print and convert values for programs. */
#ifndef TYX_TYX_VALUE_H
#define TYX_TYX_VALUE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw tyx_puts (const Tag *value);

TYX_EXTERN_C_END

#endif
