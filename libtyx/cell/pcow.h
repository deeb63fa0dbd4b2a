/* tyx: the Cow slot: every holder shares the cell by reference, in
 * copy mode too. */
#ifndef TYX_PCOW_H
#define TYX_PCOW_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Cow ** pcow_init (Cow **dest, const Sym *type);
TYX_API Cow ** pcow_init_cast (Cow **dest, const Sym * const *type,
                              const Tag *src);
TYX_API Cow ** pcow_init_copy (Cow **dest, Cow * const *src);
TYX_API void   pcow_clean (Cow **slot);
TYX_API Tag *  pcow_assign (Cow * const *slot, const Tag *value, Tag *dest);

/* Assignment to a Cow or a Var cell; NULL after a report for any other
 * cell. */
TYX_API Tag *  tag_assign (const Tag *target, const Tag *value, Tag *dest);

TYX_EXTERN_C_END

#endif
