// The callbacks through which lower layers reach the evaluator,
// installed once when the library is loaded. A lower layer declares
// what it needs in a header of its own folder; this file hands it
// over, so no lower file includes eval/.
#include "libtyx/eval/env_eval.h"

namespace {

void install ()
{
  // Values, compound values, cells and code.

  // Environment, modules and definitions.
}

const bool installed = (install(), true);

} // namespace
