/* tyx: builtins that print and convert values for programs. */
#ifndef TYX_TYX_VALUE_H
#define TYX_TYX_VALUE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw tyx_puts (const Tag *value);
/* The text of a value: a List's elements joined, a Str copied, any
 * other value as str_init_cast gives it. */
TYX_API Str * tyx_str (const Tag *value, Str *dest);

TYX_EXTERN_C_END

#endif
