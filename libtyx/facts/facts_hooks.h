/* tyx: what the facts layer asks of the environment it serves: which
 * database is the environment's own (closed to changes above security
 * level 1), whether the environment is being cleaned, whether loads
 * are traced, which parts of a database a fact belongs to (whose
 * stamps its changes move), and the evaluation of the functions a
 * facts file holds.
 * The environment and the evaluator hand the callbacks over
 * (env/env_hooks.cpp, eval/eval_hooks.cpp); with none, or with no
 * current environment, no database is guarded, nothing is traced,
 * every fact is of every part and facts load as written. Internal C++
 * header, not exported. */
#ifndef TYX_FACTS_HOOKS_H
#define TYX_FACTS_HOOKS_H

#include "libtyx/facts/fact.h"

struct FactsHooks {
  bool (*env_owns) (const Facts *facts);
  bool (*env_cleaning) ();
  bool (*env_tracing) ();
  /* The parts of a database (facts.h) a fact belongs to, one bit each:
   * a change of the fact moves their stamps. */
  U64 (*parts) (const Fact *fact);
};

/* Copies the callbacks; a null member answers as no environment. */
void facts_hooks_set (const FactsHooks &hooks);

/* Replaces the fact's triple by its evaluation, so that functions
 * written in a file become closures and native functions are bound;
 * false (reported) when that fails, the fact left as it was. */
typedef bool (*f_facts_eval) (FactW *fact);
void facts_eval_set (f_facts_eval eval);

bool facts_env_owns (const Facts *facts);
bool facts_env_cleaning ();
bool facts_env_tracing ();
/* The parts of the hook, every part without one. */
U64  facts_env_parts (const Fact *fact);
bool facts_env_eval (FactW *fact);

#endif
