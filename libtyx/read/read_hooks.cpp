// The callbacks through which the reader and the printer reach the
// current environment, and their answers when there is none.
#include "libtyx/read/read_hooks.h"

namespace {

ReadHooks g_hooks = {};

} // namespace

void read_hooks_set (const ReadHooks &hooks)
{
  g_hooks = hooks;
}

Ops * read_ops ()
{
  return g_hooks.ops ? g_hooks.ops() : nullptr;
}

bool read_ops_ready ()
{
  return g_hooks.ops_ready && g_hooks.ops_ready();
}

bool * read_is_special_operator (const Ident *ident, bool *dest)
{
  if (! g_hooks.is_special_operator) {
    *dest = false;
    return dest;
  }
  return g_hooks.is_special_operator(ident, dest);
}

U8 read_special_operator_arity (const Ident *ident)
{
  // Without an environment no special operator has an arity: the
  // environment's own answer, -1, as a U8.
  if (! g_hooks.special_operator_arity)
    return static_cast<U8>(-1);
  return g_hooks.special_operator_arity(ident);
}

const Tag * read_time_get (const Sym *name)
{
  return g_hooks.read_time_get ? g_hooks.read_time_get(name) : nullptr;
}

Frame * read_frame_of_bindings (const List *bindings)
{
  if (! g_hooks.frame_of_bindings)
    return nullptr;
  return g_hooks.frame_of_bindings(bindings);
}
