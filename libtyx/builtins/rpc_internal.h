/* tyx: what the other builtins ask of the running requests. Internal
 * C++ header, not exported. */
#ifndef TYX_RPC_INTERNAL_H
#define TYX_RPC_INTERNAL_H

#include "libtyx/base/types.h"

/* The output and error Bufs the environment had before the outermost
 * request running on it on this thread; out and err are left as they
 * are when none runs. A thread started by a request writes there: the
 * captures end with the request. */
void rpc_bufs_outside (const Env *env, Buf **out, Buf **err);

#endif
