/* tyx: a value's program text as a new Str, exactly what the printer
 * writes into a Buf. Each conversion measures with the printer's size
 * twin, prints once into a block of that size and hands the block
 * over; dest is written only on success, and a print that does not
 * fill the block is refused. */
#ifndef TYX_INSPECT_H
#define TYX_INSPECT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Str * inspect_array (const Array *array, Str *dest);
TYX_API Str * inspect_bool (Bool b, Str *dest);
/* An excerpt around the buffer's read position. */
TYX_API Str * inspect_buf (const Buf *buf, Str *dest);
TYX_API Str * inspect_call (const Call *call, Str *dest);
TYX_API Str * inspect_character (Character c, Str *dest);
TYX_API Str * inspect_cow (Cow *cow, Str *dest);
TYX_API Str * inspect_do_block (const Block *block, Str *dest);
TYX_API Str * inspect_fact (const Fact *fact, Str *dest);
TYX_API Str * inspect_ident (const Ident *ident, Str *dest);
/* The list from its first node; NULL is the empty list. */
TYX_API Str * inspect_list (const List *list, Str *dest);
TYX_API Str * inspect_ratio (const Ratio *ratio, Str *dest);
/* Quoted and escaped. */
TYX_API Str * inspect_str (const Str *str, Str *dest);
/* Every byte as a hexadecimal escape. */
TYX_API Str * inspect_str_hex (const Str *str, Str *dest);
/* The pieces of an interpolated string, as the literal. */
TYX_API Str * inspect_str_eval (const List *pieces, Str *dest);
TYX_API Str * inspect_struct (const Struct *s, Str *dest);
TYX_API Str * inspect_sym (const Sym *sym, Str *dest);
TYX_API Str * inspect_tag (const Tag *tag, Str *dest);
TYX_API Str * inspect_tuple (const Tuple *tuple, Str *dest);
TYX_API Str * inspect_var (const Var *var, Str *dest);

TYX_EXTERN_C_END

#endif
