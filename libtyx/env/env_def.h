/* tyx: definitions. A module's definitions are facts of the
 * environment's database about the module and its identifiers. */
#ifndef TYX_ENV_DEF_H
#define TYX_ENV_DEF_H

#include "libtyx/base/types.h"

/* Functions with a pointer result return null on failure, and those with a dest parameter return
   dest itself on success, so a false or empty answer stays distinct from an error. */
TYX_EXTERN_C_BEGIN

TYX_API bool        env_def (Env *env, const Ident *ident, const Tag *value);
TYX_API const Sym * env_def_clean (Env *env, const Sym *module,
                                   const Tag *value);
TYX_API Tag *       env_tyx_def (Env *env, const Call *call, Tag *dest);
TYX_API bool        env_defoperator (Env *env, const Tag *op);
TYX_API Tag *       env_defspecial_operator (Env *env, const Tag *form,
                                             Tag *dest);
TYX_API const Sym * env_defstruct (Env *env, const List *spec);
TYX_API bool *      env_struct_type_has_spec (Env *env, const Sym *module,
                                              bool *dest);
/* An empty member list gives a null list in dest; test the returned pointer for failure. */
TYX_API List **     env_struct_type_get_spec (Env *env, const Sym *module,
                                              List **dest);
/* The callable returned is a copy owned by the caller. */
TYX_API Callable *  env_struct_type_get_clean (Env *env, const Sym *module);

TYX_EXTERN_C_END

#endif
