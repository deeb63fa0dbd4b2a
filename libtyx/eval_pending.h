/* tyx: the evaluator's entry points that matching calls, declared
 * weak until the evaluator lands, and a stand-in for the time between:
 * an identifier is looked up in the frames, a call cannot be run yet,
 * any other value evaluates to a copy of itself. Not exported. */
#ifndef TYX_EVAL_PENDING_H
#define TYX_EVAL_PENDING_H

#include "types.h"

extern "C" {
bool env_eval_tag (Env *env, const Tag *tag, Tag *dest)
  __attribute__((weak));
bool env_eval_pcow (Env *env, Cow *cow, Cow **dest) __attribute__((weak));
}

/* env_eval_tag, or its stand-in while the evaluator is missing. */
bool pending_env_eval_tag (Env *env, const Tag *tag, Tag *dest);

/* env_eval_pcow, or its stand-in: a new cell of the same type holding
 * a copy of the current value. */
bool pending_env_eval_pcow (Env *env, Cow *cow, Cow **dest);

#endif
