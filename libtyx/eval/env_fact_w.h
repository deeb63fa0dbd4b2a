/* tyx: a fact's triple with its callables evaluated, so that
 * functions written in a facts file become closures. */
#ifndef TYX_ENV_FACT_W_H
#define TYX_ENV_FACT_W_H

#include "libtyx/base/types.h"
#include "libtyx/facts/fact.h"

TYX_EXTERN_C_BEGIN

TYX_API FactW * env_fact_w_eval (Env *env, const FactW *fact, FactW *dest);
TYX_API FactW * fact_w_eval (const FactW *fact, FactW *dest);

TYX_EXTERN_C_END

#endif
