/* tyx: structs, records of a module laid out by its struct type. */
#ifndef TYX_STRUCT_H
#define TYX_STRUCT_H

#include "libtyx/base/types.h"

/* Declares the C interface to structs, records whose members sit at the offsets given by a
   StructType. A struct can start from a module symbol, a ready StructType, a block of existing
   data or another struct, and its members are then read and written by symbol key. The init calls
   take the Struct to fill as their first argument, while the new calls return one instead. The
   pstruct calls work on a slot that holds a Struct pointer. */
TYX_EXTERN_C_BEGIN

TYX_API Struct * struct_init (Struct *s, const Sym *module);
TYX_API Struct * struct_new (const Sym *module);
TYX_API Struct * struct_init_with_type (Struct *s, StructType *st);
TYX_API Struct * struct_new_with_type (StructType *st);
/* The free_data flag travels with the pointer because the address alone cannot tell who has to
   free the block. */
TYX_API Struct * struct_init_with_data (Struct *s, const Sym *module,
                                        void *data, Bool free_data);
TYX_API Struct * struct_new_with_data (const Sym *module, void *data,
                                       Bool free_data);
TYX_API Struct * struct_init_from_lists (Struct *s, const Sym *module,
                                         const List *keys,
                                         const List *values);
TYX_API Struct * struct_init_copy (Struct *s, const Struct *src);
TYX_API Struct * struct_new_copy (const Struct *src);
TYX_API Struct * struct_new_ref (Struct *s);
TYX_API Struct * struct_allocate (Struct *s);
TYX_API void     struct_clean (Struct *s);
TYX_API void     struct_delete (Struct *s);

/* Members by key. */
TYX_API Uw *         struct_find_key_index (const Struct *s,
                                            const Sym *key, Uw *dest);
/* The key is passed by address here, unlike in struct_find_key_index, which takes the symbol
   itself. */
TYX_API Uw *         struct_offset (const Struct *s, const Sym * const *key,
                                    Uw *dest);
TYX_API const void * struct_get (const Struct *s, const Sym *key);
TYX_API const Sym * const * struct_get_sym (const Struct *s,
                                            const Sym *key);
TYX_API const Tag *  struct_get_tag (const Struct *s, const Sym *key);
TYX_API U8           struct_get_u8 (const Struct *s, const Sym *key);
TYX_API Uw           struct_get_uw (const Struct *s, const Sym *key);
/* Takes a non-const struct and gives a writable pointer where struct_get gives a const one. A
   write through it gets none of the type conversion that struct_set does. */
TYX_API void *       struct_get_w (Struct *s, const Sym *key);
TYX_API const Sym ** struct_get_type (const Struct *s, const Sym *key,
                                      const Sym **dest);
TYX_API const Sym ** struct_get_var_type (const Struct *s, const Sym *key,
                                          const Sym **dest);
TYX_API Tag *        struct_access_sym (Struct *s, const Sym *key,
                                        Tag *dest);
/* Takes a list of keys where struct_access_sym takes a single symbol. */
TYX_API Tag *        struct_access (Struct *s, const List *key_path,
                                    Tag *dest);
/* A value of another type than the member's is converted or reported here, whereas
   struct_set_exact returns NULL silently and leaves that case to its caller. */
TYX_API Struct *     struct_set (Struct *s, const Sym *key,
                                 const Tag *value);

/* Pointer slots. */
TYX_API Struct ** pstruct_init (Struct **s, const Sym *module);
TYX_API Struct ** pstruct_init_with_type (Struct **s, StructType *st);
TYX_API Struct ** pstruct_init_with_data (Struct **s, const Sym *module,
                                          void *data, Bool free_data);
TYX_API Struct ** pstruct_init_copy (Struct **s, Struct * const *src);
TYX_API Struct ** pstruct_init_copy_data (Struct **s, const Sym *module,
                                          const void *data);
TYX_API Struct ** pstruct_init_put (Struct **s, const Struct *src,
                                    const Sym *key, const Tag *value);
TYX_API Struct ** pstruct_init_cast (Struct **s, const Sym * const *type,
                                     const Tag *src);
TYX_API void      pstruct_clean (Struct **s);

/* Cells: a struct cell cast to a struct type, or a struct over the
 * memory at an address; whether a cell holds a struct of a module. */
TYX_API Tag * tag_init_cast_struct (Tag *tag, const Sym * const *type,
                                    const Tag *src);
TYX_API bool  tag_is_struct (const Tag *tag, const Sym *module);

TYX_EXTERN_C_END

#endif
