// Fuzz target: the forms read from the input evaluated one after the
// other at security level 1, as the loader does, then every change to
// the environment taken back: the facts rolled back, the operator and
// counter tables and the global bindings restored.
#include <cstring>
#include "fuzz.h"

namespace {

// The environment's state around one input. Static: the landing of a
// jump must find it as it was before the jump.
struct Saved {
  FactsTransaction transaction;
  Ops *ops;
  Ht *counters;
  Binding *globals;
  Binding *toplevel;
  Frame *frame;
  NamedBlock *block;
  ErrorHandler *error_handler;
  LoopContext *loop_context;
  UnwindProtect *unwind_protect;
  List *stacktrace;
  Sw stacktrace_depth;
  const Sym *current_defmodule;
  List *search_modules;
  Uw quote_level;
  Uw unquote_level;
  Frame *read_time_frame;
} g_saved;

void save (Env *env)
{
  Saved &s = g_saved;
  facts_transaction_init(&s.transaction);
  facts_transaction_start(env->facts, &s.transaction);
  s.ops = env->ops;
  env->ops = ops_new_copy(s.ops);
  s.counters = env->counters;
  env->counters = counter_ht_new();
  s.globals = env->global_frame->bindings;
  s.toplevel = env->toplevel_frame.bindings;
  s.frame = env->frame;
  s.block = env->block;
  s.error_handler = env->error_handler;
  s.loop_context = env->loop_context;
  s.unwind_protect = env->unwind_protect;
  s.stacktrace = env->stacktrace;
  s.stacktrace_depth = env->stacktrace_depth;
  s.current_defmodule = env->current_defmodule;
  s.search_modules = env->search_modules;
  s.quote_level = env->quote_level;
  s.unquote_level = env->unquote_level;
  s.read_time_frame = env->read_time_frame;
}

// After an end on purpose the stacks still point into the frames the
// jump left: they are put back as they were (what they held leaks).
void restore_stacks (Env *env)
{
  const Saved &s = g_saved;
  env->frame = s.frame;
  env->block = s.block;
  env->error_handler = s.error_handler;
  env->loop_context = s.loop_context;
  env->unwind_protect = s.unwind_protect;
  env->stacktrace = s.stacktrace;
  env->stacktrace_depth = s.stacktrace_depth;
  env->current_defmodule = s.current_defmodule;
  env->search_modules = s.search_modules;
  env->quote_level = s.quote_level;
  env->unquote_level = s.unquote_level;
  env->read_time_frame = s.read_time_frame;
}

// The bindings made since `head`, the first of the frame, deleted.
void trim (Frame *frame, const Binding *head)
{
  while (frame->bindings && frame->bindings != head)
    frame->bindings = binding_delete(frame->bindings);
}

void restore (Env *env)
{
  Saved &s = g_saved;
  trim(env->global_frame, s.globals);
  trim(&env->toplevel_frame, s.toplevel);
  counter_ht_delete(env->counters);
  env->counters = s.counters;
  ops_delete(env->ops);
  env->ops = s.ops;
  facts_transaction_rollback(env->facts, &s.transaction);
}

bool evaluate (Tag *form, void *context)
{
  Env *env = static_cast<Env *>(context);
  Tag value;
  if (! env_eval_tag(env, form, &value))
    return false;
  tag_clean(&value);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  Env *env = fuzz::begin();
  // A loop may never end: no fault.
  if (! fuzz::at_level_1(data, size) || memmem(data, size, "while", 5))
    return 0;
  save(env);
  static Buf buf;
  buf_init_const(&buf, size, data);
  static jmp_buf landing;
  if (setjmp(landing))
    restore_stacks(env);
  else {
    fuzz::g_landing = &landing;
    fuzz::forms(&buf, evaluate, env);
    fuzz::g_landing = nullptr;
  }
  buf_clean(&buf);
  restore(env);
  return 0;
}
