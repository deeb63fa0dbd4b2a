/* tyx: what values ask of the environment layer, which hands it over
 * when the library is loaded (env/env_hooks.cpp). A callback left NULL
 * means no environment: values are shared, not copied, and no module
 * has a struct type. Internal: C++ only. */
#ifndef TYX_VALUE_HOOKS_H
#define TYX_VALUE_HOOKS_H

#include "libtyx/base/types.h"

struct ValueHooks {
  /* Whether the current environment copies values instead of sharing
   * them ("--copy"). */
  bool (*copy_mode) ();
  /* The struct type of a module in the current environment, with the
   * contracts of pstruct_type_find and struct_type_exists. */
  StructType ** (*struct_type_find) (const Sym *module, StructType **dest);
  bool * (*struct_type_exists) (const Sym *module, bool *dest);
};

void value_hooks_set (const ValueHooks &hooks);

/* The one answer to "does this environment copy instead of share?". */
bool copy_mode ();

#endif
