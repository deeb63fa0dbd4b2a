/* tyx: structs and arrays read from a C string that holds exactly one
 * literal, then evaluated in the current environment; NULL after a
 * report, the destination untouched, when either step fails. */
#ifndef TYX_EVAL_TEXT_H
#define TYX_EVAL_TEXT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Struct ** pstruct_init_1 (Struct **dest, const char *text);
TYX_API Array *   array_init_1 (Array *array, const char *text);

TYX_EXTERN_C_END

#endif
