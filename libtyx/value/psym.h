/* tyx: the Sym slot: interned symbols, anonymous symbols and type
 * queries through a slot. */
#ifndef TYX_PSYM_H
#define TYX_PSYM_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The serial of the last anonymous symbol; 0 before the first. */
TYX_DATA extern Uw g_psym_anon_serial;

TYX_API const Sym ** psym_init_1 (const Sym **dest, const char *name);
TYX_API const Sym ** psym_init_str (const Sym **dest, const Str *src);
TYX_API const Sym ** psym_init_cast (const Sym **dest,
                                     const Sym * const *type,
                                     const Tag *src);
TYX_API const Sym ** psym_init_copy (const Sym **dest,
                                     const Sym * const *src);
TYX_API const Sym ** psym_init_anon (const Sym **dest, const Str *prefix);
TYX_API Uw *         psym_anon_serial (Uw *dest);
TYX_API void         psym_anon_serial_set (Uw serial);
TYX_API bool         psym_type_is_integer (const Sym * const *slot);
TYX_API Uw *         psym_type_size (const Sym * const *slot, Uw *dest);

TYX_EXTERN_C_END

#endif
