/* tyx: the language's definition, module and library builtins, thin
 * gates in front of the environment's definitions, counters, module
 * loading, native libraries and environment dumps. */
#ifndef TYX_TYX_DEF_H
#define TYX_TYX_DEF_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * tyx_def (Call **call, Tag *dest);
TYX_API Tag * tyx_defcounter (Call **call, Tag *dest);
TYX_API Tag * tyx_defmodule (const Sym **name, const Block *body, Tag *dest);
TYX_API Tag * tyx_defoperator (Tag *op, Tag *dest);
TYX_API Tag * tyx_defspecial_operator (Tag *form, Tag *dest);
TYX_API Tag * tyx_defstruct (List **spec, Tag *dest);
TYX_API Tag * tyx_require (const Sym **module, Tag *dest);
TYX_API bool  tyx_load (const Str *path);
TYX_API bool  tyx_maybe_reload (const Str *path);
TYX_API void ** tyx_dlopen (const Str *path, void **dest);
TYX_API Sw    tyx_dump (const Str *path);

TYX_EXTERN_C_END

#endif
