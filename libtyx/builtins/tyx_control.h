/* tyx: the language's control builtins. Except tyx_identity they
 * receive their operands as unevaluated forms. */
#ifndef TYX_TYX_CONTROL_H
#define TYX_TYX_CONTROL_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

TYX_API Tag * tyx_block (Tag *name, Tag *body, Tag *dest);
/* Ends the process when no block encloses the call. */
TYX_API void  tyx_return (Tag *value) __attribute__((noreturn));
TYX_API void  tyx_return_from (const Sym **name, Tag *value)
  __attribute__((noreturn));
/* Outside a loop: a report, and nothing else happens. */
TYX_API void  tyx_break (void);
TYX_API void  tyx_continue (void);
TYX_API Tag * tyx_match (Tag *value, Map *clauses, Tag *dest);
TYX_API Tag * tyx_while (Tag *cond, Tag *body, Tag *dest);
TYX_API Tag * tyx_and (Tag *a, Tag *b, Tag *dest);
TYX_API Tag * tyx_or (Tag *a, Tag *b, Tag *dest);
TYX_API Tag * tyx_if_then_else (Tag *cond, Tag *then, Tag *else_,
                                Tag *dest);
TYX_API Tag * tyx_let (Tag *bindings, Tag *body, Tag *dest);
TYX_API Tag * tyx_unwind_protect (Tag *protected_, Tag *cleanup,
                                  Tag *dest);
TYX_API Tag * tyx_identity (Tag *value, Tag *dest);
TYX_API Tag * tyx_quote_cfn (const Sym **sym, Tag *dest);

TYX_EXTERN_C_END

#endif
