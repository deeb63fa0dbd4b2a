/* tyx: skiplists of facts, ordered by a compare callback. They point
 * at facts they do not own. */
#ifndef TYX_SKIPLIST_H
#define TYX_SKIPLIST_H

#include "libtyx/base/types.h"

/* Keeps facts in sorted order: level 0 links every node, and higher levels link fewer of them to
   shorten searches. Insertion and removal walk down from the head, note the last smaller node on
   each level and relink there. A list made by new ends with delete, one set up by init ends with
   clean. Listed facts must stay alive and keep their order, since searches read them. */
TYX_EXTERN_C_BEGIN

/* Skiplist of facts; the record and its height table are one
 * allocation, as is a node and its links. */
typedef struct skiplist_node__fact SkiplistNode__fact;
typedef struct skiplist__fact      Skiplist__fact;
/* Negative when a sorts before b, positive when after; 0 makes b a duplicate of a. */
typedef S8 (*f_skiplist_compare__fact) (const Fact *a, const Fact *b);

struct skiplist_node__fact {
  Fact *fact;
  U8 height;
  /* Only the levels below height exist. */
  SkiplistNode__fact *next[];
};

struct skiplist__fact {
  /* A node of max_height without a fact, never passed to compare. */
  SkiplistNode__fact *head;
  f_skiplist_compare__fact compare;
  U64 length;
  U8 max_height;
  /* Ascending limits, one per level; the last one is the top of the height draw. */
  U64 height_table[];
};

TYX_API Skiplist__fact * skiplist_new__fact (U8 max_height, F64 spacing);
TYX_API Skiplist__fact * skiplist_init__fact (Skiplist__fact *skiplist,
                                              U8 max_height, F64 spacing);
TYX_API Skiplist__fact * skiplist_height_table_init__fact
  (Skiplist__fact *skiplist, F64 spacing);
TYX_API void skiplist_delete__fact (Skiplist__fact *skiplist);
TYX_API void skiplist_clean__fact (Skiplist__fact *skiplist);
TYX_API void skiplist_remove_all__fact (Skiplist__fact *skiplist);
TYX_API SkiplistNode__fact * skiplist_insert__fact (Skiplist__fact *skiplist,
                                                    Fact *fact);
TYX_API bool skiplist_remove__fact (Skiplist__fact *skiplist,
                                    const Fact *fact);
TYX_API SkiplistNode__fact * skiplist_find__fact
  (const Skiplist__fact *skiplist, const Fact *fact);
TYX_API SkiplistNode__fact * skiplist_pred__fact
  (const Skiplist__fact *skiplist, const Fact *fact);
TYX_API U8 skiplist_random_height__fact (const Skiplist__fact *skiplist);
TYX_API SkiplistNode__fact * skiplist_node_new__fact (Fact *fact, U8 height);
TYX_API SkiplistNode__fact * skiplist_node_init (SkiplistNode__fact *node,
                                                 Fact *fact, U8 height);
TYX_API void skiplist_node_delete__fact (SkiplistNode__fact *node);
TYX_API SkiplistNode__fact * skiplist_node_insert__fact
  (SkiplistNode__fact *node, SkiplistNode__fact *pred);

TYX_EXTERN_C_END

#endif
