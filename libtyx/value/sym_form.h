/* tyx: the written form of a symbol, the printer's questions about its
 * text answered once for each interned symbol; C++, not exported. */
#ifndef TYX_SYM_FORM_H
#define TYX_SYM_FORM_H

#include "libtyx/base/types.h"

/* The answers of sym_has_reserved_characters,
 * sym_has_ident_reserved_characters, sym_is_module, sym_is_array_type
 * and sym_ident_reads_otherwise, one bit each; and whether every byte
 * of the text is ASCII other than a newline, so that writing it copies
 * it. */
enum : U8 {
  SYM_FORM_RESERVED       = 1,
  SYM_FORM_IDENT_RESERVED = 2,
  SYM_FORM_MODULE         = 4,
  SYM_FORM_ARRAY_TYPE     = 8,
  SYM_FORM_ASCII          = 16,
  SYM_FORM_IDENT_KEYWORD  = 32,
};

/* Whether an identifier of this name, written bare, may read as
 * something else: a keyword (if, true, void...), or a name that does
 * not begin with a letter or "_" (an operator, a negation, a map, a
 * variable). The printer's own keywords and operators are written
 * bare; an identifier value so named is written quoted. */
bool sym_ident_reads_otherwise (const Sym *sym);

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
