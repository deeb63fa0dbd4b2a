/* tyx: the search list of a module written into nodes the caller
 * owns, so that a function call allocates none. Internal C++ header,
 * not exported. */
#ifndef TYX_ENV_MODULE_INTERNAL_H
#define TYX_ENV_MODULE_INTERNAL_H

#include "libtyx/base/types.h"

/* The module, then TYX (TYX alone for TYX itself), in nodes[0] and
 * nodes[1]; returns the head. The nodes hold no value to clean. */
List * env_module_search_list (const Sym *module, List *nodes);

#endif
