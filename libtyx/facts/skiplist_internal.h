/* tyx: skiplist helpers for the skiplist itself and the tests: the
 * height that a uniform draw gives, and a predecessor search that
 * allocates nothing. Not exported. */
#ifndef TYX_SKIPLIST_INTERNAL_H
#define TYX_SKIPLIST_INTERNAL_H

#include "libtyx/facts/skiplist.h"

static inline U8 skiplist_height_for__fact (const Skiplist__fact *skiplist,
                                            U64 r)
{
  U8 i = 0;
  while (i < skiplist->max_height - 1 && r > skiplist->height_table[i])
    i++;
  return (U8) (skiplist->max_height - i);
}

/* Fills a predecessor record that the caller provides (height
 * `max_height`), as skiplist_pred__fact does without allocating. */
void skiplist_pred_fill__fact (const Skiplist__fact *skiplist,
                               const Fact *fact, SkiplistNode__fact *pred);

#endif
