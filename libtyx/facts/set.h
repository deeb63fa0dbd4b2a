/* tyx: chained hash sets of facts, tags and unsigned words. The
 * items own a copy of their element; the set owns its items. */
#ifndef TYX_SET_H
#define TYX_SET_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

#define TYX_SET_DECLARE(SUFFIX, ELEMENT_ARG, ELEMENT_PTR)                      \
  TYX_API Set##SUFFIX * set_init##SUFFIX (Set##SUFFIX *set, Uw max);         \
  TYX_API void set_clean##SUFFIX (Set##SUFFIX *set);                         \
  TYX_API SetItem##SUFFIX * set_add##SUFFIX (Set##SUFFIX *set,               \
                                             ELEMENT_ARG data);              \
  TYX_API SetItem##SUFFIX * set_add_h##SUFFIX (Set##SUFFIX *set,             \
                                               ELEMENT_ARG data, Uw hash);   \
  TYX_API SetItem##SUFFIX * set_add_collision##SUFFIX                        \
    (Set##SUFFIX *set, ELEMENT_ARG data, Uw hash, SetItem##SUFFIX *head);    \
  TYX_API SetItem##SUFFIX * set_get##SUFFIX (const Set##SUFFIX *set,         \
                                             ELEMENT_ARG data);              \
  TYX_API SetItem##SUFFIX * set_get_h##SUFFIX (const Set##SUFFIX *set,       \
                                               ELEMENT_ARG data, Uw hash);   \
  TYX_API SetItem##SUFFIX * set_get_hash##SUFFIX (const Set##SUFFIX *set,    \
                                                  Uw hash);                  \
  TYX_API SetItem##SUFFIX * set_get_hash_next##SUFFIX                        \
    (const SetItem##SUFFIX *item);                                           \
  TYX_API bool * set_has##SUFFIX (const Set##SUFFIX *set, ELEMENT_ARG data,  \
                                  bool *found);                              \
  TYX_API bool set_remove##SUFFIX (Set##SUFFIX *set, ELEMENT_ARG data);      \
  TYX_API bool set_remove_item##SUFFIX (Set##SUFFIX *set,                    \
                                        SetItem##SUFFIX *item);              \
  TYX_API void set_remove_all##SUFFIX (Set##SUFFIX *set);                    \
  TYX_API Set##SUFFIX * set_resize##SUFFIX (Set##SUFFIX *set, Uw max);       \
  TYX_API SetCursor##SUFFIX * set_cursor_init##SUFFIX                        \
    (Set##SUFFIX *set, SetCursor##SUFFIX *cursor);                           \
  TYX_API SetItem##SUFFIX * set_cursor_next##SUFFIX                          \
    (SetCursor##SUFFIX *cursor);                                             \
  TYX_API SetItem##SUFFIX * set_cursor_next_index##SUFFIX                    \
    (SetCursor##SUFFIX *cursor);                                             \
  TYX_API SetItem##SUFFIX * set_item_new##SUFFIX (ELEMENT_ARG data, Uw hash, \
                                                  SetItem##SUFFIX *next);    \
  TYX_API void set_item_delete##SUFFIX (SetItem##SUFFIX *item);              \
  TYX_API void set_item_delete_all##SUFFIX (SetItem##SUFFIX *item);

TYX_SET_DECLARE(__fact, const Fact *, Fact *)
TYX_SET_DECLARE(__tag, const Tag *, Tag *)
TYX_SET_DECLARE(__uw, Uw, Uw *)

#undef TYX_SET_DECLARE

TYX_EXTERN_C_END

#endif
