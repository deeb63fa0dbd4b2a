// The natives of the module library that the evaluator calls directly:
// their classification, fixed-width arithmetic and comparisons, and
// Bool.cast of a Bool.
#include "libtyx/arith/compare.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/eval/env_eval_direct.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/value/bool.h"
#include "libtyx/value/sym.h"

namespace {

using Native = void (*) (void);

template <typename F>
Native native (F *f)
{
  return reinterpret_cast<Native>(f);
}

const DirectNative k_none = {DirectKind::NONE, FixedOp::NONE, nullptr,
                             nullptr, {}};

// The table is built on first use: the symbols are the library's
// constants, the addresses those of its own functions.
const DirectNative * table (Uw *count)
{
  static const DirectNative t[] = {
#define FIXED(op, f, result)                                            \
    {DirectKind::FIXED, FixedOp::op, native(f), result,                 \
     {&g_sym_Tag, &g_sym_Tag, &g_sym_Result}}
    FIXED(ADD, tag_add, &g_sym_Tag), FIXED(SUB, tag_sub, &g_sym_Tag),
    FIXED(MUL, tag_mul, &g_sym_Tag), FIXED(EQ, tag_eq, &g_sym_Bool),
    FIXED(NE, tag_not_eq, &g_sym_Bool), FIXED(LT, tag_lt, &g_sym_Bool),
    FIXED(LE, tag_lte, &g_sym_Bool), FIXED(GT, tag_gt, &g_sym_Bool),
    FIXED(GE, tag_gte, &g_sym_Bool),
#undef FIXED
    {DirectKind::EQUAL, FixedOp::NONE, native(tag_equal), &g_sym_Tag,
     {&g_sym_Tag, &g_sym_Tag, &g_sym_Result}},
    {DirectKind::CAST_BOOL, FixedOp::NONE, native(bool_init_cast),
     &g_sym_Bool, {&g_sym_Result, &g_sym_Sym, &g_sym_Tag}},
  };
  *count = sizeof(t) / sizeof(*t);
  return t;
}

const List * next_node (const List *l)
{
  return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
}

// A native declared exactly as the entry says.
bool declared_as (const Cfn *cfn, const DirectNative *d)
{
  if (cfn->arity != 3 || cfn->result_type != d->result)
    return false;
  const List *t = cfn->arg_types;
  for (const Sym *type : d->types) {
    if (! t || t->tag.type != TAG_PSYM || t->tag.data.psym != type)
      return false;
    t = next_node(t);
  }
  return ! t;
}

} // namespace

const DirectNative * direct_native (const Callable *callable)
{
  return callable->type == CALLABLE_CFN ?
    direct_native_cfn(&callable->data.cfn) : &k_none;
}

const DirectNative * direct_native_cfn (const Cfn *cfn)
{
  if (! cfn->ready || ! cfn->ptr)
    return &k_none;
  Uw count = 0;
  const DirectNative *t = table(&count);
  for (Uw i = 0; i < count; i++)
    if (cfn->ptr == t[i].ptr)
      return declared_as(cfn, &t[i]) ? &t[i] : &k_none;
  return &k_none;
}

// The integer route of the arithmetic on two fixed-width cells, with
// its own functions: the exact result narrowed to the smallest type.
bool direct_fixed (const DirectNative *d, const Tag *a, const Tag *b,
                   Tag *dest)
{
  using namespace tag_arith;
  if (d->kind != DirectKind::FIXED || ! is_fixed(a->type) ||
      ! is_fixed(b->type))
    return false;
  i128 x = fixed_value(a);
  i128 y = fixed_value(b);
  bool r;
  switch (d->op) {
  case FixedOp::ADD: return narrow(x + y, dest);
  case FixedOp::SUB: return narrow(x - y, dest);
  case FixedOp::MUL:
    if (! is_signed(a->type) && ! is_signed(b->type))
      return narrow_u128(static_cast<u128>(x) * static_cast<u128>(y), dest);
    return narrow(x * y, dest);
  // The total order compares fixed-width pairs by their exact values.
  case FixedOp::EQ: r = x == y; break;
  case FixedOp::NE: r = x != y; break;
  case FixedOp::LT: r = x < y;  break;
  case FixedOp::LE: r = x <= y; break;
  case FixedOp::GT: r = x > y;  break;
  case FixedOp::GE: r = x >= y; break;
  default:          return false;
  }
  cell_set(dest, TAG_BOOL, r);
  return true;
}

bool direct_cast_bool (const DirectNative *d, const List *args, Tag *dest)
{
  const List *value = args ? next_node(args) : nullptr;
  if (d->kind != DirectKind::CAST_BOOL || ! value || next_node(value) ||
      value->tag.type != TAG_BOOL || args->tag.type != TAG_PSYM)
    return false;
  // A Bool is its own truth, as bool_init_cast finds it.
  Tag tmp = {};
  tmp.type = TAG_BOOL;
  tmp.data.bool_ = value->tag.data.u8 != 0;
  *dest = tmp;
  return true;
}
