/* tyx: what struct types and lists ask of the layers above them, handed
 * over when the library is loaded: copying and releasing the clean
 * callable a type holds (env/env_hooks.cpp), calling it on a data
 * block and calling back from the list operations (eval/eval_hooks.cpp).
 * A callback left NULL makes the step fail with a report; a release
 * left NULL releases nothing. Internal: C++ only. */
#ifndef TYX_COMPOUND_HOOKS_H
#define TYX_COMPOUND_HOOKS_H

#include "libtyx/base/types.h"

struct StructCallables {
  /* The contracts of pcallable_init_copy and callable_delete. */
  Callable ** (*copy) (Callable **dest, Callable * const *src);
  void (*release) (Callable *callable);
};

void struct_callables_set (const StructCallables &callables);

/* Calls a callable on arguments in the current environment; false when
 * it failed. */
using CallableCall = bool (*) (Callable *callable, List *args, Tag *dest);
void struct_clean_call_set (CallableCall call);

/* The same for the list operations that call back (eval_callable_call);
 * left NULL, they fail with a report. */
void plist_call_set (CallableCall call);

#endif
