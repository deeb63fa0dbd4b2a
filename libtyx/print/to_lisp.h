/* tyx: values with their calls taken apart into lists, the called
 * identifier first and the arguments after it, so that program forms
 * can be rebuilt with the list operations. */
#ifndef TYX_TO_LISP_H
#define TYX_TO_LISP_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * to_lisp (const Tag *tag, Tag *dest);
TYX_API Tag * to_lisp_list (const List *list, Tag *dest);
TYX_API Tag * to_lisp_call (const Call *call, Tag *dest);
TYX_API Tag * to_lisp_tuple (const Tuple *tuple, Tag *dest);

TYX_EXTERN_C_END

#endif
