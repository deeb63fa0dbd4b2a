/* tyx: services of later parts of the runtime that raw typed data,
 * structs and pointers call when the library has them; weak, so that
 * each is NULL until it is built. Not exported. */
#ifndef TYX_DATA_INTERNAL_H
#define TYX_DATA_INTERNAL_H

#include "libtyx/base/types.h"

extern "C" {
U8         securelevel (U8 level) __attribute__((weak));
void       callable_delete (Callable *callable) __attribute__((weak));
Callable **pcallable_init_copy (Callable **dest, Callable * const *src)
  __attribute__((weak));
bool       env_eval_call_callable_args (Env *env, Callable *callable,
                                        List *args, Tag *dest)
  __attribute__((weak));
void       err_stacktrace (void) __attribute__((weak));
}

/* The security level; 0 (native trust) while the library has none. */
U8 data_securelevel (void);

/* Whether the current environment deep-copies shared records. */
bool data_copy_mode (void);

#endif
