/* tyx: Pointer, a typed address with its pointer and target types. */
#ifndef TYX_POINTER_H
#define TYX_POINTER_H

#include "libtyx/base/types.h"

/* Declares the calls that fill a Pointer from its two types and an address, from a cell, or from
   another Pointer, and the one that goes from a Pointer to a cell. */
TYX_EXTERN_C_BEGIN

TYX_API Pointer * pointer_init (Pointer *pointer, const Sym *pointer_type,
                                const Sym *target_type, void *address);
TYX_API Pointer * pointer_init_cast (Pointer *pointer,
                                     const Sym * const *type,
                                     const Tag *src);
TYX_API Pointer * pointer_init_copy (Pointer *pointer, const Pointer *src);
TYX_API Tag *     pointer_deref (const Pointer *pointer, Tag *dest);

TYX_EXTERN_C_END

#endif
