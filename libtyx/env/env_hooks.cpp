// The callbacks through which lower layers reach the current
// environment, installed once when the library is loaded. A lower
// layer declares what it needs in a header of its own folder; this
// file hands it over, so no lower file includes env/.
#include "libtyx/env/env.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/env/frame.h"
#include "libtyx/facts/facts_hooks.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/read/read_hooks.h"

namespace {

void install ()
{
  // Values, buffers, numbers, compound values, cells and code.

  // Reader, printer and facts.
  ReadHooks read = {};
  read.ops = [] () -> Ops * {
    Env *env = env_global();
    return env ? env->ops : nullptr;
  };
  read.ops_ready = [] () {
    Env *env = env_global();
    return env && env->loaded;
  };
  read.is_special_operator = ident_is_special_operator;
  read.special_operator_arity = special_operator_arity;
  read.read_time_get = [] (const Sym *name) -> const Tag * {
    Env *env = env_global();
    if (! env || ! env->read_time_frame)
      return nullptr;
    return frame_get(env->read_time_frame, name);
  };
  read_hooks_set(&read);
  // The printer writes to the default environment's Bufs on a thread
  // without one of its own.
  static constexpr auto current = [] () {
    Env *env = env_global();
    return env ? env : env_default();
  };
  PrintHooks print = {};
  print.defmodule = [] () -> const Sym * {
    Env *env = env_global();
    return env ? env->current_defmodule : nullptr;
  };
  print.bool_ptr = [] () {
    Env *env = env_global();
    return env && env->bool_ptr;
  };
  print.err = [] () -> Buf * {
    Env *env = current();
    return env ? env->err : nullptr;
  };
  print.out = [] () -> Buf * {
    Env *env = current();
    return env ? env->out : nullptr;
  };
  print.stacktrace = [] () -> const List * {
    Env *env = current();
    return env ? env->stacktrace : nullptr;
  };
  print_hooks_set(&print);
  FactsHooks facts = {};
  facts.env_owns = [] (const Facts *f) {
    Env *env = env_global();
    return env && env->facts == f;
  };
  facts.env_cleaning = [] () { return env_cleaning(false); };
  facts.env_tracing = [] () {
    Env *env = env_global();
    return env && env->trace;
  };
  facts_hooks_set(&facts);
}

const bool installed = (install(), true);

} // namespace
