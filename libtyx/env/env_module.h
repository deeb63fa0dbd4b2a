/* tyx: modules: loading a module from its file in the library
 * directory, loading source files, reloading changed files,
 * defmodule, the module search list and the module of an
 * identifier. */
#ifndef TYX_ENV_MODULE_H
#define TYX_ENV_MODULE_H

#include "libtyx/base/types.h"

/* Loading state and load times are kept as facts in the environment's database, which the ensure
   and reload calls consult before deciding whether to read a file. While a definition block runs,
   the current module and search list are swapped, and identifier resolution reads both. */
TYX_EXTERN_C_BEGIN

TYX_API bool         env_module_load (Env *env, const Sym *module);
/* Forms run one at a time, so facts added before a failing form stay unless the caller rolls back,
   as env_module_load does. */
TYX_API bool         env_load (Env *env, const Str *path);
TYX_API bool *       env_module_is_loading (Env *env, const Sym *module,
                                            bool *dest);
/* Clearing returns false when no mark was there to remove. */
TYX_API bool         env_module_is_loading_set (Env *env, const Sym *module,
                                                bool value);
/* A module still loading counts as loaded, which ends circular loads. */
TYX_API bool         env_module_ensure_loaded (Env *env, const Sym *module);
/* True when neither a .tyx nor a .facts file is readable. */
TYX_API bool         env_module_maybe_reload (Env *env, const Sym *module);
/* Fails, without loading, when the path has no recorded load time. */
TYX_API bool         env_maybe_reload (Env *env, const Str *path);
/* *dest points into the stored fact, or is NULL without one. */
TYX_API const Time ** env_module_load_time (Env *env, const Sym *module,
                                            const Time **dest);
TYX_API Tag *        env_defmodule (Env *env, const Sym * const *name,
                                    const Block *block, Tag *dest);
TYX_API const Sym ** env_module (Env *env, const Sym **dest);
/* The caller frees the new list with list_delete_all. */
TYX_API List **      env_module_search_modules (Env *env, const Sym *module,
                                                List **dest);
TYX_API List **      env_search_modules (Env *env, List **dest);
/* The first match wins; no match still returns true, with *dest NULL. */
TYX_API bool         env_sym_search_modules (Env *env, const Sym *sym,
                                             const Sym **dest);
TYX_API Ident *      env_ident_resolve_module (Env *env, const Ident *ident,
                                               Ident *dest);
TYX_API bool *       env_module_has_ident (Env *env, const Sym *module,
                                           const Ident *ident, bool *dest);
TYX_API bool *       env_module_has_symbol (Env *env, const Sym *module,
                                            const Sym *sym, bool *dest);

/* The same on the thread's current environment. */
TYX_API bool         module_load (const Sym *module);
TYX_API bool         module_ensure_loaded (const Sym *module);
TYX_API bool         module_maybe_reload (const Sym *module);
TYX_API bool *       module_is_loading (const Sym *module, bool *dest);
TYX_API const Time ** module_load_time (const Sym *module,
                                        const Time **dest);
TYX_API bool *       module_has_ident (const Sym *module,
                                       const Ident *ident, bool *dest);
TYX_API bool *       module_has_symbol (const Sym *module, const Sym *sym,
                                        bool *dest);
TYX_API bool         sym_search_modules (const Sym *sym, const Sym **dest);
TYX_API Ident *      ident_resolve_module (const Ident *ident,
                                           Ident *dest);

TYX_EXTERN_C_END

#endif
