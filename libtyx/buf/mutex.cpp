// Mutex over a POSIX mutex. It checks for errors, so that relocking,
// unlocking by another thread and the like are refused by the system
// rather than deadlocking or passing silently; every refusal ends the
// process. A thread lets go of the runtime lock while it waits.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/mutex.h"
#include "libtyx/buf/runtime_lock.h"
#include "libtyx/print/io_inspect.h"

namespace {

[[noreturn]] void fail (const char *report)
{
  err_puts(report);
  abort();
}

} // namespace

Mutex * mutex_init (Mutex *mutex)
{
  Mutex tmp;
  memset(&tmp, 0, sizeof(tmp));
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) ||
      pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ERRORCHECK) ||
      pthread_mutex_init(&tmp.mutex, &attr))
    fail("mutex_init: pthread_mutex_init");
  pthread_mutexattr_destroy(&attr);
  tmp.ready = true;
  *mutex = tmp;
  return mutex;
}

Mutex * mutex_new (void)
{
  Mutex *mutex = static_cast<Mutex *>(alloc(sizeof(Mutex)));
  if (! mutex)
    return nullptr;
  return mutex_init(mutex);
}

void mutex_lock (Mutex *mutex)
{
  if (! mutex || ! mutex->ready) {
    err_puts("mutex_lock: invalid argument");
    err_stacktrace();
    abort();
  }
  // A thread that waits lets the others run, the holder among them.
  int e = pthread_mutex_trylock(&mutex->mutex);
  if (! e)
    return;
  bool held = runtime_lock_suspend();
  e = pthread_mutex_lock(&mutex->mutex);
  runtime_lock_resume(held);
  if (! e)
    return;
  err_write_1("mutex_lock: pthread_mutex_lock: ");
  switch (e) {
  case EDEADLK: err_puts("EDEADLK"); break;
  case EINVAL:  err_puts("invalid mutex"); break;
  case EAGAIN:  err_puts("EAGAIN"); break;
  default:      err_inspect_s32_decimal(e); break;
  }
  err_stacktrace();
  abort();
}

void mutex_unlock (Mutex *mutex)
{
  if (! mutex || pthread_mutex_unlock(&mutex->mutex))
    fail("mutex_unlock: pthread_mutex_unlock");
}

void mutex_clean (Mutex *mutex)
{
  if (mutex && mutex->ready && pthread_mutex_destroy(&mutex->mutex))
    fail("mutex_clean: pthread_mutex_destroy");
}

void mutex_delete (Mutex *mutex)
{
  mutex_clean(mutex);
  free(mutex);
}

Marshall * mutex_marshall (Marshall *marshall, bool heap,
                           Mutex * const *mutex)
{
  (void) heap;
  (void) mutex;
  return marshall;
}

Mutex ** mutex_marshall_read (MarshallRead *marshall_read, bool heap,
                              Mutex **dest)
{
  (void) marshall_read;
  (void) heap;
  *dest = nullptr;
  return dest;
}
