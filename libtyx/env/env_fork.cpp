// Thread environments, forked from a parent.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_call_cache.h"
#include "libtyx/env/env_struct_type.h"
#include "libtyx/env/env_fork.h"
#include "libtyx/read/op_table.h"
#include "libtyx/env/frame.h"
#include "libtyx/value/sym.h"

// Builds an environment for a thread out of its parent's fields. The database, buffers, counters
// and global frame are taken over as plain pointers, so they must outlive the fork, and clean-up
// leaves them alone. The frames and the operator table are copied and the read-time frame starts
// empty; those are what clean-up deletes. A record filled in place by init is ended with clean,
// one obtained from new with delete.
Env * env_fork_new (Env *parent)
{
  Env *env = static_cast<Env *>(alloc(sizeof(Env)));
  if (! env)
    return nullptr;
  if (! env_fork_init(env, parent)) {
    free(env);
    return nullptr;
  }
  return env;
}

Env * env_fork_init (Env *env, Env *parent)
{
  Env tmp;
  // Fields not set below, such as the stack trace, start out null or zero.
  memset(&tmp, 0, sizeof(Env));
  tmp.argc = parent->argc;
  tmp.argv = parent->argv;
  tmp.argv0_dir = parent->argv0_dir;
  tmp.boot_time = parent->boot_time;
  tmp.counters = parent->counters;
  tmp.current_defmodule = &g_sym_TYX;
  tmp.err = parent->err;
  tmp.facts = parent->facts;
  Frame *frame = frame_new_copy(parent->frame);
  // A null copy is a failure only when the parent had a frame to copy.
  if (parent->frame && ! frame)
    return nullptr;
  tmp.frame = frame;
  tmp.global_frame = parent->global_frame;
  tmp.in = parent->in;
  // The reader's ops_ready hook tests this flag.
  tmp.loaded = true;
  tmp.module_path = parent->module_path;
  tmp.out = parent->out;
  tmp.pass_by_copy = parent->pass_by_copy;
  tmp.path = parent->path;
  tmp.quote_level = parent->quote_level;
  if (! (tmp.read_time_frame = frame_new(nullptr))) {
    frame_delete_all(frame);
    return nullptr;
  }
  if (parent->ops && ! (tmp.ops = ops_new_copy(parent->ops))) {
    frame_delete(tmp.read_time_frame);
    frame_delete_all(frame);
    return nullptr;
  }
  // Both lists start from the parent's default, so a search list the parent has switched to for
  // the moment is not inherited.
  tmp.search_modules = parent->search_modules_default;
  tmp.search_modules_default = parent->search_modules_default;
  tmp.trace = parent->trace;
  // Written only once everything has succeeded: on failure the caller's record is untouched.
  memcpy(env, &tmp, sizeof(Env));
  return env;
}

void env_fork_clean (Env *env)
{
  env_call_cache_clean(env);
  env_struct_type_cache_clean(env);
  frame_delete_all(env->frame);
  env->frame = nullptr;
  frame_delete(env->read_time_frame);
  env->read_time_frame = nullptr;
  if (env->ops) {
    ops_delete(env->ops);
    env->ops = nullptr;
  }
}

// The thread's current (and default) pointer must not name the record
// once it is freed.
void env_fork_delete (Env *env)
{
  if (g_tyx_env_global == env)
    g_tyx_env_global = env->parent_env;
  if (g_tyx_env_default == env)
    g_tyx_env_default = nullptr;
  env_fork_clean(env);
  free(env);
}
