/* tyx: PtrFree, the address of a heap block its holder owns. */
#ifndef TYX_PTR_FREE_H
#define TYX_PTR_FREE_H

#include "libtyx/base/types.h"

/* Declares slots and heap holders for an address that is freed with its holder. Copies start out
   null, so the source keeps the block. */
TYX_EXTERN_C_BEGIN

TYX_API void ** ptr_free_init (void **ptr, void *address);
TYX_API void ** ptr_free_init_cast (void **ptr, const Sym * const *type,
                                    const Tag *src);
TYX_API void ** ptr_free_init_copy (void **ptr, void * const *src);
TYX_API void ** ptr_free_new (void *address);
TYX_API void ** ptr_free_new_copy (void * const *src);
TYX_API void    ptr_free_clean (void **ptr);
/* Frees the block first and then the holder itself. */
TYX_API void    ptr_free_delete (void **ptr);

TYX_EXTERN_C_END

#endif
