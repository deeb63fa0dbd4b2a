/* tyx: Unquote, a form to evaluate inside a quote, held in one owned
 * heap cell. */
#ifndef TYX_UNQUOTE_H
#define TYX_UNQUOTE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Unquote * unquote_init (Unquote *unquote, const Tag *src);
TYX_API Unquote * unquote_init_copy (Unquote *unquote, const Unquote *src);
TYX_API Unquote * unquote_init_cast (Unquote *unquote, const Tag *src);
TYX_API void      unquote_clean (Unquote *unquote);

TYX_EXTERN_C_END

#endif
