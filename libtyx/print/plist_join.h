/* tyx: a list joined into text, the elements' texts with a separator
 * between them. */
#ifndef TYX_PLIST_JOIN_H
#define TYX_PLIST_JOIN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Str * plist_join (List * const *list, const Str *separator,
                          Str *dest);

TYX_EXTERN_C_END

#endif
