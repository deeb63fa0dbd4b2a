/* tyx: shortcuts of the facts database into its sets. Not exported. */
#ifndef TYX_SET_INTERNAL_H
#define TYX_SET_INTERNAL_H

#include "libtyx/facts/set.h"

/* Adds an element known to be absent, with its hash, without
 * searching the chain again; NULL (set unchanged) when the item cannot
 * be made. */
SetItem__fact * set_add_absent_h__fact (Set__fact *set, const Fact *data,
                                        Uw hash);

/* Rebuilds the chains over `max` buckets in the order a resize gives,
 * moving the items instead of copying them: pointers into the items
 * and their use counts stay valid. NULL (set unchanged) when the new
 * bucket array cannot be allocated. */
Set__fact * set_grow__fact (Set__fact *set, Uw max);
Set__tag * set_grow__tag (Set__tag *set, Uw max);

#endif
