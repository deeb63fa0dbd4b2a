/* tyx: the tag constructor families, one member per family and variant
 * of the table in tag_variants.h:
 *   tag_init_<v> (dest, ...) fills a cell the caller provides;
 *   tag_new_<v> (...)        a new heap cell (tag_delete releases it);
 *   tag_<v> (dest, ...)      releases the live cell's value, then fills it.
 * A failed tag_init_<v> leaves dest byte for byte as it was; a failed
 * tag_<v> leaves it Void. */
#ifndef TYX_TAG_INIT_H
#define TYX_TAG_INIT_H

#include "libtyx/base/types.h"
#include "libtyx/init/tag_variants.h"

TYX_EXTERN_C_BEGIN

#define TYX_DECLARE_INLINE(v, code, field, T)                   \
  TYX_API Tag * tag_init_##v (Tag *dest, T value);              \
  TYX_API Tag * tag_new_##v (T value);                          \
  TYX_API Tag * tag_##v (Tag *dest, T value);
#define TYX_DECLARE_RECORD(v, code, field, T)                   \
  TYX_API Tag * tag_init_##v (Tag *dest, const T *src);         \
  TYX_API Tag * tag_new_##v (const T *src);                     \
  TYX_API Tag * tag_##v (Tag *dest, const T *src);
#define TYX_DECLARE_BUILT(v, code, field, ctor, params, args)   \
  TYX_API Tag * tag_init_##v (Tag *dest, TYX_UNPAREN params);   \
  TYX_API Tag * tag_new_##v (TYX_UNPAREN params);               \
  TYX_API Tag * tag_##v (Tag *dest, TYX_UNPAREN params);
#define TYX_DECLARE_BUILT0(v, code, field, ctor)                \
  TYX_API Tag * tag_init_##v (Tag *dest);                       \
  TYX_API Tag * tag_new_##v (void);                             \
  TYX_API Tag * tag_##v (Tag *dest);

TYX_TAG_VARIANTS(TYX_DECLARE_INLINE, TYX_DECLARE_RECORD, TYX_DECLARE_BUILT,
                 TYX_DECLARE_BUILT0)

#undef TYX_DECLARE_INLINE
#undef TYX_DECLARE_RECORD
#undef TYX_DECLARE_BUILT
#undef TYX_DECLARE_BUILT0

TYX_EXTERN_C_END

#endif
