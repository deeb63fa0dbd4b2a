/* tyx: struct types, the member layout of a module's records. */
#ifndef TYX_STRUCT_TYPE_H
#define TYX_STRUCT_TYPE_H

#include "libtyx/base/types.h"

/* Declares the C interface to struct types, which turn a spec of keys and default values into
   member offsets, a total size and an alignment. A type is reference counted: creation gives a
   count of 1, struct_type_new_ref adds a holder and struct_type_delete drops one. The pstruct_type
   calls do the same work on a slot holding a pointer, and write the slot only on success. */
TYX_EXTERN_C_BEGIN

TYX_API StructType * struct_type_init (StructType *st, const Sym *module,
                                       const List *spec);
TYX_API StructType * struct_type_new (const Sym *module, const List *spec);
TYX_API StructType * struct_type_init_copy (StructType *st,
                                            const StructType *src);
/* Gives a separate type with its own map and offsets, whereas struct_type_new_ref returns the same
   pointer with a higher count. */
TYX_API StructType * struct_type_new_copy (const StructType *src);
TYX_API StructType * struct_type_new_ref (StructType *st);
/* To be called after the map's defaults change, since offsets and size do not follow by
   themselves. */
TYX_API StructType * struct_type_update_map (StructType *st);
TYX_API void         struct_type_clean (StructType *st);
TYX_API void         struct_type_delete (StructType *st);

/* Layout. */
TYX_API Uw     struct_type_padding (Uw offset, U8 align, U8 *record_align);
/* Takes the end of the last member and the record's alignment, which struct_type_padding gathers
   through record_align. */
TYX_API Uw     struct_type_compute_size (Uw end, U8 align);
TYX_API void * struct_type_copy_data (const StructType *st, void *dest,
                                      const void *src);
TYX_API Uw *   struct_type_find_key_index (const StructType *st,
                                           const Sym *key, Uw *dest);

/* Lookup by module in an environment's facts. */
TYX_API StructType ** env_pstruct_type_find (Env *env, const Sym *module,
                                             StructType **dest);
/* The return type is a pointer to bool, so testing the result itself tests the pointer and not the
   answer. */
TYX_API bool *        env_struct_type_exists (Env *env, const Sym *module,
                                              bool *dest);
TYX_API bool *        env_struct_type_has_spec (Env *env, const Sym *module,
                                                bool *dest);
TYX_API List **       env_struct_type_get_spec (Env *env, const Sym *module,
                                                List **dest);
TYX_API StructType *  struct_type_init_from_env (StructType *st,
                                                 const Sym *module,
                                                 Env *env);

/* Pointer slots. */
TYX_API StructType ** pstruct_type_init (StructType **st, const Sym *module,
                                         const List *spec);
TYX_API StructType ** pstruct_type_init_copy (StructType **st,
                                              StructType * const *src);
/* Takes src as const and works on a full copy, so other holders of src keep their own clean
   callable. */
TYX_API StructType ** pstruct_type_init_clean (StructType **st,
                                               const StructType *src,
                                               Callable *clean);
TYX_API StructType ** pstruct_type_init_cast (StructType **st,
                                              const Sym * const *type,
                                              const Tag *src);
TYX_API void          pstruct_type_clean (StructType **st);

TYX_EXTERN_C_END

#endif
