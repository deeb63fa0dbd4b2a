// The callbacks through which the environment reaches the evaluator.
#include "libtyx/buf/io.h"
#include "libtyx/env/evaluator.h"

namespace {

// Null callbacks until evaluator_set runs; each wrapper tests its own pointer, so a partly filled
// set works for the callbacks it has.
Evaluator g_evaluator = {};

// Returns false so that a wrapper can report and fail in one statement.
bool missing ()
{
  err_puts("env: no evaluator");
  return false;
}

} // namespace

void evaluator_set (const Evaluator &evaluator)
{
  g_evaluator = evaluator;
}

bool evaluate_tag (Env *env, const Tag *tag, Tag *dest)
{
  if (! g_evaluator.tag)
    return missing();
  return g_evaluator.tag(env, tag, dest);
}

bool evaluate_do_block (Env *env, const Block *block, Tag *dest)
{
  if (! g_evaluator.do_block)
    return missing();
  return g_evaluator.do_block(env, block, dest);
}

bool evaluate_tag_drop (Env *env, const Tag *tag)
{
  if (! g_evaluator.tag_drop)
    return missing();
  return g_evaluator.tag_drop(env, tag);
}
