// The natives of the module library that the evaluator calls directly:
// their classification, fixed-width arithmetic, comparisons, and
// Bool.cast of a Bool.
#include <cstring>
#include <initializer_list>
#include "libtyx/arith/compare.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/plist.h"
#include "libtyx/eval/env_eval_direct.h"
#include "libtyx/eval/env_eval_equal.h"
#include "libtyx/value/bool.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag_generic.h"

namespace {

using Native = void (*) (void);

template <typename F>
Native native (F *f)
{
  return reinterpret_cast<Native>(f);
}

const DirectNative k_none = {DirectKind::NONE, FixedOp::NONE, FormOp::NONE,
                             nullptr, nullptr, 0, nullptr, 0, {}};

// A builtin's C name and its length.
#define NAMED(name) name, sizeof(name) - 1

// The table is built on first use: the symbols are the library's
// constants, the addresses those of its own functions. The builtins
// lie above this layer and are known by their C names.
const DirectNative * table (Uw *count)
{
  static const DirectNative t[] = {
#define FIXED(op, f, result)                                            \
    {DirectKind::FIXED, FixedOp::op, FormOp::NONE, native(f), nullptr,  \
     0, result, 3, {&g_sym_Tag, &g_sym_Tag, &g_sym_Result}}
    FIXED(ADD, tag_add, &g_sym_Tag), FIXED(SUB, tag_sub, &g_sym_Tag),
    FIXED(MUL, tag_mul, &g_sym_Tag), FIXED(MOD, tag_mod, &g_sym_Tag),
    FIXED(EQ, tag_eq, &g_sym_Bool),
    FIXED(NE, tag_not_eq, &g_sym_Bool), FIXED(LT, tag_lt, &g_sym_Bool),
    FIXED(LE, tag_lte, &g_sym_Bool), FIXED(GT, tag_gt, &g_sym_Bool),
    FIXED(GE, tag_gte, &g_sym_Bool),
#undef FIXED
    {DirectKind::EQUAL, FixedOp::NONE, FormOp::NONE, native(tag_equal),
     nullptr, 0, &g_sym_Tag, 3, {&g_sym_Tag, &g_sym_Tag, &g_sym_Result}},
    {DirectKind::CAST_BOOL, FixedOp::NONE, FormOp::NONE,
     native(bool_init_cast), nullptr, 0, &g_sym_Bool, 3,
     {&g_sym_Result, &g_sym_Sym, &g_sym_Tag}},
    {DirectKind::PAREN, FixedOp::NONE, FormOp::NONE, native(tag_paren),
     nullptr, 0, &g_sym_Tag, 2, {&g_sym_Tag, &g_sym_Result}},
    {DirectKind::ACCESS, FixedOp::NONE, FormOp::NONE, nullptr,
     NAMED("tyx_access"), &g_sym_Tag, 3,
     {&g_sym_Tag, &g_sym_List, &g_sym_Result}},
#define FORM(op, name, arity, ...)                                      \
    {DirectKind::FORMS, FixedOp::NONE, FormOp::op, nullptr,             \
     NAMED(name), &g_sym_Tag, arity, {__VA_ARGS__}}
    FORM(AND, "tyx_and", 3, &g_sym_Tag, &g_sym_Tag, &g_sym_Result),
    FORM(OR, "tyx_or", 3, &g_sym_Tag, &g_sym_Tag, &g_sym_Result),
    FORM(IF_THEN_ELSE, "tyx_if_then_else", 4, &g_sym_Tag, &g_sym_Tag,
         &g_sym_Tag, &g_sym_Result),
    FORM(WHILE, "tyx_while", 3, &g_sym_Tag, &g_sym_Tag, &g_sym_Result),
    FORM(MATCH, "tyx_match", 3, &g_sym_Tag, &g_sym_Map, &g_sym_Result),
#undef FORM
#define DEF(name, arity, ...)                                           \
    {DirectKind::READS_FORMS, FixedOp::NONE, FormOp::NONE, nullptr,     \
     NAMED(name), &g_sym_Tag, arity, {__VA_ARGS__}}
    DEF("tyx_def", 2, &g_sym_Call, &g_sym_Result),
    DEF("tyx_defmodule", 3, &g_sym_Sym, &g_sym_Block, &g_sym_Result),
    DEF("tyx_defstruct", 2, &g_sym_List, &g_sym_Result),
    DEF("tyx_defoperator", 2, &g_sym_Tag, &g_sym_Result),
    DEF("tyx_defspecial_operator", 2, &g_sym_Tag, &g_sym_Result),
#undef DEF
// `where` is the native's address, or its C name.
#define READS(where, result, arity, ...)                                \
    {DirectKind::READS_LIST, FixedOp::NONE, FormOp::NONE, where,        \
     result, arity, {&g_sym_List, __VA_ARGS__}}
#define BY_ADDRESS(f) native(f), nullptr, 0
#define BY_NAME(name) nullptr, NAMED(name)
    READS(BY_ADDRESS(plist_map), &g_sym_List, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_each), &g_sym_Bool, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_all), &g_sym_Bool, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_filter), &g_sym_List, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_find_if), &g_sym_Tag, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_sort_by), &g_sym_List, 3, &g_sym_Callable,
          &g_sym_Result),
    READS(BY_ADDRESS(plist_sort), &g_sym_List, 2, &g_sym_Result),
    READS(BY_ADDRESS(plist_reverse), &g_sym_List, 2, &g_sym_Result),
    READS(BY_ADDRESS(plist_unique), &g_sym_List, 2, &g_sym_Result),
    READS(BY_ADDRESS(plist_last), &g_sym_Tag, 2, &g_sym_Result),
    READS(BY_ADDRESS(plist_has), &g_sym_Bool, 3, &g_sym_Tag,
          &g_sym_Result),
    READS(BY_NAME("tyx_plist_length"), &g_sym_Tag, 2, &g_sym_Result),
