// The callbacks through which lower layers reach the current
// environment, installed once when the library is loaded. A lower
// layer declares what it needs in a header of its own folder; this
// file hands it over, so no lower file includes env/.
#include "libtyx/env/env.h"

namespace {

void install ()
{
  // Values, buffers, numbers, compound values, cells and code.

  // Reader, printer and facts.
}

const bool installed = (install(), true);

} // namespace
