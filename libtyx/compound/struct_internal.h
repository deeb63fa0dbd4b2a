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

/* The size of a member cell that holds its value in one word and owns
 * nothing (a number, a Bool, a Character), which moves and copies as
 * plain bytes; 0 for any other cell. */
inline unsigned struct_word_size (TagType cell)
{
  switch (cell) {
  case TAG_BOOL: case TAG_S8: case TAG_U8:
    return 1;
  case TAG_S16: case TAG_U16:
    return 2;
  case TAG_CHARACTER: case TAG_F32: case TAG_S32: case TAG_U32:
    return 4;
  case TAG_F64: case TAG_SW: case TAG_S64: case TAG_U64: case TAG_UW:
    return 8;
  default:
    return 0;
  }
}

/* Copies n bytes, n being a struct_word_size, with a store of its own
 * width instead of a call. */
inline void struct_word_copy (void *dest, const void *src, unsigned n)
{
  switch (n) {
  case 1: __builtin_memcpy(dest, src, 1); break;
  case 2: __builtin_memcpy(dest, src, 2); break;
  case 4: __builtin_memcpy(dest, src, 4); break;
  default: __builtin_memcpy(dest, src, 8); break;
  }
}

#endif
