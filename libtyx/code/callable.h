/* tyx: function values. A Callable is counted by reference and holds
 * a native function (Cfn) or a language function (Fn). */
#ifndef TYX_CALLABLE_H
#define TYX_CALLABLE_H

#include "libtyx/base/types.h"
#include "libtyx/code/cfn.h"
#include "libtyx/code/fn.h"

TYX_EXTERN_C_BEGIN

typedef enum {
  CALLABLE_VOID = 0,
  CALLABLE_CFN  = 1,
  CALLABLE_FN   = 2
} e_callable_type;

typedef U32 CallableType;

struct callable {
  CallableType type;
  union {
    Cfn cfn;
    Fn fn;
  } data;
  S64 ref_count;
};

TYX_API Callable * callable_new (void);
TYX_API Callable * callable_new_copy (const Callable *src);
TYX_API Callable * callable_new_ref (Callable *callable);
TYX_API void       callable_delete (Callable *callable);
TYX_API S8         callable_arity (const Callable *callable);
TYX_API Callable * callable_set_name (Callable *callable, const Ident *name);
TYX_API Callable * callable_set_name_if_null (Callable *callable,
                                              const Ident *name);
TYX_API Callable * callable_set_special (Callable *callable, bool special);

/* Slots holding one Callable reference. */
TYX_API Callable ** pcallable_init (Callable **dest);
TYX_API Callable ** pcallable_init_copy (Callable **dest,
                                         Callable * const *src);
TYX_API void        pcallable_clean (Callable **slot);
TYX_API Callable ** pcallable_init_cast (Callable **dest,
                                         const Sym * const *type,
                                         const Tag *src);

/* Names a Callable or Var held by the tag that has no name yet. */
TYX_API Tag *       tag_set_name_if_null (Tag *tag, const Ident *name);
/* The arity of the callable a cell holds; -1 for any other cell. */
TYX_API S8          tag_arity (const Tag *tag);

TYX_EXTERN_C_END

#endif
