/* tyx: the Var slot: every holder of a variable shares it by
 * reference, in copy mode too. */
#ifndef TYX_PVAR_H
#define TYX_PVAR_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Var ** pvar_init (Var **dest, const Sym *type);
TYX_API Var ** pvar_init_cast (Var **dest, const Sym * const *type,
                               const Tag *src);
TYX_API Var ** pvar_init_copy (Var **dest, Var * const *src);
TYX_API void   pvar_clean (Var **slot);

TYX_EXTERN_C_END

#endif
