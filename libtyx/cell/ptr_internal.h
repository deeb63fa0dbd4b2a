/* tyx: helpers shared by the address types; not exported. */
#ifndef TYX_PTR_INTERNAL_H
#define TYX_PTR_INTERNAL_H

#include <cstring>
#include "libtyx/base/types.h"

/* "<fn>: cannot cast <source> to <name>", or " to <type> aka <name>"
 * when the requested type is not the type's own name. */
void ptr_cast_report (const char *fn, const char *name, const Sym *type,
                      TagType src);

/* The address a number stands for; false for any other source and for
 * a float that no unsigned word holds. */
bool ptr_number_address (const Tag *src, Uw *dest);

#endif
