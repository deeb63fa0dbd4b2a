/* tyx: Callable, the reference-counted holder of a native function
 * (Cfn) or a function written in the language (Fn). */
#ifndef TYX_CALLABLE_H
#define TYX_CALLABLE_H

#include "types.h"

TYX_EXTERN_C_BEGIN

TYX_API Callable * callable_new (void);
TYX_API Callable * callable_new_ref (Callable *callable);
TYX_API void       callable_delete (Callable *callable);

TYX_EXTERN_C_END

#endif
