/* tyx: environment dumps from the environment's side: writing one,
 * restoring one, and choosing at start-up the dump to restore. A dump
 * is code (it opens libraries and binds native functions): only a
 * regular file owned by the running user and writable by no one else
 * is restored. */
#ifndef TYX_ENV_DUMP_H
#define TYX_ENV_DUMP_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The byte count written, or -1. */
TYX_API Sw   env_dump (Env *env, const Str *path);
/* The size of the dump read, or -1. */
TYX_API Sw   env_dump_restore (Env *env, const Str *path);
/* Fills restore_path with the first dump found that may be restored,
 * or leaves it empty; false only when a path cannot be built. */
TYX_API bool env_dump_restore_path_resolve (Env *env);

TYX_EXTERN_C_END

#endif
