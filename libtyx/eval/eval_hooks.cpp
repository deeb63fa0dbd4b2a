// The callbacks through which lower layers reach the evaluator,
// installed once when the library is loaded. A lower layer declares
// what it needs in a header of its own folder; this file hands it
// over, so no lower file includes eval/.
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/env/env.h"
#include "libtyx/env/evaluator.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/eval/env_fact_w.h"
#include "libtyx/facts/fact.h"
#include "libtyx/facts/facts_hooks.h"

namespace {

void install ()
{
  // Values, compound values, cells and code.
  struct_clean_call_set([] (Callable *clean, List *args, Tag *dest) {
    return env_eval_call_callable_args(env_global(), clean, args, dest);
  });
  plist_call_set(eval_callable_call);

  // Environment, modules and definitions.
  evaluator_set({.tag = env_eval_tag, .do_block = env_eval_do_block,
                 .tag_drop = env_eval_tag_drop});

  // Facts files: functions written in a file become closures and native
  // functions are bound, when there is an environment to do it.
  facts_eval_set([] (FactW *fact) {
    Env *env = env_global();
    if (! env)
      return true;
    FactW evaluated;
    if (! env_fact_w_eval(env, fact, &evaluated))
      return false;
    fact_w_clean(fact);
    *fact = evaluated;
    return true;
  });
}

const bool installed = (install(), true);

} // namespace
