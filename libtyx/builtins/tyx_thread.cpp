/* tyx: the thread builtins. The record is filled completely before
 * pthread_create; from then on only the new thread touches it, until
 * pthread_join hands it to the joining thread. Threads run the runtime
 * in turns (buf/runtime_lock.h): the starting thread takes the lock
 * before the first thread starts, each thread holds it while it runs
 * and a joining thread lets go of it while it waits. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/runtime_lock.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_fork.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/value/tag.h"
#include "libtyx/builtins/rpc_internal.h"
#include "libtyx/builtins/tyx_thread.h"

// The thread id travels in the slot of a Ptr value.
static_assert(sizeof(pthread_t) <= sizeof(void *));

namespace {

enum { RESULT = 0, CALLABLE = 1, ENV = 2, COUNT = 3 };

// Nothing is set up on the new thread yet, so a bad argument is told on
// the process's own error stream.
void * refuse (const char *what)
{
  fprintf(stderr, "tyx_thread_start: invalid argument: %s\n", what);
  return nullptr;
}

bool is_record (const Tag *tag)
{
  return tag && tag->type == TAG_TUPLE && tag->data.tuple.count == COUNT;
}

// The threads started and not joined yet, kept under the runtime lock.
// Only they are joined: a second join, or any other value taken for a
// thread, is refused instead of reaching pthread_join.
struct Started {
  pthread_t id;
  Started *next;
};

Started *g_started = nullptr;

bool started_take (pthread_t id)
{
  for (Started **s = &g_started; *s; s = &(*s)->next)
    if (pthread_equal((*s)->id, id)) {
      Started *found = *s;
      *s = found->next;
      free(found);
      return true;
    }
  return false;
}

} // namespace

pthread_t * tyx_thread_new (pthread_t *dest, Callable **callable)
{
  Tag *record = tag_new_tuple(COUNT);
  if (! record)
    return nullptr;
  Tag *items = record->data.tuple.tag;
  if (! tag_init_pcallable_copy(items + CALLABLE, callable)) {
    tag_delete(record);
    return nullptr;
  }
  Env *parent = env_global();
  Env *env = env_fork_new(parent);
  if (! env) {
    tag_delete(record);
    return nullptr;
  }
  rpc_bufs_outside(parent, &env->out, &env->err);
  tag_init_ptr(items + ENV, env);
  Started *started = static_cast<Started *>(alloc(sizeof(Started)));
  if (! started) {
    env_fork_delete(env);
    tag_delete(record);
    return nullptr;
  }
  runtime_lock_enter();
  if (pthread_create(dest, nullptr, tyx_thread_start, record)) {
    err_puts("tyx_thread_new: pthread_create");
    free(started);
    env_fork_delete(env);
    tag_delete(record);
    return nullptr;
  }
  started->id = *dest;
  started->next = g_started;
  g_started = started;
  return dest;
}

void * tyx_thread_start (void *arg)
{
  Tag *record = static_cast<Tag *>(arg);
  if (! record || record->type != TAG_TUPLE)
    return refuse("not a tuple");
  if (record->data.tuple.count != COUNT)
    return refuse("tuple arity mismatch");
  Tag *items = record->data.tuple.tag;
  if (items[CALLABLE].type != TAG_PCALLABLE)
    return refuse("not a Callable (Fn or Cfn)");
  if (items[ENV].type != TAG_PTR)
    return refuse("not a Ptr");
  Env *env = static_cast<Env *>(items[ENV].data.ptr);
  runtime_lock_enter();
  Tag result;
  bool ok = env_global_set(env) &&
    eval_callable_call(items[CALLABLE].data.pcallable, nullptr, &result);
  env_fork_delete(env);
  if (ok)
    items[RESULT] = result;
  else {
    tag_delete(record);
    record = nullptr;
  }
  runtime_lock_leave();
  return record;
}

Tag * tyx_thread_delete (pthread_t *thread, Tag *dest)
{
  void *value = nullptr;
  int e = ESRCH;
  if (started_take(*thread)) {
    bool held = runtime_lock_suspend();
    e = pthread_join(*thread, &value);
    runtime_lock_resume(held);
  }
  if (e) {
    err_puts("tyx_thread_delete: pthread_join");
    return nullptr;
  }
  Tag *record = static_cast<Tag *>(value);
  if (! is_record(record)) {
    err_puts("tyx_thread_delete: invalid value");
    if (record)
      tag_delete(record);
    return nullptr;
  }
  Tag *r = tag_init_copy(dest, record->data.tuple.tag + RESULT);
  tag_delete(record);
  return r;
}
