/* tyx: type symbols: the size, alignment, cleaning rule, type code and
 * libffi type of the values a type symbol names, and the array and
 * pointer type names; the struct type of a module in the current
 * environment's facts. */
#ifndef TYX_SYM_TYPE_H
#define TYX_SYM_TYPE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Uw *        sym_type_size (const Sym *type, Uw *dest);
TYX_API U8 *        sym_type_alignment (const Sym *type, U8 *dest);
TYX_API Bool *      sym_must_clean (const Sym *type, Bool *dest);
TYX_API bool        sym_to_tag_type (const Sym *type, TagType *dest);
TYX_API bool        sym_to_ffi_type (const Sym *type, ffi_type *result_type,
                                     ffi_type **dest);
TYX_API bool        sym_type_is_integer (const Sym *type);
TYX_API bool        sym_is_array_type (const Sym *sym);
TYX_API const Sym * sym_array_type (const Sym *sym);
TYX_API bool        sym_is_pointer_type (const Sym *sym, const Sym *target);
TYX_API const Sym * sym_pointer_to_target_type (const Sym *pointer_type);
TYX_API const Sym * sym_target_to_pointer_type (const Sym *target);

/* The struct type of a module: *dest NULL when it has none. */
TYX_API StructType ** pstruct_type_find (const Sym *module,
                                         StructType **dest);
TYX_API bool *        struct_type_exists (const Sym *module, bool *dest);

TYX_EXTERN_C_END

#endif
