/* tyx: List, a chain of heap nodes, each an element and a
 * continuation. A list value is the pointer to its first node, NULL
 * being the empty list; a continuation that is not a List is the
 * dotted tail. */
#ifndef TYX_LIST_H
#define TYX_LIST_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Building nodes in front of a list, which the node takes over. */
TYX_API List * list_init (List *list, List *next);
TYX_API List * list_new (List *next);
TYX_API List * list_init_bool (List *list, Bool value, List *next);
TYX_API List * list_new_bool (Bool value, List *next);
TYX_API List * list_init_tag_copy (List *list, const Tag *tag, List *next);
TYX_API List * list_new_tag_copy (const Tag *tag, List *next);
TYX_API List * list_new_uw_reduce (Uw value, List *next);
TYX_API List * list_new_list (List *list, List *next);
TYX_API List * list_new_ref (List *list);
TYX_API List * list_new_copy_all (const List *list);

/* Releasing. */
TYX_API void   list_clean (List *list);
TYX_API List * list_delete (List *list);
TYX_API List * list_delete_all (List *list);
TYX_API void   list_f_clean (List **field);

/* Walking and testing. */
TYX_API List * list_next (const List *list);
/* The node after list, or NULL at the end and before a dotted tail: the
 * most frequent step of the runtime, given here to be inlined; the
 * library holds the same body for a caller that takes its address or
 * does not inline. */
#ifndef TYX_LIST_NEXT_OUT_OF_LINE
__attribute__((gnu_inline)) extern inline List *
list_next (const List *list)
{
  return list && list->next.type == TAG_PLIST ? list->next.data.plist : 0;
}
#endif
TYX_API Sw     list_length (const List *list);
TYX_API Tag *  list_at (const List *list, Uw position, Tag *dest);
TYX_API Tag *  list_access (const List *list, const List *key_path,
                            Tag *dest);
TYX_API bool   list_has (const List *list, const Tag *item);
TYX_API bool   list_is_alist (const List *list);
TYX_API bool   tag_is_alist (const Tag *tag);
TYX_API bool   list_is_plist (const List *list);
TYX_API Sw     list_length_until_cycle (const List *list, bool *cycle);
TYX_API bool * list_has_cycle (const List *list, bool *dest);

TYX_EXTERN_C_END

#endif
