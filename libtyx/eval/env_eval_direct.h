/* tyx: the natives of the module library that the evaluator calls
 * directly, without libffi: the arithmetic and comparison operators
 * on fixed-width integers, `=`, and Bool.cast of a Bool. A callable is
 * classified once, and the call cache keeps the answer with its route.
 * Internal C++ header, not exported. */
#ifndef TYX_ENV_EVAL_DIRECT_H
#define TYX_ENV_EVAL_DIRECT_H

#include "libtyx/base/types.h"

enum class DirectKind : U8 {
  NONE,        /* any other callable: the general route */
  FIXED,       /* + - * == != < <= > >=, declared (Tag, Tag, Result) */
  EQUAL,       /* tag_equal, declared (Tag, Tag, Result) */
  CAST_BOOL    /* bool_init_cast, declared (Result, Sym, Tag) */
};

enum class FixedOp : U8 { NONE, ADD, SUB, MUL, EQ, NE, LT, LE, GT, GE };

/* An entry of the table of direct natives. */
struct DirectNative {
  DirectKind kind;
  FixedOp op;
  void (*ptr) (void);    /* the native's address */
  const Sym *result;     /* the declared result type */
  const Sym *types[3];   /* the declared argument types */
};

/* What a callable is to the direct paths; never NULL. */
const DirectNative * direct_native (const Callable *callable);
const DirectNative * direct_native_cfn (const Cfn *cfn);

inline DirectKind direct_kind (const DirectNative *d)
{
  return d->kind;
}

/* Fast path: a FIXED native on two fixed-width integers, computed as
 * the native computes it; such operands make it neither fail nor
 * report, so no stack-trace entry is needed. False for any other
 * native or operands: the caller goes through cfn_apply. */
bool direct_fixed (const DirectNative *d, const Tag *a, const Tag *b,
                   Tag *dest);

/* Fast path: the CAST_BOOL native on the evaluated arguments (a type
 * symbol, a Bool) gives that Bool. False for anything else, which
 * cfn_apply casts and reports. */
bool direct_cast_bool (const DirectNative *d, const List *args, Tag *dest);

#endif
