/* tyx: functions written in the language (Fn) and their clauses. */
#ifndef TYX_FN_H
#define TYX_FN_H

#include "types.h"

TYX_EXTERN_C_BEGIN

/* Functions. */
TYX_API Fn *       fn_init (Fn *fn, const Sym *module);
TYX_API Fn *       fn_new (const Sym *module);
TYX_API void       fn_clean (Fn *fn);
TYX_API void       fn_delete (Fn *fn);

/* Clauses. */
TYX_API FnClause * fn_clause_init (FnClause *clause, U8 arity);
TYX_API FnClause * fn_clause_new (U8 arity);
TYX_API void       fn_clause_clean (FnClause *clause);
TYX_API FnClause * fn_clause_delete (FnClause *clause);
TYX_API void       fn_clause_delete_all (FnClause *clause);

TYX_EXTERN_C_END

#endif
