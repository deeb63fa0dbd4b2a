/* tyx: call forms: the called identifier, the argument forms and the
 * resolved callee, counted by reference. */
#ifndef TYX_CALL_H
#define TYX_CALL_H

#include "libtyx/base/types.h"
#include "libtyx/code/callable.h"

TYX_EXTERN_C_BEGIN

/* A call form: the called name, its argument forms and, on the
 * evaluator's private copy, the resolved callee. */
struct call {
  Ident ident;
  List *arguments;
  Callable *callable;
  S64 ref_count;
};

TYX_API Call * call_init (Call *call);
TYX_API Call * call_new (void);
TYX_API Call * call_init_copy (Call *call, const Call *src);
TYX_API Call * call_new_copy (const Call *src);
TYX_API Call * call_new_ref (Call *call);
TYX_API void   call_clean (Call *call);
TYX_API void   call_delete (Call *call);
TYX_API Uw     call_arity (const Call *call);
/* Operator calls: an empty identifier and two (or one) Void
 * arguments for the parser to fill. */
TYX_API Call * call_init_op (Call *call);
TYX_API Call * call_init_op_unary (Call *call);
TYX_API Call * call_init_call_cast (Call *call, const Sym *type);

/* Pointer slots, as held by a Call tag. */
TYX_API Call ** pcall_init (Call **dest);
TYX_API Call ** pcall_init_copy (Call **dest, Call * const *src);
/* A new call of cast in the module `type` (call_init_call_cast). */
TYX_API Call ** pcall_init_call_cast (Call **dest, const Sym *type);
TYX_API void    pcall_clean (Call **call);

/* A Call cell's call copied; the identifier and the symbol a slot's
 * call names. */
TYX_API Call ** pcall_init_cast (Call **dest, const Sym * const *type,
                                 const Tag *src);
TYX_API Ident * pcall_ident (Call * const *slot, Ident *dest);
TYX_API const Sym ** pcall_sym (Call * const *slot, const Sym **dest);

/* Whether the cell is a call of <module>.cast; false for NULL. */
TYX_API bool    tag_is_cast (const Tag *tag, const Sym *module);

TYX_EXTERN_C_END

#endif
