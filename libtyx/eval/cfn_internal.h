/* tyx: a native call whose temporaries live in the caller's record, for
 * an evaluator that already guards the call with a protect record of
 * its own. Internal C++ header, not exported. */
#ifndef TYX_CFN_INTERNAL_H
#define TYX_CFN_INTERNAL_H

#include "libtyx/base/types.h"
#include "libtyx/eval/env_eval_internal.h"

/* The temporaries of one call; every field is set before the call so
 * that the clean-up after a long jump reads nothing written later.
 * The argument arrays of the common short calls live in the record
 * itself. */
constexpr Uw CFN_SMALL_ARITY = 8;

struct CfnRun {
  Env *env;
  void **values;
  void **arg_ptrs;
  Tag result;
  Tag result_arg;
  bool live;            /* holds temporaries a passing jump must free */
  // Not cleared by the set-up: each is written before it is read.
  TraceEntry trace;
  void *small_values[CFN_SMALL_ARITY + 1];
  void *small_arg_ptrs[CFN_SMALL_ARITY + 1];
};

/* cfn_apply without a protect record of its own: the caller's record,
 * established before, must call cfn_run_release(run) when a long jump
 * passes it, and restore the stack trace. */
Tag * cfn_apply_guarded (Cfn *cfn, List *args, Tag *dest, CfnRun *run);

/* Frees what a call interrupted by a long jump held; nothing when it
 * holds nothing. */
void cfn_run_release (CfnRun *run);

#endif
