// The callbacks through which the facts layer reaches the current
// environment and the evaluator, and their answers when there is none.
#include "libtyx/facts/facts_hooks.h"

namespace {

FactsHooks g_hooks = {};
f_facts_eval g_eval = nullptr;

} // namespace

void facts_hooks_set (const FactsHooks &hooks)
{
  g_hooks = hooks;
}

void facts_eval_set (f_facts_eval eval)
{
  g_eval = eval;
}

bool facts_env_owns (const Facts *facts)
{
  return g_hooks.env_owns && g_hooks.env_owns(facts);
}

bool facts_env_cleaning ()
{
  return g_hooks.env_cleaning && g_hooks.env_cleaning();
}

bool facts_env_tracing ()
{
  return g_hooks.env_tracing && g_hooks.env_tracing();
}

U64 facts_env_parts (const Fact *fact)
{
  return g_hooks.parts ? g_hooks.parts(fact) : ~U64(0);
}

bool facts_env_eval (FactW *fact)
{
  return ! g_eval || g_eval(fact);
}
