/* tyx: what the facts layer's own files share about a database's
 * interned values. Internal C++ header, not exported. */
#ifndef TYX_FACTS_INTERNAL_H
#define TYX_FACTS_INTERNAL_H

#include "libtyx/facts/facts.h"

/* One more use of each of the three interned values of a stored fact,
 * so that they outlive the fact's removal; each is given back with
 * facts_release_values, which frees a value no longer used. */
void facts_keep_values (const Fact *fact);
void facts_release_values (Facts *facts, const Fact *fact);

#endif
