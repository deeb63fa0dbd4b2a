/* tyx: thread environments, forked from a parent: shared database,
 * counters, buffers and paths; own frames and operator table. */
#ifndef TYX_ENV_FORK_H
#define TYX_ENV_FORK_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Env * env_fork_new (Env *parent);
TYX_API Env * env_fork_init (Env *env, Env *parent);
TYX_API void  env_fork_clean (Env *env);
TYX_API void  env_fork_delete (Env *env);

TYX_EXTERN_C_END

#endif
