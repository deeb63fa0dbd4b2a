/* tyx: the language's counter builtins: read a counter, increase or
 * decrease it by an amount the builtin evaluates. */
#ifndef TYX_TYX_COUNTER_H
#define TYX_TYX_COUNTER_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * tyx_counter_get (const Ident *ident, Tag *dest);
TYX_API Tag * tyx_counter_increase (const Ident *ident, Tag *amount,
                                    Tag *dest);
TYX_API Tag * tyx_counter_decrease (const Ident *ident, Tag *amount,
                                    Tag *dest);

TYX_EXTERN_C_END

#endif
