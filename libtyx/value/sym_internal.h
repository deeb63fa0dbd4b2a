/* tyx: what the reader asks of the interning table; C++, not
 * exported. */
#ifndef TYX_SYM_INTERNAL_H
#define TYX_SYM_INTERNAL_H

#include "libtyx/base/types.h"

/* Moves each time every symbol is released: a record kept by address
 * is one while this has not moved. */
Uw sym_generation ();

/* True when no interned symbol is named "-" and a digit, so that a
 * "-" and digits name none; false when unsure. */
bool sym_none_minus_digit ();

/* Enters the form of sym among the kept forms when sym is the interned
 * record of its text (sym_form.h), under the interning lock: true when
 * it is. */
bool sym_form_enter (const Sym *sym, U8 form);

#endif
