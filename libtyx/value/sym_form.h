/* tyx: the written form of a symbol, the printer's questions about its
 * text answered once for each interned symbol; C++, not exported. */
#ifndef TYX_SYM_FORM_H
#define TYX_SYM_FORM_H

#include "libtyx/base/types.h"

/* The answers of sym_has_reserved_characters,
 * sym_has_ident_reserved_characters, sym_is_module and
 * sym_is_array_type, one bit each; and whether every byte of the text
 * is ASCII other than a newline, so that writing it copies it. */
enum : U8 {
  SYM_FORM_RESERVED       = 1,
  SYM_FORM_IDENT_RESERVED = 2,
  SYM_FORM_MODULE         = 4,
  SYM_FORM_ARRAY_TYPE     = 8,
  SYM_FORM_ASCII          = 16,
};

/* The form of sym: for an interned symbol worked out once and kept,
 * found by address without a lock; computed for any other record. */
U8 sym_form (const Sym *sym);

/* Enters a symbol being interned, under the interning lock, so that
 * its form is kept; without the memory it quietly enters nothing. */
void sym_form_note (const Sym *sym);

/* Forgets every symbol entered, when the interned symbols are
 * deleted. */
void sym_form_clear ();

#endif
