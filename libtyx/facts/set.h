/* tyx: chained hash sets of facts, tags and unsigned words. The
 * items own a copy of their element; the set owns its items. */
#ifndef TYX_SET_H
#define TYX_SET_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Hash sets: one template, three element types. The element is the
 * first field of an item, so an item pointer is an element pointer. */
typedef struct set_item__fact   SetItem__fact;
typedef struct set_item__tag    SetItem__tag;
typedef struct set_item__uw     SetItem__uw;
typedef struct set__fact        Set__fact;
typedef struct set__tag         Set__tag;
typedef struct set__uw          Set__uw;
typedef struct set_cursor__fact SetCursor__fact;
typedef struct set_cursor__tag  SetCursor__tag;
typedef struct set_cursor__uw   SetCursor__uw;

struct set_item__fact {
  Fact data;
  U64 hash;
  SetItem__fact *next;
  U64 usage;
};

struct set_item__tag {
  Tag data;
  U64 hash;
  SetItem__tag *next;
  U64 usage;
};

struct set_item__uw {
  Uw data;
  U64 hash;
  SetItem__uw *next;
  U64 usage;
};

struct set__fact {
  U64 collisions;
  U64 count;
  SetItem__fact **buckets;
  U64 max;
};

struct set__tag {
  U64 collisions;
  U64 count;
  SetItem__tag **buckets;
  U64 max;
};

struct set__uw {
  U64 collisions;
  U64 count;
  SetItem__uw **buckets;
  U64 max;
};

struct set_cursor__fact {
  Set__fact *set;
  U64 index;
  SetItem__fact *item;
  U64 count;
};

struct set_cursor__tag {
  Set__tag *set;
  U64 index;
  SetItem__tag *item;
  U64 count;
};

struct set_cursor__uw {
  Set__uw *set;
  U64 index;
  SetItem__uw *item;
  U64 count;
};

/* Set items of one size handed out in order from slabs and taken back
 * for reuse; the slabs are freed together. */
typedef struct set_pool SetPool;

struct set_pool {
  void *free;          /* items taken back, chained by their first word */
  void *slabs;         /* chained by their first word */
  char *next;          /* the unused rest of the newest slab */
  char *end;
  Uw size;             /* of an item */
  Uw slab_items;       /* items of the next slab */
};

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