#undef BY_NAME
#undef BY_ADDRESS
#undef READS
    {DirectKind::PUT_MAP, FixedOp::NONE, FormOp::NONE, native(map_put),
     nullptr, 0, &g_sym_Map, 4,
     {&g_sym_Map, &g_sym_Tag, &g_sym_Tag, &g_sym_Result}},
    {DirectKind::PUT_STRUCT, FixedOp::NONE, FormOp::NONE, nullptr,
     NAMED("tyx_struct_put"), &g_sym_Tag, 4,
     {&g_sym_Tag, &g_sym_Sym, &g_sym_Tag, &g_sym_Result}},
  };
  *count = sizeof(t) / sizeof(*t);
  return t;
}

#undef NAMED

const List * next_node (const List *l)
{
  return l->next.type == TAG_PLIST ? l->next.data.plist : nullptr;
}

// A native declared exactly as the entry says.
bool declared_as (const Cfn *cfn, const DirectNative *d)
{
  if (cfn->arity != d->arity || cfn->result_type != d->result)
    return false;
  const List *t = cfn->arg_types;
  for (U8 i = 0; i < d->arity; i++) {
    if (! t || t->tag.type != TAG_PSYM || t->tag.data.psym != d->types[i])
      return false;
    t = next_node(t);
  }
  return ! t;
}

// Whether the entry is the native: by address, or for a builtin by its
// C name.
bool is_entry (const Cfn *cfn, const DirectNative *d)
{
  if (d->ptr)
    return cfn->ptr == d->ptr;
  return cfn->c_name && cfn->c_name->size == d->c_name_size &&
    ! memcmp(cfn->c_name->ptr, d->c_name, cfn->c_name->size);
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
    if (is_entry(cfn, &t[i]))
      return declared_as(cfn, &t[i]) ? &t[i] : &k_none;
  return &k_none;
}

// A comparison on values of any type, as its native computes it: by
// the total order, which never fails. A variable stands for its value
// as the native receives it; one without a record is left to the
// native's own report.
bool compare_any (FixedOp op, const Tag *a, const Tag *b, Tag *dest)
{
  for (const Tag **t : {&a, &b})
    if ((*t)->type == TAG_PVAR) {
      const Var *var = (*t)->data.pvar;
      if (! var)
        return false;
      if (var->bound)
        *t = &var->value;
    }
  S8 order;
  switch (op) {
  case FixedOp::EQ: case FixedOp::NE: case FixedOp::LT: case FixedOp::LE:
  case FixedOp::GT: case FixedOp::GE:
    order = compare_tag(a, b);
    break;
  default:
    return false;
  }
  bool r;
  switch (op) {
  case FixedOp::EQ: r = order == 0; break;
  case FixedOp::NE: r = order != 0; break;
  case FixedOp::LT: r = order < 0;  break;
  case FixedOp::LE: r = order <= 0; break;
  case FixedOp::GT: r = order > 0;  break;
  default:          r = order >= 0; break;
  }
  Tag tmp = {};
  tmp.type = TAG_BOOL;
  tmp.data.bool_ = r;
  *dest = tmp;
  return true;
}

