/* tyx: Strs made of other texts: joins, repetition and the date
 * text. Every result owns its bytes, a zero byte after them. */
#ifndef TYX_STR_JOIN_H
#define TYX_STR_JOIN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* a's bytes followed by b's. */
TYX_API Str * str_init_concatenate (Str *str, const Str *a, const Str *b);
/* The count strings in order; a count of 0 gives the empty record. */
TYX_API Str * str_init_concatenate_v (Str *str, Uw count,
                                      const Str * const *src);
/* src repeated count times. */
TYX_API Str * str_init_mul (Str *str, const Str *src, Uw count);
/* The time's seconds formatted in UTC by strftime. */
TYX_API Str * str_init_ftime (Str *str, const Time *time,
                              const Str *format);

TYX_EXTERN_C_END

#endif
