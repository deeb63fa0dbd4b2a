/* tyx: the marshall format as the environment reaches it: writing and
 * reading a whole dump, handed over by the marshall layer
 * (marshall/marshall_hooks.cpp). Internal C++ header, not exported. */
#ifndef TYX_DUMPER_H
#define TYX_DUMPER_H

#include "libtyx/base/types.h"

struct Dumper {
  /* As marshall_env_to_file and marshall_read_env_from_file. */
  Sw (*write) (Env *env, const Str *path);
  Sw (*read) (Env *env, const Str *path);
};

/* Copies the callbacks. */
void dumper_set (const Dumper &dumper);

#endif
