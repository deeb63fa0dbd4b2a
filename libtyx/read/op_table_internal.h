/* tyx: operator table look-ups inside the runtime; not exported. */
#ifndef TYX_OP_TABLE_INTERNAL_H
#define TYX_OP_TABLE_INTERNAL_H

#include <atomic>
#include "libtyx/base/types.h"

/* The operator (sym, arity) of ops, borrowed from the table (valid
 * until the table changes), or NULL where ops_get_tag finds none. No
 * struct tag is built: the evaluator resolves every operator call
 * through this. */
const Op * ops_find (Ops *ops, const Sym *sym, U8 arity);

/* Moves whenever any operator table is made, changed or cleaned, so
 * that a cache of ops_find answers checks it in one compare. */
extern std::atomic<U64> g_ops_stamp;

inline U64 ops_stamp ()
{
  return g_ops_stamp.load(std::memory_order_relaxed);
}

/* Whether the name of some operator of ops begins with this byte: a
 * reader that finds none after an operand need not read a name there.
 * Answered from a table of first bytes kept per thread, built again
 * when the table or the stamp moves. */
bool ops_name_may_start (Ops *ops, U8 byte);

#endif
