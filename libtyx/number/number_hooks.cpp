// The callbacks the numbers were handed: the reader's literal parsers
// and the current stack trace.
#include "libtyx/number/number_hooks.h"

namespace {

NumberHooks g_hooks = {};

} // namespace

void number_hooks_set (const NumberHooks &hooks)
{
  g_hooks = hooks;
}

const NumberHooks & number_hooks ()
{
  return g_hooks;
}
