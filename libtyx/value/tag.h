/* tyx: the value cell, its type codes and its lifecycle. */
#ifndef TYX_TAG_H
#define TYX_TAG_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Per-code tables. */
TYX_API const char * tag_type_to_string (TagType type);
TYX_API bool         tag_type_size (TagType type, Uw *dest);
TYX_API U8 *         tag_type_alignment (TagType type, U8 *dest);
TYX_API bool         tag_type_to_ffi_type (TagType type, ffi_type **dest);
TYX_API TagType      tag_type_int (S32 value);

/* The type symbol of a cell. */
TYX_API const Sym ** tag_type (const Tag *tag, const Sym **dest);

/* Lifecycle. */
TYX_API Tag * tag_init (Tag *tag);
TYX_API Tag * tag_init_void (Tag *tag);
/* Void in the cell, inlined where it is called; the library holds the
 * same body for a caller that takes its address or does not inline. */
#ifndef TYX_TAG_INIT_VOID_OUT_OF_LINE
__attribute__((gnu_inline)) extern inline Tag *
tag_init_void (Tag *tag)
{
  __builtin_memset(tag, 0, sizeof(Tag));
  return tag;
}
#endif
TYX_API Tag * tag_new (void);
TYX_API void  tag_clean (Tag *tag);
TYX_API void  tag_delete (Tag *tag);
TYX_API Tag * tag_init_copy (Tag *tag, const Tag *src);
TYX_API Tag * tag_copy (Tag *tag, const Tag *src);
TYX_API Tag * tag_new_copy (const Tag *src);
/* The empty value of the type a symbol names. */
TYX_API Tag * tag_init_sym_type (Tag *tag, const Sym *type);

TYX_EXTERN_C_END

#endif