// The integer route of the arithmetic on two fixed-width cells, with
// its own functions: the exact result narrowed to the smallest type.
namespace {

// The value of a fixed-width cell when it fits an S64.
inline bool small_value (const Tag *tag, S64 *dest)
{
  switch (tag->type) {
  case TAG_SW:  *dest = tag->data.sw;  return true;
  case TAG_S64: *dest = tag->data.s64; return true;
  case TAG_S32: *dest = tag->data.s32; return true;
  case TAG_S16: *dest = tag->data.s16; return true;
  case TAG_S8:  *dest = tag->data.s8;  return true;
  case TAG_U8:  *dest = tag->data.u8;  return true;
  case TAG_U16: *dest = tag->data.u16; return true;
  case TAG_U32: *dest = tag->data.u32; return true;
  case TAG_U64:
    *dest = static_cast<S64>(tag->data.u64);
    return tag->data.u64 <= static_cast<U64>(S64_MAX);
  case TAG_UW:
    *dest = static_cast<S64>(tag->data.uw);
    return tag->data.uw <= static_cast<Uw>(S64_MAX);
  default:      return false;
  }
}

// tag_arith::narrow for a value that fits an S64. Out of line: copied
// into each arithmetic case of direct_fixed, it costs that function
// more in set-up than the call it saves.
__attribute__((noinline))
bool narrow_small (S64 v, Tag *dest)
{
  using tag_arith::cell_set;
  if (v >= 0) {
    if (v <= U8_MAX)  return cell_set(dest, TAG_U8, static_cast<U8>(v));
    if (v <= U16_MAX) return cell_set(dest, TAG_U16, static_cast<U16>(v));
    if (v <= U32_MAX) return cell_set(dest, TAG_U32, static_cast<U32>(v));
    return cell_set(dest, TAG_U64, static_cast<U64>(v));
  }
  if (v >= S8_MIN)  return cell_set(dest, TAG_S8, static_cast<S8>(v));
  if (v >= S16_MIN) return cell_set(dest, TAG_S16, static_cast<S16>(v));
  if (v >= S32_MIN) return cell_set(dest, TAG_S32, static_cast<S32>(v));
  return cell_set(dest, TAG_S64, v);
}

} // namespace

bool direct_fixed (const DirectNative *d, const Tag *a, const Tag *b,
                   Tag *dest)
{
  using namespace tag_arith;
  if (d->kind != DirectKind::FIXED)
    return false;
  // The common case in 64 bits; a result that would overflow them, or
  // a U64 operand, takes the exact route below.
  S64 p;
  S64 q;
  // Two U8 cells, the commonest operands, read at once.
  bool small = a->type == TAG_U8 && b->type == TAG_U8
    ? (p = a->data.u8, q = b->data.u8, true)
    : small_value(a, &p) && small_value(b, &q);
  if (small) {
    S64 r;
    switch (d->op) {
    case FixedOp::ADD:
      if (! __builtin_add_overflow(p, q, &r))
        return narrow_small(r, dest);
      break;
    case FixedOp::SUB:
      if (! __builtin_sub_overflow(p, q, &r))
        return narrow_small(r, dest);
      break;
    case FixedOp::MUL:
      if (! __builtin_mul_overflow(p, q, &r))
        return narrow_small(r, dest);
      break;
    case FixedOp::EQ: cell_set(dest, TAG_BOOL, p == q); return true;
    case FixedOp::NE: cell_set(dest, TAG_BOOL, p != q); return true;
    case FixedOp::LT: cell_set(dest, TAG_BOOL, p < q);  return true;
    case FixedOp::LE: cell_set(dest, TAG_BOOL, p <= q); return true;
    case FixedOp::GT: cell_set(dest, TAG_BOOL, p > q);  return true;
    case FixedOp::GE: cell_set(dest, TAG_BOOL, p >= q); return true;
    default:
      // Division and modulo take the exact route below.
      break;
    }
  }
  if (! is_fixed(a->type) || ! is_fixed(b->type))
    return compare_any(d->op, a, b, dest);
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
  // The native itself, once a zero divisor (its one report) is ruled
  // out: its rule for the sign of the remainder depends on both types.
  case FixedOp::MOD:
    return y && tag_mod(a, b, dest);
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
