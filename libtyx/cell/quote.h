/* tyx: Quote, a quoted form held in one owned heap cell. */
#ifndef TYX_QUOTE_H
#define TYX_QUOTE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Quote * quote_init (Quote *quote, const Tag *src);
TYX_API Quote * quote_init_copy (Quote *quote, const Quote *src);
TYX_API Quote * quote_init_cast (Quote *quote, const Sym **type,
                                 const Tag *src);
TYX_API void    quote_clean (Quote *quote);

TYX_EXTERN_C_END

#endif
