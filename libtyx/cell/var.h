/* tyx: Var, a typed single-assignment variable shared by a reference
 * count. */
#ifndef TYX_VAR_H
#define TYX_VAR_H

#include "libtyx/base/types.h"

/* Declares the life of a shared variable: var_new gives one reference, var_new_ref adds one, and
   var_delete drops one. Between these, var_set binds it once and var_reset makes it bindable
   again. */
TYX_EXTERN_C_BEGIN

TYX_API Var *  var_init (Var *var, const Sym *type);
TYX_API Var *  var_new (const Sym *type);
TYX_API Var *  var_init_copy (Var *var, const Var *src);
TYX_API Var *  var_new_copy (const Var *src);
TYX_API Var *  var_new_ref (Var *var);
TYX_API void   var_delete (Var *var);
TYX_API void   var_clean (Var *var);
TYX_API Var *  var_set (Var *var, const Tag *value);
/* Binds var and also copies value into dest. */
TYX_API Tag *  var_assign (Var *var, const Tag *value, Tag *dest);
TYX_API Var *  var_reset (Var *var);
TYX_API Bool * var_is_unbound (const Var *var, Bool *dest);
TYX_API Var *  var_set_name (Var *var, const Ident *name);
TYX_API Var *  var_set_name_if_null (Var *var, const Ident *name);

TYX_EXTERN_C_END

#endif
