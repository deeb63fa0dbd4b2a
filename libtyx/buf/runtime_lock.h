/* tyx: the runtime lock. The threads a program starts share the
 * runtime's records: the facts database that every call resolution
 * reads, reference counts, interned symbols. Once a thread is started
 * they take turns: a thread runs the runtime only while it holds this
 * lock, and lets go of it while it waits (for a Mutex, for a thread to
 * end). Internal C++ header, not exported. */
#ifndef TYX_RUNTIME_LOCK_H
#define TYX_RUNTIME_LOCK_H

/* Takes the lock unless the calling thread holds it already. */
void runtime_lock_enter ();
/* Lets go of the lock, which the calling thread holds. */
void runtime_lock_leave ();
/* Around a wait: lets go of the lock when the calling thread holds it,
 * and says whether it did; resume takes it again when it did. */
bool runtime_lock_suspend ();
void runtime_lock_resume (bool held);

#endif
