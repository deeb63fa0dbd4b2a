/* tyx: what the buffers ask of the environment layer, which hands it
 * over when the library is loaded (env/env_hooks.cpp). A callback left
 * NULL means no environment: the output helpers write nothing and
 * file_search finds only explicit paths. Internal: C++ only. */
#ifndef TYX_BUF_HOOKS_H
#define TYX_BUF_HOOKS_H

#include "libtyx/base/types.h"

/* The current environment's error or output Buf; NULL for none. */
using IoBuf = Buf * (*) ();
void io_bufs_set (IoBuf err, IoBuf out);

/* The program's directory (NULL for none) and the search path of the
 * current environment; false when there is no environment. */
using SearchPath = bool (*) (const Str **dir, const List **path);
void file_search_path_set (SearchPath search_path);

#endif
