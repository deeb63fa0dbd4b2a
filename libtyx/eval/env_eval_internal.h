/* tyx: pieces of the evaluator shared between its files, and the
 * language-function call, which comes with function calls; weak, so
 * that it is NULL until it is built. Not exported. */
#ifndef TYX_ENV_EVAL_INTERNAL_H
#define TYX_ENV_EVAL_INTERNAL_H

#include "libtyx/base/types.h"

extern "C" {
bool env_eval_call_fn_args (Env *env, Fn *fn, List *arguments, Tag *dest)
  __attribute__((weak));
}

/* Ends the process when the security level forbids evaluation. */
void env_eval_check_securelevel (const char *function);

/* Evaluated arguments in list nodes of the caller's record: the common
 * short calls allocate nothing, longer ones take a heap list. */
constexpr Uw EVAL_ARGS_SMALL = 8;

struct EvalArgs {
  List *first;          /* the evaluated list, NULL when empty */
  List node[EVAL_ARGS_SMALL];
  Uw count;             /* nodes of `node` that hold a value */
  bool heap;            /* `first` is a heap list */
};

/* Evaluates each argument form in order into `args`, reporting the
 * form that fails as env_eval_call_arguments does. A long jump out of
 * an argument releases the values evaluated so far. */
bool env_eval_args (Env *env, const List *forms, EvalArgs *args);

/* Releases the values, and the list when it is on the heap. */
void env_eval_args_clean (EvalArgs *args);

/* A stack-trace entry in the caller's record: the callee's name before
 * its arguments, which it borrows for as long as the entry is pushed. */
struct TraceEntry {
  List frame;
  List link;
};

void env_trace_push (Env *env, TraceEntry *entry, const Tag *name,
                     List *arguments);
void env_trace_pop (Env *env, TraceEntry *entry);

/* Matches the patterns against the values as env_eval_equal_list does,
 * binding the same names, and keeps no matched value. */
bool env_eval_match_list (Env *env, bool macro, const List *patterns,
                          const List *values);

#endif
