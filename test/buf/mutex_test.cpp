/*
 * Checks that a Mutex excludes other threads, that zeroed and null ones can be cleaned or deleted,
 * and that misuse ends the process with a report. The misuse cases run as death tests, in child
 * processes whose stderr is matched.
 */
#include <pthread.h>
#include "capture.h"

namespace {

class MutexTest : public Captured {
protected:
  // Errors go to stderr, where a death test reads them.
  void to_stderr ()
  {
    // Called inside the death test's child, so the parent's env_->err is unaffected, and the
    // buffer lives until that process dies.
    Buf *buf = buf_new_alloc(1024);
    buf_file_open_w(buf, stderr);
    env_->err = buf;
  }
};

struct Shared {
  Mutex *mutex;
  // A plain integer: only the mutex keeps concurrent increments from being lost.
  U64 count;
};

void * add_many (void *arg)
{
  Shared *s = static_cast<Shared *>(arg);
  for (int i = 0; i < 100000; i++) {
    mutex_lock(s->mutex);
    s->count++;
    mutex_unlock(s->mutex);
  }
  return nullptr;
}

TEST_F(MutexTest, SerialisesThreads)
{
  Shared s = {mutex_new(), 0};
  ASSERT_NE(s.mutex, nullptr);
  EXPECT_TRUE(s.mutex->ready);
  pthread_t threads[4];
  for (pthread_t &t : threads)
    pthread_create(&t, nullptr, add_many, &s);
  for (pthread_t &t : threads)
    pthread_join(t, nullptr);
  // Four threads times 100000 rounds; a lost increment would give less.
  EXPECT_EQ(s.count, 400000u);
  mutex_delete(s.mutex);
  EXPECT_EQ(err(), "");
}

TEST_F(MutexTest, ZeroedMutexAndMarshalling)
{
  Mutex zero = {};
  mutex_clean(&zero);  // not ready: nothing to destroy
  mutex_delete(nullptr);
  Mutex *m = mutex_new();
  EXPECT_EQ(mutex_marshall(nullptr, true, &m), nullptr);
  // A second pointer, because the read sets its target to null and m is still needed for the
  // delete.
  Mutex *read = m;
  EXPECT_EQ(mutex_marshall_read(nullptr, false, &read), &read);
  EXPECT_EQ(read, nullptr);
  mutex_delete(m);
  EXPECT_EQ(err(), "");
}

TEST_F(MutexTest, MisuseEndsTheProcess)
{
  // Locking twice from one thread ends with EDEADLK instead of hanging.
  EXPECT_DEATH({
      to_stderr();
      Mutex m;
      mutex_init(&m);
      mutex_lock(&m);
      mutex_lock(&m);
    }, "mutex_lock: pthread_mutex_lock: EDEADLK");
  EXPECT_DEATH({
      to_stderr();
      Mutex zero = {};
      mutex_lock(&zero);
    }, "mutex_lock: invalid argument");
  EXPECT_DEATH({
      to_stderr();
      mutex_lock(nullptr);
    }, "mutex_lock: invalid argument");
  EXPECT_DEATH({
      to_stderr();
      Mutex m;
      mutex_init(&m);
      mutex_unlock(&m);
    }, "mutex_unlock: pthread_mutex_unlock");
  // Null is reported here like a pthread failure, not as the "invalid argument" of mutex_lock.
  EXPECT_DEATH({
      to_stderr();
      mutex_unlock(nullptr);
    }, "mutex_unlock: pthread_mutex_unlock");
  EXPECT_DEATH({
      to_stderr();
      Mutex m;
      mutex_init(&m);
      mutex_lock(&m);
      mutex_clean(&m);
    }, "mutex_clean: pthread_mutex_destroy");
}

} // namespace
