/* tyx: what the printer asks of the environment it prints for: the
 * module whose names print bare, the pointer printing mode, the error
 * and output Bufs and the stack trace. The environment hands the
 * callbacks over (env/env_hooks.cpp); with none, or with no current
 * environment, names print with their module, pointers as addresses,
 * and there is no Buf to write to and no stack trace. Internal C++
 * header, not exported. */
#ifndef TYX_PRINT_HOOKS_H
#define TYX_PRINT_HOOKS_H

#include "libtyx/base/types.h"

struct PrintHooks {
  /* The module being defined: its identifiers print without it. */
  const Sym * (*defmodule) ();
  /* Whether a pointer prints as 1 or 0, whether it is null. */
  bool (*bool_ptr) ();
  /* The error and output Bufs of the current environment, or of the
   * default one. */
  Buf * (*err) ();
  Buf * (*out) ();
  const List * (*stacktrace) ();
};

/* Copies the callbacks; a null member answers as no environment. */
void print_hooks_set (const PrintHooks &hooks);

const Sym *  print_defmodule ();
bool         print_bool_ptr ();
Buf *        print_err ();
Buf *        print_out ();
const List * print_stacktrace ();

#endif
