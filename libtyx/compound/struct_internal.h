/* tyx: helpers shared by structs, struct types and raw typed data;
 * not exported. */
#ifndef TYX_STRUCT_INTERNAL_H
#define TYX_STRUCT_INTERNAL_H

#include "libtyx/base/types.h"

/* Releases the members of a data block of the type: through the type's
 * clean callable when it has one, else member by member when the type
 * must be cleaned. */
void struct_type_clean_data (const StructType *st, void *data);

/* Member-wise order and hashing of two data blocks of one type. */
S8   struct_type_compare_data (const StructType *st, const void *a,
                               const void *b);
bool struct_type_hash_data (const StructType *st, Hash *hash,
                            const void *data);

/* The type symbol of member i. */
const Sym * struct_type_member_type (const StructType *st, Uw i);

/* struct_set for a value of exactly the member's type (any value for a
 * Tag member): NULL without a report when the key is absent, read-only
 * or of another type, which struct_set would convert or report; NULL
 * after alloc's report when the copy cannot be made. */
Struct * struct_set_exact (Struct *s, const Sym *key, const Tag *value);

#endif
