/* tyx: operator definitions and the per-environment operator table, a
 * hash table of %TYX.Op{} structs keyed by (symbol, arity). */
#ifndef TYX_OP_TABLE_H
#define TYX_OP_TABLE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* An operator definition, and the data of a %TYX.Op{} struct: the
 * member order is that of the language's struct type. */
struct op {
  const Sym *sym;
  U8 arity;
  bool special;
  U8 precedence;
  U8 associativity;
  Callable *callable;
};

TYX_API Op *   op_init (Op *op);
TYX_API Op *   op_new (void);
TYX_API Op *   op_init_copy (Op *op, const Op *src);
TYX_API Op *   op_new_copy (const Op *src);
TYX_API void   op_clean (Op *op);
TYX_API void   op_delete (Op *op);
TYX_API Op *   op_set_callable (Op *op, Callable *callable);
TYX_API Op *   op_set_special (Op *op, bool special);

TYX_API Ops *  ops_init (Ops *ops);
TYX_API Ops *  ops_new (void);
TYX_API Ops *  ops_init_copy (Ops *ops, const Ops *src);
TYX_API Ops *  ops_new_copy (const Ops *src);
TYX_API void   ops_clean (Ops *ops);
TYX_API void   ops_delete (Ops *ops);
TYX_API bool   ops_add (Ops *ops, Op *op);
TYX_API bool   ops_add_tag (Ops *ops, Tag *tag);
TYX_API Tag *  ops_get_tag (Ops *ops, const Sym *sym, U8 arity, Tag *dest);
TYX_API S8     ops_compare_tag (const Tag *a, const Tag *b);
TYX_API Uw     ops_hash_tag (const Tag *tag);

TYX_EXTERN_C_END

#endif
