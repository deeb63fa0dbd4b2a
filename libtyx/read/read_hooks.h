/* tyx: what the reader and the printer ask of the environment they
 * work for: its operator table, its special operators and, for the
 * reader, its read-time bindings. The environment hands the callbacks
 * over (env/env_hooks.cpp); with none, or with no current environment,
 * there is no operator, no special operator and no read-time binding.
 * Internal C++ header, not exported. */
#ifndef TYX_READ_HOOKS_H
#define TYX_READ_HOOKS_H

#include "libtyx/base/types.h"

struct ReadHooks {
  /* The current environment's operator table, or NULL. */
  Ops * (*ops) ();
  /* Whether operators are found yet: once the environment has loaded
   * its root module. */
  bool (*ops_ready) ();
  /* As ident_is_special_operator and special_operator_arity. */
  bool * (*is_special_operator) (const Ident *ident, bool *dest);
  U8 (*special_operator_arity) (const Ident *ident);
  /* The value name is bound to at read time, or NULL. */
  const Tag * (*read_time_get) (const Sym *name);
};

/* Copies the callbacks; a null member answers as no environment. */
void read_hooks_set (const ReadHooks &hooks);

Ops *       read_ops ();
bool        read_ops_ready ();
/* Whether ident names a special operator; NULL when the look-up
 * failed (reported). */
bool *      read_is_special_operator (const Ident *ident, bool *dest);
U8          read_special_operator_arity (const Ident *ident);
const Tag * read_time_get (const Sym *name);

#endif
