/* tyx: pieces of the evaluator shared between its files. Not
 * exported. */
#ifndef TYX_ENV_EVAL_INTERNAL_H
#define TYX_ENV_EVAL_INTERNAL_H

#include "libtyx/base/types.h"

/* Ends the process when the security level forbids evaluation. */
void env_eval_check_securelevel (const char *function);

#endif
