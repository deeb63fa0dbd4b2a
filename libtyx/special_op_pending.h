/* tyx: whether an identifier names a special operator, and its arity,
 * read from the current environment's facts. The environment's own
 * answers (module resolution through the search modules) take over
 * when the library has them; until then these stand-ins serve the
 * parser and the printer. Not exported. */
#ifndef TYX_SPECIAL_OP_PENDING_H
#define TYX_SPECIAL_OP_PENDING_H

#include "types.h"

/* The flag's address, or NULL when the question cannot be answered. */
bool * special_op_is (const Ident *ident, bool *dest);

/* 0 to 127, or -1 when none is recorded or the recorded one is not a
 * U8 below 128 (reported). */
S8 special_op_arity (const Ident *ident);

#endif
