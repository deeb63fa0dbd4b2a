/* tyx: Mutex, the one lock offered to programs, which share the facts
 * database, counters and standard Bufs between threads without any
 * lock of the runtime's own. */
#ifndef TYX_MUTEX_H
#define TYX_MUTEX_H

#include <pthread.h>
#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The language's struct type Mutex has these members in this order. */
struct mutex {
  pthread_mutex_t mutex;
  Bool ready;
};

/* Every misuse (a lock the thread already holds, an unlock by another
 * thread, a lock that is not ready, cleaning a held lock) is reported
 * and ends the process. */
TYX_API Mutex *    mutex_init (Mutex *mutex);
TYX_API Mutex *    mutex_new (void);
TYX_API void       mutex_lock (Mutex *mutex);
TYX_API void       mutex_unlock (Mutex *mutex);
/* Destroys the lock of a ready Mutex; ready stays as it was. */
TYX_API void       mutex_clean (Mutex *mutex);
TYX_API void       mutex_delete (Mutex *mutex);

/* A saved value holds no lock: nothing is written, and reading gives
 * a null Mutex pointer. */
TYX_API Marshall * mutex_marshall (Marshall *marshall, bool heap,
                                   Mutex * const *mutex);
TYX_API Mutex **   mutex_marshall_read (MarshallRead *marshall_read,
                                        bool heap, Mutex **dest);

TYX_EXTERN_C_END

#endif
