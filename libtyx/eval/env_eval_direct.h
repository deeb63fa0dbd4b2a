/* tyx: the natives of the module library that the evaluator calls
 * directly, without libffi: the arithmetic and comparison operators
 * (on fixed-width integers; comparisons on any values), `=`, Bool.cast
 * of a Bool, the `()` operator, member access, and the special forms
 * `and`, `or`, `if_then_else`, `while` and `match` on their forms in
 * place, and the definition builtins (`def`, `defmodule`, `defstruct`,
 * `defoperator`, `defspecial_operator`), which only read their forms.
 * A callable is classified once, and the call cache keeps the
 * answer with its route. Internal C++ header, not exported. */
#ifndef TYX_ENV_EVAL_DIRECT_H
#define TYX_ENV_EVAL_DIRECT_H

#include "libtyx/base/types.h"

enum class DirectKind : U8 {
  NONE,        /* any other callable: the general route */
  FIXED,       /* + - * mod == != < <= > >=, declared (Tag, Tag, Result) */
  EQUAL,       /* tag_equal, declared (Tag, Tag, Result) */
  CAST_BOOL,   /* bool_init_cast, declared (Result, Sym, Tag) */
  PAREN,       /* tag_paren, declared (Tag, Result) */
  ACCESS,      /* tyx_access, declared (Tag, List, Result) */
  FORMS,       /* a special form reading its forms: FormOp says which */
  READS_FORMS, /* a definition builtin that only reads its forms */
  READS_LIST,  /* a List native that only reads its list (first) */
  PUT_MAP,     /* map_put, declared (Map, Tag, Tag, Result) */
  PUT_STRUCT   /* tyx_struct_put, declared (Tag, Sym, Tag, Result) */
};

enum class FixedOp : U8 { NONE, ADD, SUB, MUL, MOD, EQ, NE, LT, LE, GT, GE };

enum class FormOp : U8 { NONE, AND, OR, IF_THEN_ELSE, WHILE, MATCH };

/* An entry of the table of direct natives. */
struct DirectNative {
  DirectKind kind;
  FixedOp op;
  FormOp form;
  void (*ptr) (void);    /* the native's address, or NULL: by c_name */
  const char *c_name;    /* the native's name, for those above eval/ */
  U8 c_name_size;        /* and its length */
  const Sym *result;     /* the declared result type */
  U8 arity;              /* declared argument types, Result included */
  const Sym *types[4];
};

/* What a callable is to the direct paths; never NULL. */
const DirectNative * direct_native (const Callable *callable);
const DirectNative * direct_native_cfn (const Cfn *cfn);

inline DirectKind direct_kind (const DirectNative *d)
{
  return d->kind;
}

/* Fast path: a FIXED native on two fixed-width integers, or a
 * comparison on any two values, computed as the native computes it;
 * such operands make it neither fail nor report, so no stack-trace
 * entry is needed. False for any other native or operands: the caller
 * goes through cfn_apply. */
bool direct_fixed (const DirectNative *d, const Tag *a, const Tag *b,
                   Tag *dest);

/* Fast path: the CAST_BOOL native on the evaluated arguments (a type
 * symbol, a Bool) gives that Bool. False for anything else, which
 * cfn_apply casts and reports. */
bool direct_cast_bool (const DirectNative *d, const List *args, Tag *dest);

#endif
