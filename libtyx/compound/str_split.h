/* tyx: a Str cut into a List of Str tags: at a separator, at any of
 * several separators, or into words. Every element owns its bytes. */
#ifndef TYX_STR_SPLIT_H
#define TYX_STR_SPLIT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The pieces between the occurrences of separator, empty ones kept;
 * an empty separator never matches. */
TYX_API List ** str_split (const Str *src, const Str *separator,
                           List **dest);
/* Cut where any of the separators (nonempty Str tags, tried in list
 * order) matches. An empty piece stops the cutting: the rest of the
 * text, separator included, is the last element. No result (NULL)
 * when that rest is empty. */
TYX_API List ** str_split_list (const Str *src, List * const *separators,
                                List **dest);
/* The alphanumeric words; the first keeps the separators before it,
 * and a text without one is a single element. */
TYX_API List ** str_split_words (const Str *src, List **dest);

TYX_EXTERN_C_END

#endif
