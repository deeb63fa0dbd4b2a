/* tyx: raw typed data: values stored outside a cell (struct members,
 * array elements, pointer targets), handled through their type
 * symbol. */
#ifndef TYX_DATA_H
#define TYX_DATA_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw     data_buf_inspect (Buf *buf, const Sym *type,
                                 const void *data);
TYX_API Sw     data_buf_inspect_size (Pretty *pretty, const Sym *type,
                                      const void *data);
TYX_API bool   data_clean (const Sym *type, void *data);
TYX_API S8     data_compare (const Sym *type, const void *a, const void *b);
TYX_API bool   data_hash_update (const Sym *type, Hash *hash,
                                 const void *data);
TYX_API void * data_init_cast (void *data, const Sym * const *type,
                               const Tag *src);
TYX_API void * data_init_copy (const Sym *type, void *data,
                               const void *src);

TYX_EXTERN_C_END

#endif
