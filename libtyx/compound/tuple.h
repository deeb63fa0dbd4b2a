/* tyx: tuples of two or more owned values, and association lists
 * (lists of {key, value} tuples). */
#ifndef TYX_TUPLE_H
#define TYX_TUPLE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tuple * tuple_init (Tuple *tuple, Uw count);
TYX_API Tuple * tuple_new (Uw count);
TYX_API Tuple * tuple_init_2 (Tuple *tuple, const Tag *a, const Tag *b);
TYX_API Tuple * tuple_init_copy (Tuple *tuple, const Tuple *src);
TYX_API Tuple * tuple_init_cast (Tuple *tuple, const Sym * const *type,
                                 const Tag *tag);
TYX_API void    tuple_clean (Tuple *tuple);
TYX_API void    tuple_delete (Tuple *tuple);

TYX_API Tag * alist_get (const List *alist, const Tag *key, Tag *dest);
TYX_API Tag * alist_access (const List *alist, const List *key_path,
                            Tag *dest);

TYX_EXTERN_C_END

#endif
