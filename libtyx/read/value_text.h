/* tyx: lists, tuples, maps, calls, variables, copy-on-write cells,
 * functions and do-blocks read from a C string that holds exactly one
 * literal; NULL after a report when it does not (an empty text is the
 * empty list). */
#ifndef TYX_VALUE_TEXT_H
#define TYX_VALUE_TEXT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API List *  list_new_1 (const char *text);
TYX_API List ** plist_init_1 (List **dest, const char *text);
TYX_API Tuple * tuple_init_1 (Tuple *tuple, const char *text);
TYX_API Tuple * tuple_new_1 (const char *text);
TYX_API Map *   map_init_1 (Map *map, const char *text);
TYX_API Map *   map_new_1 (const char *text);
TYX_API Call ** pcall_init_1 (Call **dest, const char *text);
TYX_API Var **  pvar_init_1 (Var **dest, const char *text);
TYX_API Cow *   cow_init_1 (Cow *cow, const char *text);
TYX_API Cow *   cow_new_1 (const char *text);
TYX_API Fn *    fn_init_1 (Fn *fn, const char *text);
TYX_API Block * do_block_init_1 (Block *block, const char *text);
TYX_API Block * do_block_new_1 (const char *text);

TYX_EXTERN_C_END

#endif
