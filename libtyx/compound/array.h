/* tyx: n-dimensional typed arrays over raw typed data. */
#ifndef TYX_ARRAY_H
#define TYX_ARRAY_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Array * array_init (Array *array, const Sym *array_type,
                            Uw dimension_count, const Uw *dimensions);
TYX_API Array * array_allocate (Array *array);
TYX_API void    array_free (Array *array);
TYX_API void    array_clean (Array *array);
TYX_API void *  array_data (const Array *array, const Uw *address);
TYX_API Array * array_data_set (Array *array, const Uw *address,
                                const void *value);
TYX_API Tag *   array_data_tag (const Array *array, const Array *address,
                                Tag *dest);
TYX_API Tag *   array_access (const Array *array, List **key_path,
                              Tag *dest);
/* The element of an array cell at the address an array cell of Uw
 * holds: the operator []. */
TYX_API Tag *   tag_brackets (const Tag *a, const Tag *address, Tag *dest);
TYX_API Array * array_init_copy (Array *array, const Array *src);
TYX_API Array * array_init_copy_shallow (Array *array, const Array *src);
TYX_API Array * array_init_void (Array *array);
TYX_API Array * array_init_cast (Array *array, const Sym * const *type,
                                 const Tag *src);

/* A list converted element by element into a one-dimensional array. */
TYX_API Array * list_to_array (const List *list, const Sym *array_type,
                               Array *dest);

TYX_EXTERN_C_END

#endif
