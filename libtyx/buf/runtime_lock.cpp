// The runtime lock. A program that starts no thread never takes it.
#include <pthread.h>
#include "libtyx/buf/runtime_lock.h"

namespace {

pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
thread_local bool g_held = false;

} // namespace

void runtime_lock_enter ()
{
  if (g_held)
    return;
  pthread_mutex_lock(&g_lock);
  g_held = true;
}

void runtime_lock_leave ()
{
  g_held = false;
  pthread_mutex_unlock(&g_lock);
}

bool runtime_lock_suspend ()
{
  if (! g_held)
    return false;
  runtime_lock_leave();
  return true;
}

void runtime_lock_resume (bool held)
{
  if (held)
    runtime_lock_enter();
}
