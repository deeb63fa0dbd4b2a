/* tyx: operations on any cell: truth and grouping operators, resetting,
 * narrowing, predicates, the type, size and alignment of a cell's
 * value, the address of its payload, the cell at an address and the
 * descriptor a cell holds. */
#ifndef TYX_TAG_GENERIC_H
#define TYX_TAG_GENERIC_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Operators bound by name. */
TYX_API Tag * tag_and (const Tag *a, const Tag *b, Tag *dest);
TYX_API Tag * tag_or (const Tag *a, const Tag *b, Tag *dest);
TYX_API Bool * tag_not (const Tag *a, Bool *dest);
TYX_API bool  tag_xor (const Tag *a, const Tag *b);
TYX_API Tag * tag_paren (const Tag *a, Tag *dest);
TYX_API Tag * tag_semicolon (const Tag *a, const Tag *b, Tag *dest);

/* Truth and resetting. */
TYX_API Tag * tag_init_bool (Tag *tag, Bool value);
TYX_API Tag * tag_bool (Tag *tag, Bool value);
TYX_API Tag * tag_void (Tag *tag);

/* Integer narrowing. */
TYX_API Tag * tag_integer_reduce (const Tag *src, Tag *dest);
TYX_API Tag * tag_init_uw_reduce (Tag *tag, Uw value);

/* Predicates. */
TYX_API bool        tag_is_integer (const Tag *tag);
TYX_API bool        tag_is_number (const Tag *tag);
TYX_API bool        tag_is_positive_integer (const Tag *tag);
TYX_API Bool *      tag_is_unbound_var (const Tag *tag, Bool *dest);
TYX_API bool        tag_is_zero (const Tag *tag);
TYX_API const Tag * tag_resolve_cow (const Tag *tag);

/* Type, size, alignment and payload address. */
TYX_API const Sym ** tag_type_var (const Tag *tag, const Sym **dest);
TYX_API Uw *         tag_size (const Tag *tag, Uw *dest);
TYX_API U8 *         tag_alignment (const Tag *tag, U8 *dest);
TYX_API bool         tag_to_pointer (Tag *tag, const Sym *type,
                                     void **dest);

/* The cell at an address. */
TYX_API Tag * tag_init_cast (Tag *tag, const Sym * const *type,
                             const Tag *src);

/* Closes the descriptor a cell of a fixed-width integer type holds. */
TYX_API void  file_close (const Tag *tag);

TYX_EXTERN_C_END

#endif
