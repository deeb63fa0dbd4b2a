/* tyx: identifiers (a symbol and an optional module) and the path of
 * a module's file. */
#ifndef TYX_IDENT_H
#define TYX_IDENT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Ident *   ident_init (Ident *ident, const Sym *module,
                              const Sym *sym);
TYX_API Ident *   ident_init_1 (Ident *ident, const char *text);
TYX_API Ident *   str_to_ident (const Str *src, Ident *dest);
TYX_API Ident *   ident_init_copy (Ident *ident, const Ident *src);
TYX_API Ident *   ident_init_cast (Ident *ident, const Sym * const *type,
                                   const Tag *src);
TYX_API TagType * ident_to_tag_type (const Ident *ident, TagType *dest);

/* The file of a module: the prefix, the module name with "." as "/",
 * lower case and "_" between a lower-case letter and a capital, then
 * the extension. */
TYX_API Str *     module_path (const Sym *module, const Str *prefix,
                               const char *ext, Str *dest);

TYX_EXTERN_C_END

#endif
