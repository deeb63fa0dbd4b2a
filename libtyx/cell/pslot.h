/* tyx: slot adaptors of the records held by one pointer whose copy
 * and release rules are simple: Ptag (never owned by a cell), Complex
 * (always deep-copied), Facts* (always shared), Buf (owned by its one holder) and the cast
 * refusal of Callable. */
#ifndef TYX_PSLOT_H
#define TYX_PSLOT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag **       ptag_init_copy (Tag **dest, Tag * const *src);
TYX_API Tag **       ptag_init_cast (Tag **dest, const Sym * const *type,
                                     const Tag *src);
TYX_API void         ptag_clean (Tag **slot);

TYX_API Complex **   pcomplex_init (Complex **dest);
TYX_API Complex **   pcomplex_init_cast (Complex **dest,
                                         const Sym * const *type,
                                         const Tag *src);
TYX_API Complex **   pcomplex_init_copy (Complex **dest,
                                         Complex * const *src);
TYX_API void         pcomplex_clean (Complex **slot);

TYX_API Facts **     pfacts_init (Facts **dest);
TYX_API Facts **     pfacts_init_cast (Facts **dest,
                                       const Sym * const *type,
                                       const Tag *src);
TYX_API Facts **     pfacts_init_copy (Facts **dest, Facts * const *src);
TYX_API void         pfacts_clean (Facts **slot);

TYX_API Buf **       pbuf_init_alloc (Buf **dest, const Tag *size);
TYX_API void         pbuf_clean (Buf **slot);

TYX_API Callable **  pcallable_init_cast (Callable **dest,
                                          const Sym * const *type,
                                          const Tag *src);

TYX_EXTERN_C_END

#endif
