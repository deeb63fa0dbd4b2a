/* tyx: language functions, a chain of clauses each with its patterns
 * and body, and the captured frame of a closure. */
#ifndef TYX_FN_H
#define TYX_FN_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

struct fn_clause {
  U8 arity;
  List *pattern;
  Block body;
  FnClause *next;
};

/* A language function; a closure once evaluated. */
struct fn {
  bool macro;
  bool special_operator;
  Ident name;
  FnClause *clauses;
  const Sym *module;
  Frame *frame;
};

TYX_API Fn *       fn_init (Fn *fn, const Sym *module);
TYX_API Fn *       fn_new (const Sym *module);
TYX_API Fn *       fn_init_copy (Fn *fn, const Fn *src);
TYX_API Fn *       fn_new_copy (const Fn *src);
TYX_API void       fn_clean (Fn *fn);
TYX_API void       fn_delete (Fn *fn);
TYX_API S8         fn_arity (const Fn *fn);
TYX_API Fn *       fn_set_name (Fn *fn, const Ident *name);
TYX_API Fn *       fn_set_name_if_null (Fn *fn, const Ident *name);

TYX_API FnClause * fn_clause_init (FnClause *clause, U8 arity);
TYX_API FnClause * fn_clause_new (U8 arity);
TYX_API void       fn_clause_clean (FnClause *clause);
TYX_API FnClause * fn_clause_delete (FnClause *clause);
TYX_API void       fn_clause_delete_all (FnClause *clause);
TYX_API FnClause * fn_clause_new_copy (const FnClause *clause);

TYX_EXTERN_C_END

#endif
