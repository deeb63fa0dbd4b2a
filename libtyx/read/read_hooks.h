/* tyx: what the reader and the printer ask of the environment they
 * work for: its operator table, its special operators and, for the
 * reader, its read-time bindings and the frames a closure's bindings
 * are read into. The environment hands the callbacks over
 * (env/env_hooks.cpp); with none, or with no current environment,
 * there is no operator, no special operator and no read-time binding,
 * and with none a closure's bindings cannot be read. Internal C++
 * header, not exported. */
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
  /* A new frame of its own holding a copy of each {name, value} tuple
   * of bindings, checked by the reader; NULL when that fails. */
  Frame * (*frame_of_bindings) (const List *bindings);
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
Frame *     read_frame_of_bindings (const List *bindings);

#endif
