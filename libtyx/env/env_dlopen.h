/* tyx: native libraries opened at run time, so that native functions
 * bound by name later find their symbols in them. */
#ifndef TYX_ENV_DLOPEN_H
#define TYX_ENV_DLOPEN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Opens the library at `path`, relative to the library directory, and
 * records the path at the head of the environment's dlopen_list. */
TYX_API void ** env_dlopen (Env *env, const Str *path, void **dest);

TYX_EXTERN_C_END

#endif
