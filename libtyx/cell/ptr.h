/* tyx: Ptr, a raw address its holder never frees. */
#ifndef TYX_PTR_H
#define TYX_PTR_H

#include "libtyx/base/types.h"

/* Declares slots and heap holders for a borrowed address; copies duplicate the address alone. */
TYX_EXTERN_C_BEGIN

TYX_API void ** ptr_init (void **ptr, void *address);
TYX_API void ** ptr_init_cast (void **ptr, const Sym * const *type,
                               const Tag *src);
TYX_API void ** ptr_init_copy (void **ptr, void * const *src);
TYX_API void ** ptr_new (void *address);
TYX_API void ** ptr_new_copy (void * const *src);
/* Frees the holder made by ptr_new or ptr_new_copy, not the address inside. */
TYX_API void    ptr_delete (void **ptr);

TYX_EXTERN_C_END

#endif
