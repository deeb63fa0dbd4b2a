/* tyx: helpers shared by the value-layer sources; not exported. */
#ifndef TYX_VALUE_INTERNAL_H
#define TYX_VALUE_INTERNAL_H

#include "libtyx/base/types.h"

/* Writes a symbol to the error Buf as a report shows it: a module or
 * array type name bare, any other symbol after ":". */
void err_write_sym (const Sym *sym);

/* Writes the printed name of a type code, or nothing for a code that
 * names no type. */
void err_write_tag_type_name (TagType type);

/* The read-only version of a copy-on-write cell: the second element
 * of its version list; NULL when it was never frozen. */
const Tag * cow_frozen (const Cow *cow);

#endif
