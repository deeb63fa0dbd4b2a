// The callbacks through which lower layers reach the evaluator,
// installed once when the library is loaded. A lower layer declares
// what it needs in a header of its own folder; this file hands it
// over, so no lower file includes eval/.
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval.h"
#include "libtyx/eval/env_eval_call.h"

namespace {

void install ()
{
  // Values, compound values, cells and code.
  struct_clean_call_set([] (Callable *clean, List *args, Tag *dest) {
    return env_eval_call_callable_args(env_global(), clean, args, dest);
  });

  // Environment, modules and definitions.
}

const bool installed = (install(), true);

} // namespace
