/* tyx: the thread builtins. A thread runs a callable of the language
 * in an environment forked from the one that starts it, and is joined
 * once to get the callable's value. */
#ifndef TYX_TYX_THREAD_H
#define TYX_TYX_THREAD_H

#include <pthread.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* Starts a thread running the callable with no argument; its id goes
 * into dest. */
TYX_API pthread_t * tyx_thread_new (pthread_t *dest, Callable **callable);
/* The body handed to pthread_create: the record is a Tag holding the
 * tuple {result, callable, Ptr to the forked Env}. */
TYX_API void *      tyx_thread_start (void *record);
/* Waits for the thread and gives the callable's value; NULL when the
 * callable failed. */
TYX_API Tag *       tyx_thread_delete (pthread_t *thread, Tag *dest);

TYX_EXTERN_C_END

#endif
