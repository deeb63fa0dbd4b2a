/* tyx: operations on whole lists, each list taken by the address of
 * the variable that holds it: walking with a callable, sorting,
 * de-duplication, reversal, slicing, appending and counting. A result
 * is new, holds copies and goes to the destination, which a failure
 * leaves untouched. */
#ifndef TYX_PLIST_H
#define TYX_PLIST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Calling back: the callable gets each element in turn. */
TYX_API Bool *  plist_all (List * const *list, Callable * const *callable,
                           Bool *dest);
TYX_API Bool *  plist_each (List * const *list, Callable * const *callable,
                            Bool *dest);
TYX_API List ** plist_filter (List * const *list,
                              Callable * const *callable, List **dest);
TYX_API Tag *   plist_find_if (List * const *list,
                               Callable * const *callable, Tag *dest);
TYX_API List ** plist_map (List * const *list, Callable * const *callable,
                           List **dest);
TYX_API List ** plist_sort_by (List * const *list,
                               Callable * const *compare, List **dest);

/* Reordering and selecting. */
TYX_API List ** plist_sort (List * const *list, List **dest);
TYX_API List ** plist_unique (List * const *list, List **dest);
TYX_API List ** plist_reverse (List * const *list, List **dest);
TYX_API List ** plist_slice (List * const *list, const Tag *start,
                             const Tag *end, List **dest);
TYX_API Tag *   plist_last (List * const *list, Tag *dest);
TYX_API Bool *  plist_has (List * const *list, const Tag *item, Bool *dest);

/* In place. */
TYX_API List ** plist_remove_void (List **list);
TYX_API List ** plist_tail (List **list);
TYX_API void    plist_clean (List **list);

/* Constructors. */
TYX_API List ** plist_init_copy (List **dest, List * const *src);
TYX_API List ** plist_init_cast (List **dest, const Sym * const *type,
                                 const Tag *tag);
TYX_API List ** plist_init_append (List **dest, List * const *a,
                                   List * const *b);
TYX_API List ** plist_init_append_one (List **dest, List * const *list,
                                       const Tag *tag);
TYX_API List ** plist_init_count (List **dest, const Tag *count);

TYX_EXTERN_C_END

#endif
