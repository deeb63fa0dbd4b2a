// The callbacks through which the printer reaches the current
// environment, and their answers when there is none.
#include "libtyx/print/print_hooks.h"

namespace {

PrintHooks g_hooks = {};

} // namespace

void print_hooks_set (const PrintHooks &hooks)
{
  g_hooks = hooks;
}

const Sym * print_defmodule ()
{
  return g_hooks.defmodule ? g_hooks.defmodule() : nullptr;
}

bool print_bool_ptr ()
{
  return g_hooks.bool_ptr && g_hooks.bool_ptr();
}

Buf * print_err ()
{
  return g_hooks.err ? g_hooks.err() : nullptr;
}

Buf * print_out ()
{
  return g_hooks.out ? g_hooks.out() : nullptr;
}

const List * print_stacktrace ()
{
  return g_hooks.stacktrace ? g_hooks.stacktrace() : nullptr;
}
