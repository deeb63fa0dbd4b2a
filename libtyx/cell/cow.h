/* tyx: Cow, a reference-counted copy-on-write cell: a read-write
 * version in front of the read-only versions, newest first. */
#ifndef TYX_COW_H
#define TYX_COW_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Cow * cow_init (Cow *cow, const Sym *type);
TYX_API Cow * cow_new (const Sym *type);
TYX_API Cow * cow_init_copy (Cow *cow, const Cow *src);
TYX_API Cow * cow_new_copy (const Cow *src);
/* Makes only the read-write version, unlike cow_init_cast, which also freezes the converted value. */
TYX_API Cow * cow_init_tag_copy (Cow *cow, const Sym *type,
                                 const Tag *value);
TYX_API Cow * cow_new_tag_copy (const Sym *type, const Tag *value);
TYX_API Cow * cow_init_cast (Cow *cow, const Sym * const *type,
                             const Tag *src);
TYX_API Cow * cow_new_cast (const Sym * const *type, const Tag *src);
TYX_API Cow * cow_new_ref (Cow *cow);
TYX_API void  cow_delete (Cow *cow);
TYX_API void  cow_clean (Cow *cow);
/* A new value written by cow_thaw_copy is seen by cow_read_only only after cow_freeze. */
TYX_API Cow * cow_freeze (Cow *cow);
TYX_API Cow * cow_freeze_copy (Cow *cow, const Tag *value);
TYX_API Cow * cow_thaw (Cow *cow);
TYX_API Cow * cow_thaw_copy (Cow *cow, const Tag *value);
/* Both readers return tags still owned by the cell: the caller must not clean them or use them
   after the cell is gone. */
TYX_API Tag * cow_read_only (Cow *cow);
TYX_API Tag * cow_read_write (Cow *cow);

TYX_EXTERN_C_END

#endif
