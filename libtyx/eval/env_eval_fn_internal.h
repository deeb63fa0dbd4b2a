/* tyx: what the call path shares about calls of language functions
 * on fixed-width arguments; internal C++ header, not exported. */
#ifndef TYX_ENV_EVAL_FN_INTERNAL_H
#define TYX_ENV_EVAL_FN_INTERNAL_H

#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/base/types.h"
#include "libtyx/code/fn.h"
#include "libtyx/compound/list.h"
#include "libtyx/env/env.h"
#include "libtyx/eval/env_eval_internal.h"
#include "libtyx/value/sym.h"

// The module whose definitions a function's body sees first.
inline const Sym * fn_module (Env *env, const Fn *fn)
{
  return fn->module ? fn->module
    : env->current_defmodule ? env->current_defmodule : &g_sym_TYX;
}

// Whether two fixed-width cells hold one value: two of one type
// compare their bytes of that width.
__attribute__((always_inline))
inline bool fixed_equal (const Tag *p, const Tag *a)
{
  if (p->type == a->type)
    switch (p->type) {
    case TAG_U8: case TAG_S8:   return p->data.u8 == a->data.u8;
    case TAG_U16: case TAG_S16: return p->data.u16 == a->data.u16;
    case TAG_U32: case TAG_S32: return p->data.u32 == a->data.u32;
    default:                    return p->data.u64 == a->data.u64;
    }
  return tag_arith::fixed_value(p) == tag_arith::fixed_value(a);
}

// A clause whose patterns are all fixed-width constants or bare names,
// on fixed-width arguments, as match_fixed reads it: 1 when it
// matches, 0 when it cannot, -1 for any other shape.
__attribute__((always_inline))
inline int fixed_clause (const List *pattern, const List *args)
{
  using namespace tag_arith;
  // One argument and one pattern, the common case, read at once.
  if (pattern && pattern->next.type == TAG_PLIST &&
      ! pattern->next.data.plist && ! args->next.data.plist) {
    const Tag *p = &pattern->tag;
    const Tag *a = &args->tag;
    if (p->type == TAG_IDENT)
      return p->data.ident.module ? -1 : 1;
    if (! is_fixed(p->type))
      return -1;
    return fixed_equal(p, a) ? 1 : 0;
  }
  bool differs = false;
  const List *p = pattern;
  const List *a = args;
  for (; p && a; p = list_next(p), a = list_next(a)) {
    if (p->next.type != TAG_PLIST)
      return -1;
    if (p->tag.type == TAG_IDENT) {
      if (p->tag.data.ident.module)
        return -1;
    }
    else if (! is_fixed(p->tag.type))
      return -1;
    else if (! differs)
      differs = ! fixed_equal(&p->tag, &a->tag);
  }
  return differs || p || a ? 0 : 1;
}

// The value of a body that is one constant held in a word of its cell,
// which evaluating copies and nothing else; NULL for any other body.
__attribute__((always_inline))
inline const Tag * constant_body (const Block *body)
{
  if (body->count != 1)
    return nullptr;
  const Tag *form = body->tag;
  switch (form->type) {
  case TAG_VOID: case TAG_BOOL: case TAG_CHARACTER: case TAG_F32:
  case TAG_F64: case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16:
  case TAG_S8: case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64:
  case TAG_UW: case TAG_PSYM:
    return form;
  default:
    return nullptr;
  }
}

// What the quiet pre-pass of a call from a form found: the callee's
// search modules in place (the list in `search`, the caller's kept in
// `saved_search`), the arguments evaluated, the clause that matched
// them.
struct Quick {
  List search[2];
  List *saved_search;
  List node[EVAL_ARGS_SMALL];
  FnClause *clause;
};

/* A call form's call of a function that evaluates its arguments, the
 * call depth already counted: `callable` is the form's route, borrowed
 * (the call holds a reference of its own while code runs). With `q`,
 * the arguments and the clause found quietly; without, the general
 * route. The value is dropped when dest is NULL. */
bool env_eval_call_fn_quick (Env *env, Callable *callable, List *arguments,
                             Tag *dest, Quick *q);

#endif
