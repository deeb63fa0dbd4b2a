// The callbacks through which lower layers reach the current
// environment, installed once when the library is loaded. A lower
// layer declares what it needs in a header of its own folder; this
// file hands it over, so no lower file includes env/.
#include "libtyx/base/tyx_assert_internal.h"
#include "libtyx/buf/buf_hooks.h"
#include "libtyx/code/callable.h"
#include "libtyx/code/code_hooks.h"
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/frame.h"
#include "libtyx/facts/facts_hooks.h"
#include "libtyx/number/number_hooks.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/read_hooks.h"
#include "libtyx/value/value_hooks.h"

namespace {

// The environment the output helpers and reports use: the current
// one, else the default one.
Env * current ()
{
  // Null when neither environment is set, so callers test the result before reading a field.
  Env *env = env_global();
  return env ? env : env_default();
}

void install ()
{
  // Values, buffers, numbers, compound values, cells and code.
  tyx_assert_program_set([] () -> const char * {
    // argv[0] is read only when argc is positive, so an empty argument list gives null instead of
    // an element that may not exist.
    Env *env = current();
    return env && env->argc > 0 && env->argv ? env->argv[0] : nullptr;
  });
  io_bufs_set([] () -> Buf * {
                Env *env = current();
                return env ? env->err : nullptr;
              },
              [] () -> Buf * {
                Env *env = current();
                return env ? env->out : nullptr;
              });
  // Uses the thread's own environment without falling back to the default one. When it returns
  // false, dir and path have not been written.
  file_search_path_set([] (const Str **dir, const List **path) {
    const Env *env = env_global();
    if (! env)
      return false;
    *dir = env->argv0_dir;
    *path = env->path;
    return true;
  });
  // The lambdas capture nothing and ask for the environment at each call, so one installation
  // serves every thread and follows later changes of the current environment.
  value_hooks_set({
    .copy_mode = [] () {
      const Env *env = env_global();
      return env && env->pass_by_copy;
    },
    .struct_type_find = [] (const Sym *module, StructType **dest) {
      return env_pstruct_type_find(env_global(), module, dest);
    },
    .struct_type_exists = [] (const Sym *module, bool *dest) {
      return env_struct_type_exists(env_global(), module, dest);
    },
  });
  // Lets compound values copy and release callables without including the code layer.
  struct_callables_set({.copy = pcallable_init_copy,
                        .release = callable_delete});
  // A function's captured frame is copied and cleaned through these two, which keeps the frame
  // type out of the code layer.
  fn_frames_set({.copy = frame_new_copy, .clean = frame_clean});
  number_hooks_set({
    .parse_integer = buf_parse_integer,
    .parse_ratio = buf_parse_ratio,
    .parse_s8 = buf_parse_s8,
    .parse_s16 = buf_parse_s16,
    .parse_s32 = buf_parse_s32,
    .parse_s64 = buf_parse_s64,
    .parse_sw = buf_parse_sw,
    .parse_u8 = buf_parse_u8,
    .parse_u16 = buf_parse_u16,
    .parse_u32 = buf_parse_u32,
    .parse_u64 = buf_parse_u64,
    .parse_uw = buf_parse_uw,
    .stacktrace = [] () -> const List * {
      Env *env = current();
      return env ? env->stacktrace : nullptr;
    },
  });

  // Reader, printer and facts.
  read_hooks_set({
    .ops = [] () -> Ops * {
      // Each fork has its own copy of the table, so the answer depends on the calling thread.
      Env *env = env_global();
      return env ? env->ops : nullptr;
    },
    .ops_ready = [] () {
      // An environment that exists but is not yet loaded answers false, although the hook above
      // may already return its table.
      Env *env = env_global();
      return env && env->loaded;
    },
    .is_special_operator = ident_is_special_operator,
    .special_operator_arity = special_operator_arity,
    .read_time_get = [] (const Sym *name) -> const Tag * {
      Env *env = env_global();
      // A missing frame is reported like an unbound name: null.
      if (! env || ! env->read_time_frame)
        return nullptr;
      return frame_get(env->read_time_frame, name);
    },
    .frame_of_bindings = [] (const List *bindings) -> Frame * {
      // An empty list gives an empty frame, so null means failure alone. Each element must be a
      // tuple of at least two tags, the first a symbol: neither is checked here.
      Frame *frame = frame_new(nullptr);
      if (! frame)
        return nullptr;
      for (const List *l = bindings; l; l = list_next(l)) {
        const Tuple *pair = &l->tag.data.tuple;
        if (! frame_binding_new(frame, pair->tag[0].data.psym,
                                pair->tag + 1)) {
          // Drops the bindings made so far, so the caller never receives a partial frame.
          frame_delete(frame);
          return nullptr;
        }
      }
      return frame;
    },
  });
  // The printer writes to the default environment's Bufs on a thread
  // without one of its own (current()).
  print_hooks_set({
    .defmodule = [] () -> const Sym * {
      // Null without an environment of the thread's own, even where output still reaches the
      // default one's buffers.
      Env *env = env_global();
      return env ? env->current_defmodule : nullptr;
    },
    .bool_ptr = [] () {
      Env *env = env_global();
      return env && env->bool_ptr;
    },
    .err = [] () -> Buf * {
      Env *env = current();
      return env ? env->err : nullptr;
    },
    .out = [] () -> Buf * {
      Env *env = current();
      return env ? env->out : nullptr;
    },
    .stacktrace = [] () -> const List * {
      Env *env = current();
      return env ? env->stacktrace : nullptr;
    },
  });
  // The database asks these before acting on behalf of an environment, and the last hook tells it
  // which parts a fact belongs to.
  facts_hooks_set({
    .env_owns = [] (const Facts *facts) {
      // Compares pointers, so it holds in a fork as well as in its parent, which share one
      // database.
      Env *env = env_global();
      return env && env->facts == facts;
    },
    .env_cleaning = [] () { return env_cleaning(false); },
    .env_tracing = [] () {
      Env *env = env_global();
      return env && env->trace;
    },
    .parts = env_definition_parts,
  });
}

// The value is of no interest: initialising it runs install() during static initialisation. The
// order across source files is not fixed by the language, so another file's static initialiser
// cannot count on the hooks being set.
const bool installed = (install(), true);

} // namespace
