/* tyx: do-blocks, a counted sequence of forms. */
#ifndef TYX_DO_BLOCK_H
#define TYX_DO_BLOCK_H

#include "libtyx/base/types.h"

/* Declares how blocks are made, filled from a list or another block, and released; the functions
   that return a Block pointer give NULL on failure, and the clean keeps the record itself. */
TYX_EXTERN_C_BEGIN

TYX_API Block * do_block_init (Block *block, Uw count);
TYX_API Block * do_block_new (Uw count);
TYX_API Block * do_block_init_from_list (Block *block, const List *list);
TYX_API Block * do_block_init_copy (Block *block, const Block *src);
TYX_API Block * do_block_init_cast (Block *block, const Sym * const *type,
                                    const Tag *tag);
TYX_API void    do_block_clean (Block *block);
TYX_API void    do_block_delete (Block *block);

TYX_EXTERN_C_END

#endif
