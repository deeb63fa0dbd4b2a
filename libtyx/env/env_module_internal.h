/* tyx: the search list of a module written into nodes the caller
 * owns, so that a function call allocates none, and the module of an
 * identifier with how it was found. Internal C++ header, not
 * exported. */
#ifndef TYX_ENV_MODULE_INTERNAL_H
#define TYX_ENV_MODULE_INTERNAL_H

#include "libtyx/base/types.h"

/* The module, then TYX (TYX alone for TYX itself), in nodes[0] and
 * nodes[1]; returns the head. The nodes hold no value to clean. */
List * env_module_search_list (const Sym *module, List *nodes);

/* As env_ident_resolve_module; *searched is true when a search module
 * gave the module, which then has the identifier's symbol (as
 * env_module_has_symbol answers), false when the identifier named its
 * module or the module being defined stood in. */
Ident * env_ident_resolve_module_searched (Env *env, const Ident *ident,
                                           Ident *dest, bool *searched);

#endif
