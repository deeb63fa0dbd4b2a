/* tyx: interned symbols. One record per text; compare by address. */
#ifndef TYX_SYM_H
#define TYX_SYM_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

#define TYX_SYM(name, text) TYX_DATA extern const Sym g_sym_ ## name;
#include "libtyx/value/sym_predefined.h"
#undef TYX_SYM

/* Head of the interning list, newest first. */
TYX_DATA extern SymList *g_sym_list;

TYX_API const Sym * str_to_sym (const Str *src);
TYX_API const Sym * sym_1 (const char *text);
TYX_API const Sym * sym_find (const Str *src);
TYX_API Tag *       sym_find_to_tag (const Str *src, Tag *dest);
TYX_API const Sym * sym_new (const Str *src);
TYX_API bool        sym_register (const Sym *sym, Sym *free_sym);
TYX_API SymList *   sym_list_new (const Sym *sym, Sym *free_sym,
                                  SymList *next);
TYX_API void        sym_init_g_sym (void);
TYX_API void        sym_delete (Sym *sym);
TYX_API void        sym_delete_all (void);
TYX_API Uw *        sym_list_size (Uw *dest);

/* Written forms: which characters end a bare symbol or identifier,
 * and whether a symbol can be written bare. */
TYX_API bool sym_character_is_reserved (Character c);
TYX_API bool ident_character_is_reserved (Character c);
TYX_API bool ident_first_character_is_reserved (Character c);
TYX_API bool sym_has_reserved_characters (const Sym *sym);
TYX_API bool sym_has_ident_reserved_characters (const Sym *sym);
TYX_API bool sym_is_module (const Sym *sym);

TYX_EXTERN_C_END

#endif
