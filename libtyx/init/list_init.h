/* tyx: the list constructor families over the variants of
 * tag_variants.h: one node whose value tag_init_<v> makes and whose
 * continuation is next (taken over; left with the caller on failure):
 *   list_init_<v> (dest, ..., next) fills a node the caller provides;
 *   list_new_<v> (..., next)        a new heap node, the new head. */
#ifndef TYX_LIST_INIT_H
#define TYX_LIST_INIT_H

#include "libtyx/base/types.h"
#include "libtyx/init/tag_variants.h"

TYX_EXTERN_C_BEGIN

#define TYX_DECLARE_INLINE(v, code, field, T)                           \
  TYX_API List * list_init_##v (List *dest, T value, List *next);       \
  TYX_API List * list_new_##v (T value, List *next);
#define TYX_DECLARE_RECORD(v, code, field, T)                           \
  TYX_API List * list_init_##v (List *dest, const T *src, List *next);  \
  TYX_API List * list_new_##v (const T *src, List *next);
#define TYX_DECLARE_BUILT(v, code, field, ctor, params, args)           \
  TYX_API List * list_init_##v (List *dest, TYX_UNPAREN params,         \
                                List *next);                            \
  TYX_API List * list_new_##v (TYX_UNPAREN params, List *next);
#define TYX_DECLARE_BUILT0(v, code, field, ctor)                        \
  TYX_API List * list_init_##v (List *dest, List *next);                \
  TYX_API List * list_new_##v (List *next);

TYX_TAG_VARIANTS(TYX_DECLARE_INLINE, TYX_DECLARE_RECORD, TYX_DECLARE_BUILT,
                 TYX_DECLARE_BUILT0)

#undef TYX_DECLARE_INLINE
#undef TYX_DECLARE_RECORD
#undef TYX_DECLARE_BUILT
#undef TYX_DECLARE_BUILT0

TYX_EXTERN_C_END

#endif
