// The total order of values: the open ends, numbers by value across
// types, then type codes, then the order within each type; and the
// orders of the fact indexes; the comparison operators.
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include "libtyx/arith/compare.h"
#include "libtyx/arith/compare_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/value/tag.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/text/character.h"
#include "libtyx/number/complex.h"
#include "libtyx/arith/complex_arith.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"

using tag_arith::i128;
using tag_arith::is_fixed;
using tag_arith::is_signed;
using tag_arith::fixed_value;
using fact_order::same_fixed;
using fact_order::compare_places;

// The open ends are told apart by address, not by content, so a copy of either one is ordered like
// any ordinary cell. Pass these very objects to compare_tag.
Tag g_tag_first;
Tag g_tag_last;

namespace {

// Compares instead of subtracting, so no difference can overflow or be cut down to S8: 300 - 44 is
// 256, which is 0 in eight bits. With a NaN both tests are false and the answer is 0.
template <typename T>
S8 order (T a, T b)
{
  return a < b ? -1 : a > b ? 1 : 0;
}

S8 order_addresses (const void *a, const void *b)
{
  // C++ leaves < between pointers to unrelated objects unspecified, so the addresses are compared
  // as integers. The order holds while the records stay in place, but can differ from one run to
  // the next.
  return order(reinterpret_cast<uintptr_t>(a),
               reinterpret_cast<uintptr_t>(b));
}

// The order of two records when one is missing or both are the same:
// the missing one first. False when both are there and differ.
bool by_presence (const void *a, const void *b, S8 *r)
{
  // Testing for one address first makes two missing records equal. *r is written on the paths that
  // return true; after false the caller may read both records.
  if (a == b)
    *r = 0;
  else if (! a)
    *r = -1;
  else if (! b)
    *r = 1;
  else
    return false;
  return true;
}

// Two runs of cells: the shorter first, then cell by cell.
S8 compare_cells (const Tag *a, Uw na, const Tag *b, Uw nb)
{
  // Length outranks content, so (9) comes before (1, 2). Once the counts are known to be equal,
  // one index is in range for both runs.
  S8 r = order(na, nb);
  if (r)
    return r;
  for (Uw i = 0; i < na; i++)
    if ((r = compare_tag(a + i, b + i)))
      return r;
  return 0;
}

// The float value of a fixed-width cell, from its own signedness.
F32 fixed_f32 (const Tag *t)
{
  // The signedness picks the 64-bit type to pass through: a U64 of 2^64 - 1 taken as S64 would
  // become -1. Above 2^24 the F32 may round the integer.
  return is_signed(t->type) ? static_cast<F32>(static_cast<S64>(fixed_value(t)))
                            : static_cast<F32>(static_cast<U64>(fixed_value(t)));
}

F64 fixed_f64 (const Tag *t)
{
  // As fixed_f32, but integers stay exact up to a magnitude of 2^53.
  return is_signed(t->type) ? static_cast<F64>(static_cast<S64>(fixed_value(t)))
                            : static_cast<F64>(static_cast<U64>(fixed_value(t)));
}

F64 big_f64 (const Integer *i)
{
  // Integers beyond 53 bits may lose their low bits here, so 2^53 + 1 compares equal to the float
  // 2^53.
  return mp_get_double(i);
}

F32 big_f32 (const Integer *i)
{
  return static_cast<F32>(mp_get_double(i));
}

// Numerator and denominator each to a float, then divided.
F32 ratio_f32 (const Ratio *r)
{
  return big_f32(&r->numerator) / big_f32(&r->denominator);
}

S8 integer_fixed (const Integer *a, const Tag *b)
{
  // The 128-bit value holds the whole signed and unsigned 64-bit ranges. Negative values take the
  // S64 route and the rest the U64 route, so 2^63 and above keep their value.
  i128 v = fixed_value(b);
  return v < 0 ? compare_integer_s64(a, static_cast<S64>(v))
               : compare_integer_u64(a, static_cast<U64>(v));
}

// The numeric stage: true when the pair is one it orders by value.
bool compare_numbers (const Tag *a, const Tag *b, S8 *r)
{
  // The type of a selects the row and that of b the rule within it. On false *r is not set, and
  // compare_tag goes on to the type codes.
  TagType tb = b->type;
  switch (a->type) {
  case TAG_F32: {
    F32 x = a->data.f32;
    // A pair of F32 and F64 is widened, not narrowed: 0.1f against the F64 0.1 gives 1, because
    // the F32 nearest to 0.1 lies slightly above it.
    if (tb == TAG_F32)      *r = compare_f32(x, b->data.f32);
    else if (tb == TAG_F64) *r = compare_f64(x, b->data.f64);
    else if (tb == TAG_INTEGER)
      *r = compare_f32(x, big_f32(&b->data.integer));
    else if (tb == TAG_RATIO) *r = compare_f32(x, ratio_f32(&b->data.ratio));
    else if (is_fixed(tb))  *r = compare_f32(x, fixed_f32(b));
    else if (tb == TAG_PCOMPLEX)
      *r = compare_f32(x, complex_to_f32(b->data.pcomplex));
    else return false;
    return true;
  }
  case TAG_F64: {
    F64 x = a->data.f64;
    if (tb == TAG_F32)      *r = compare_f64(x, b->data.f32);
    else if (tb == TAG_F64) *r = compare_f64(x, b->data.f64);
    else if (tb == TAG_INTEGER)
      *r = compare_f64(x, big_f64(&b->data.integer));
    else if (is_fixed(tb))  *r = compare_f64(x, fixed_f64(b));
    else if (tb == TAG_PCOMPLEX)
      *r = compare_f64(x, complex_to_f64(b->data.pcomplex));
    else return false;
    return true;
  }
  case TAG_INTEGER: {
    const Integer *x = &a->data.integer;
    if (tb == TAG_F32)      *r = compare_f64(big_f64(x), b->data.f32);
    else if (tb == TAG_F64) *r = compare_f64(big_f64(x), b->data.f64);
    else if (tb == TAG_INTEGER) *r = compare_integer(x, &b->data.integer);
    else if (is_fixed(tb))  *r = integer_fixed(x, b);
    else return false;
    return true;
  }
  case TAG_RATIO:
    if (tb != TAG_RATIO)
      return false;
    *r = compare_ratio(&a->data.ratio, &b->data.ratio);
    return true;
  case TAG_PCOMPLEX:
    if (tb != TAG_PCOMPLEX)
      return false;
    *r = compare_pcomplex(&a->data.pcomplex, &b->data.pcomplex);
    return true;
  default:
    if (! is_fixed(a->type))
      return false;
    // An integer meets a float in the float's own width, so the S32 16777217 equals the F32
    // 16777216. Against a big integer the operands are swapped, and the sign of the answer is
    // turned back.
    if (tb == TAG_F32)      *r = compare_f32(fixed_f32(a), b->data.f32);
    else if (tb == TAG_F64) *r = compare_f64(fixed_f64(a), b->data.f64);
    else if (tb == TAG_INTEGER) *r = -integer_fixed(&b->data.integer, a);
    // Fixed-width pairs are exact in 128 bits, with no allocation.
    else if (is_fixed(tb))  *r = order(fixed_value(a), fixed_value(b));
    else return false;
    return true;
  }
}

const Tag * deref (const Tag *t)
{
  // Follows one binding, not a chain. An unbound variable stays as it is, so it is ordered by its
  // type code and, against another variable, by address.
  if (t && t->type == TAG_PVAR && t->data.pvar && t->data.pvar->bound)
    return &t->data.pvar->value;
  return t;
}

// The rule of a non-numeric type for two cells of that type.
S8 compare_same (const Tag *a, const Tag *b)
{
  // Both cells must have the same type, since the type of a alone decides which union member is
  // read from each.
  const union tag_data *x = &a->data, *y = &b->data;
  switch (a->type) {
  case TAG_VOID:         return 0;
  case TAG_ARRAY:        return compare_array(&x->array, &y->array);
  case TAG_DO_BLOCK:     return compare_do_block(&x->do_block, &y->do_block);
  // Any nonzero byte counts as true, so 1 and 2 are the same boolean.
  case TAG_BOOL:         return compare_bool(x->u8 != 0, y->u8 != 0);
  case TAG_CHARACTER:    return compare_character(x->character,
                                                  y->character);
  case TAG_FACT:         return compare_fact(&x->fact, &y->fact);
  case TAG_PLIST:        return compare_list(x->plist, y->plist);
  case TAG_MAP:          return compare_map(&x->map, &y->map);
  case TAG_PCOW:         return compare_cow(x->pcow, y->pcow);
  case TAG_PFACTS:       return compare_pfacts(x->pfacts, y->pfacts);
  case TAG_POINTER:      return compare_pointer(&x->pointer, &y->pointer);
  case TAG_PSYM:         return compare_str(x->psym, y->psym);
  case TAG_PTAG:         return compare_ptag(x->ptag, y->ptag);
  case TAG_PTR:          return compare_ptr(x->ptr, y->ptr);
  case TAG_PTR_FREE:     return compare_ptr(x->ptr_free, y->ptr_free);
  case TAG_PVAR:         return compare_var(x->pvar, y->pvar);
  case TAG_STR:          return compare_str(&x->str, &y->str);
  case TAG_TIME:         return compare_time(&x->time, &y->time);
  case TAG_TUPLE:        return compare_tuple(&x->tuple, &y->tuple);
  case TAG_IDENT:        return compare_ident(&x->ident, &y->ident);
  case TAG_PSTRUCT:
    // With at least one side null the addresses settle it: a null converts to 0 and comes first,
    // and two nulls are equal. compare_struct then gets two real records.
    if (! x->pstruct || ! y->pstruct)
      return order_addresses(x->pstruct, y->pstruct);
    return compare_struct(x->pstruct, y->pstruct);
  case TAG_PSTRUCT_TYPE:
    return compare_struct_type(x->pstruct_type, y->pstruct_type);
  // Calls and callables are ordered by address: two are equal only
  // when they are one record.
  case TAG_PCALL: case TAG_PCALLABLE:
    return order_addresses(x->ptr, y->ptr);
  case TAG_QUOTE:        return compare_quote(&x->quote, &y->quote);
  case TAG_UNQUOTE:      return compare_unquote(&x->unquote, &y->unquote);
  default:
    // Numeric pairs of one type were settled by compare_numbers, so a type that arrives here has
    // no rule. There is no order to return, and the process stops.
    err_puts("compare_tag: invalid tag type");
    abort();
  }
}

} // namespace

S8 compare_tag (const Tag *a, const Tag *b)
{
  // One address is equal without being read, which covers two nulls and an open end against
  // itself. It also makes a cell holding a NaN equal to itself.
  if (a == b)
    return 0;
  if (! a || a == &g_tag_first || b == &g_tag_last)
    return -1;
  if (! b || a == &g_tag_last || b == &g_tag_first)
    return 1;
  // The open ends had to be tested before this step, on the addresses the caller passed. From here
  // on both pointers are non-null and a bound variable stands for its value.
  a = deref(a);
  b = deref(b);
  S8 r;
  // A shortcut for two integers of one type; compare_numbers would give the same answer through
  // 128 bits.
  if (same_fixed(a, b, &r))
    return r;
  // Numbers go before the type codes so that value decides across types: an S8 of 3 equals a U64
  // of 3, though their codes differ.
  if (compare_numbers(a, b, &r))
    return r;
  // The numeric values of the type codes are part of the order. Renumbering them would change how
  // mixed values sort and invalidate anything kept sorted by it.
  if (a->type != b->type)
    return a->type < b->type ? -1 : 1;
  return compare_same(a, b);
}

S8 compare_tag_deref (const Tag *a, const Tag *b)
{
  // compare_tag follows a binding itself, so this reaches one level further: a variable bound to a
  // bound variable is read through both. Two cells holding the same bound variable become one
  // address and are equal at once.
  return compare_tag(deref(a), deref(b));
}

S8 compare_tag_number (const Tag *a, const Tag *b)
{
  // Takes big and fixed-width integers only; floats, ratios and complex numbers go to the report
  // below. Variables are not followed, and neither operand may be null.
  bool ia = a->type == TAG_INTEGER, ib = b->type == TAG_INTEGER;
  if (! (ia || is_fixed(a->type)) || ! (ib || is_fixed(b->type))) {
    err_puts("compare_tag: not a number");
    // Type-code order keeps the answer a total order.
    return order(a->type, b->type);
  }
  if (ia && ib)
    return compare_integer(&a->data.integer, &b->data.integer);
  if (ia)
    return integer_fixed(&a->data.integer, b);
  // integer_fixed wants the big integer first, so the operands are swapped and the sign is turned
  // back.
  if (ib)
    return -integer_fixed(&b->data.integer, a);
  return order(fixed_value(a), fixed_value(b));
}

S8 compare_s8 (S8 a, S8 b)    { return order(a, b); }
S8 compare_s16 (S16 a, S16 b) { return order(a, b); }
S8 compare_s32 (S32 a, S32 b) { return order(a, b); }
S8 compare_s64 (S64 a, S64 b) { return order(a, b); }
S8 compare_sw (Sw a, Sw b)    { return order(a, b); }
S8 compare_u8 (U8 a, U8 b)    { return order(a, b); }
S8 compare_u16 (U16 a, U16 b) { return order(a, b); }
S8 compare_u32 (U32 a, U32 b) { return order(a, b); }
S8 compare_u64 (U64 a, U64 b) { return order(a, b); }
S8 compare_uw (Uw a, Uw b)    { return order(a, b); }

// A NaN compares equal to every value; -0.0 equals 0.0.
S8 compare_f32 (F32 a, F32 b) { return order(a, b); }
S8 compare_f64 (F64 a, F64 b) { return order(a, b); }

S8 compare_s64_u64 (S64 a, U64 b)
{
  // A b above S64_MAX exceeds every S64. The test must precede the cast, which would turn 2^63
  // into a negative number and place it below a = 0.
  if (b > static_cast<U64>(S64_MAX))
    return -1;
  return order(a, static_cast<S64>(b));
}

S8 compare_integer (const Integer *a, const Integer *b)
{
  mp_ord r = mp_cmp(a, b);
  switch (r) {
  case MP_LT: return -1;
  case MP_EQ: return 0;
  case MP_GT: return 1;
  }
  // The three orders have returned by now; any other result is read as an error code, reported,
  // and ends the process.
  err_write_1("integer_compare: ");
  err_puts(mp_error_to_string(static_cast<mp_err>(r)));
  abort();
}

S8 compare_integer_u64 (const Integer *a, U64 v)
{
  // A negative integer lies below every unsigned value. This must be settled first, as the
  // magnitude read below drops the sign.
  if (mp_isneg(a))
    return -1;
  // mp_get_mag_u64 yields just the low 64 bits: without this test 2^64 would read as 0 and sort
  // below 1.
  if (mp_count_bits(a) > 64)
    return 1;
  return order(mp_get_mag_u64(a), v);
}

S8 compare_integer_s64 (const Integer *a, S64 v)
{
  if (v >= 0)
    return compare_integer_u64(a, static_cast<U64>(v));
  // Here v is negative, so zero or a positive a is the larger one.
  if (! mp_isneg(a))
    return 1;
  // Both negative: the larger magnitude is the smaller value.
  if (mp_count_bits(a) > 64)
    return -1;
  // Negating in U64 gives the magnitude even of S64_MIN, 2^63, which has no positive S64. The
  // magnitudes are passed in reverse: for a = -7 and v = -5, order(5, 7) gives -1, as -7 is
  // smaller.
  return order(-static_cast<U64>(v), mp_get_mag_u64(a));
}

S8 compare_ratio (const Ratio *a, const Ratio *b)
{
  // Cross products avoid any division: 1/3 against 2/5 becomes 1 * 5 against 2 * 3, and 5 < 6
  // gives -1. This holds only while both denominators are positive.
  Integer x, y;
  mp_err e = mp_init_multi(&x, &y, nullptr);
  if (e == MP_OKAY &&
      (e = mp_mul(&a->numerator, &b->denominator, &x)) == MP_OKAY &&
      (e = mp_mul(&b->numerator, &a->denominator, &y)) == MP_OKAY) {
    S8 r = compare_integer(&x, &y);
    mp_clear_multi(&x, &y, nullptr);
    return r;
  }
  if (e != MP_MEM)
    mp_clear_multi(&x, &y, nullptr);
  err_write_1("integer_mul: ");
  err_puts(mp_error_to_string(e));
  return 0;
}

namespace {

// x * x + y * y of a complex number into sum; false when a part is not
// a number (the operator has reported it).
bool norm2 (const Complex *c, Tag *sum)
{
  // The products are temporaries owned here. Both are released once the sum is made, whether or
  // not the addition succeeded; on true the caller owns sum.
  Tag xx, yy;
  if (! tag_mul(&c->x, &c->x, &xx))
    return false;
  if (! tag_mul(&c->y, &c->y, &yy)) {
    tag_clean(&xx);
    return false;
  }
  Tag *r = tag_add(&xx, &yy, sum);
  tag_clean(&yy);
  tag_clean(&xx);
  return r != nullptr;
}

} // namespace

// By the square of the modulus. When a part of one operand cannot be
// squared that operand comes first, as an absent one would.
S8 compare_complex (const Complex *a, const Complex *b)
{
  Tag sa, sb;
  if (! norm2(a, &sa))
    return -1;
  if (! norm2(b, &sb)) {
    tag_clean(&sa);
    return 1;
  }
  // Squares spare the root and order the same way, as a modulus is not negative. Numbers of one
  // modulus are equal: 3+4i and 5+0i both give 25.
  S8 r = compare_tag(&sa, &sb);
  tag_clean(&sb);
  tag_clean(&sa);
  return r;
}

S8 compare_pcomplex (Complex * const *a, Complex * const *b)
{
  S8 settled;
  // The arguments point to the pointers, which may themselves be null; a null complex number sorts
  // first.
  if (by_presence(*a, *b, &settled))
    return settled;
  return compare_complex(*a, *b);
}

S8 compare_array (const Array *a, const Array *b)
{
  // The rank decides first, then the extents from the first dimension on. Only arrays of the same
  // shape reach the data.
  S8 r = order(a->dimension_count, b->dimension_count);
  if (r)
    return r;
  for (Uw i = 0; i < a->dimension_count; i++)
    if ((r = order(a->dimensions[i].count, b->dimensions[i].count)))
      return r;
  // Blocks of different sizes (other element types) or missing blocks
  // are never read past: an absent block first, then the common bytes,
  // then the shorter block first.
  S8 settled;
  if (by_presence(a->data, b->data, &settled))
    return settled;
  Uw n = a->size < b->size ? a->size : b->size;
  // Raw bytes are compared, not elements: on a little-endian machine a U16 of 256 (00 01) comes
  // before 1 (01 00). With n = 0 the call is skipped.
  int c = n ? memcmp(a->data, b->data, n) : 0;
  if (c)
    return c < 0 ? -1 : 1;
  return order(a->size, b->size);
}

S8 compare_bool (Bool a, Bool b)
{
  // Both sides are reduced to 0 or 1 first, so different nonzero values of Bool are equal.
  return order(a ? 1 : 0, b ? 1 : 0);
}

S8 compare_character (Character a, Character b)
{
  return order(a, b);
}

S8 compare_cow (const Cow *a, const Cow *b)
{
  // The type symbol outranks the content. Both records are read at once, so neither may be null.
  S8 r = compare_sym(a->type, b->type);
  return r ? r : compare_list(a->list, b->list);
}

S8 compare_do_block (const Block *a, const Block *b)
{
  S8 r = compare_cells(a->tag, a->count, b->tag, b->count);
  if (r)
    return r;
  // The short form comes first.
  return order(b->short_form ? 1 : 0, a->short_form ? 1 : 0);
}

S8 compare_ident (const Ident *a, const Ident *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  // A missing module counts as a null symbol and sorts before any named module; the name decides
  // within one module.
  S8 r = compare_sym(a->module, b->module);
  return r ? r : compare_sym(a->sym, b->sym);
}

S8 compare_list (const List *a, const List *b)
{
  // Lists that share a tail stop as soon as both walks reach the same node. A list that is a
  // prefix of the other comes first: (1 2) before (1 2 3).
  while (a != b) {
    if (! a)
      return -1;
    if (! b)
      return 1;
    S8 r = compare_tag(&a->tag, &b->tag);
    if (r)
      return r;
    // An improper tail ends the walk uncompared.
    a = a->next.type == TAG_PLIST ? a->next.data.plist : nullptr;
    b = b->next.type == TAG_PLIST ? b->next.data.plist : nullptr;
  }
  return 0;
}

S8 compare_map (const Map *a, const Map *b)
{
  S8 r = order(a->count, b->count);
  if (r)
    return r;
  // Entries are paired by position, key before value, so two maps with the same entries stored in
  // a different order are not equal.
  for (Uw i = 0; i < a->count; i++)
    if ((r = compare_tag(a->key + i, b->key + i)) ||
        (r = compare_tag(a->value + i, b->value + i)))
      return r;
  return 0;
}

S8 compare_pfacts (const Facts *a, const Facts *b)
{
  return order_addresses(a, b);
}

S8 compare_plist (List * const *a, List * const *b)
{
  return compare_list(*a, *b);
}

S8 compare_pointer (const Pointer *a, const Pointer *b)
{
  // Pointers are grouped by target type; the address decides only between pointers of one type.
  S8 r = compare_sym(a->target_type, b->target_type);
  return r ? r : order_addresses(a->ptr, b->ptr);
}

S8 compare_psym (const Sym * const *a, const Sym * const *b)
{
  // This settles null addresses of the pointers themselves; a null symbol behind them is left to
  // compare_sym.
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  return compare_sym(*a, *b);
}

S8 compare_ptag (const Tag *a, const Tag *b)
{
  return order_addresses(a, b);
}

S8 compare_ptr (const void *a, const void *b)
{
  return order_addresses(a, b);
}

S8 compare_str (const Str *a, const Str *b)
{
  if (a == b)
    return 0;
  U32 n = a->size < b->size ? a->size : b->size;
  // Bytes compare as unsigned, which for valid UTF-8 is also code point order. If one text is a
  // prefix of the other, the size decides: "ab" before "abc".
  int c = n ? memcmp(a->ptr, b->ptr, n) : 0;
  if (c)
    return c < 0 ? -1 : 1;
  return order(a->size, b->size);
}

S8 compare_str_case_insensitive (const Str *a, const Str *b)
{
  if (a == b)
    return 0;
  // Reading moves these copies forward and leaves the caller's strings as they were.
  Str x = *a, y = *b;
  for (;;) {
    Character ca, cb;
    // A read that returns zero or less ends that text. Both are read before either end is tested,
    // so texts that end together are equal and the one that ends first comes first.
    bool ea = str_read_character_utf8(&x, &ca) <= 0;
    bool eb = str_read_character_utf8(&y, &cb) <= 0;
    if (ea || eb)
      return ea && eb ? 0 : ea ? -1 : 1;
    S8 r = order(character_to_lower(ca), character_to_lower(cb));
    if (r)
      return r;
  }
}

S8 compare_quote (const Quote *a, const Quote *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  return compare_tag(a->tag, b->tag);
}

S8 compare_unquote (const Unquote *a, const Unquote *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  return compare_tag(a->tag, b->tag);
}

S8 compare_sym (const Sym *a, const Sym *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  return compare_str(a, b);
}

S8 compare_time (const Time *a, const Time *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  // A time with tag set keeps seconds and nanoseconds as two generic cells. If one side lacks
  // them, its plain fields are put into local cells so that both sides go through compare_tag; x
  // and y may point to those locals, which last until the return.
  if (a->tag || b->tag) {
    Tag as[2], bs[2];
    const Tag *x = a->tag, *y = b->tag;
    if (! x) {
      tag_arith::cell_set<Sw>(&as[0], TAG_SW, a->tv_sec);
      tag_arith::cell_set<Sw>(&as[1], TAG_SW, a->tv_nsec);
      x = as;
    }
    if (! y) {
      tag_arith::cell_set<Sw>(&bs[0], TAG_SW, b->tv_sec);
      tag_arith::cell_set<Sw>(&bs[1], TAG_SW, b->tv_nsec);
      y = bs;
    }
    S8 r = compare_tag(x, y);
    return r ? r : compare_tag(x + 1, y + 1);
  }
  S8 r = order(a->tv_sec, b->tv_sec);
  return r ? r : order(a->tv_nsec, b->tv_nsec);
}

S8 compare_tuple (const Tuple *a, const Tuple *b)
{
  return compare_cells(a->tag, a->count, b->tag, b->count);
}

S8 compare_var (const Var *a, const Var *b)
{
  return order_addresses(a, b);
}

namespace {

// The unbound variables of a pattern, or -1 after the report of a
// missing part.
int unbound_count (const Fact *f)
{
  int n = 0;
  for (const Tag *t : {f->subject, f->predicate, f->object}) {
    Bool unbound;
    if (! tag_is_unbound_var(t, &unbound))
      return -1;
    n += unbound;
  }
  return n;
}

} // namespace

S8 compare_fact (const Fact *a, const Fact *b)
{
  // Subject, then predicate, then object. compare_places also orders missing facts and follows
  // bound variables in the places.
  return compare_places(a, b, &Fact::subject, &Fact::predicate,
                        &Fact::object);
}

S8 compare_fact_pos (const Fact *a, const Fact *b)
{
  // Sorted this way, facts with the same predicate and object lie next to each other, whatever
  // their subject.
  return compare_places(a, b, &Fact::predicate, &Fact::object,
                        &Fact::subject);
}

S8 compare_fact_osp (const Fact *a, const Fact *b)
{
  // Sorted this way, facts with the same object lie together, grouped by subject.
  return compare_places(a, b, &Fact::object, &Fact::subject,
                        &Fact::predicate);
}

S8 compare_fact_id (const Fact *a, const Fact *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  // The id decides; the places are compared only when the ids are equal.
  S8 r = order(a->id, b->id);
  return r ? r : compare_fact(a, b);
}

S8 compare_fact_unbound_var_count (const Fact *a, const Fact *b)
{
  S8 settled;
  if (by_presence(a, b, &settled))
    return settled;
  // Fewer unbound variables come first. A failed count gives -2, which is also negative, so a
  // caller must test for it before reading a negative answer as "a comes first".
  int na = unbound_count(a);
  if (na < 0)
    return -2;
  int nb = unbound_count(b);
  if (nb < 0)
    return -2;
  return compare_u8(static_cast<U8>(na), static_cast<U8>(nb));
}

// The comparisons answer by the total order alone, so they never fail.
#define TYX_TAG_COMPARE(name, test)                                     \
  Bool * name (const Tag *a, const Tag *b, Bool *dest)                  \
  {                                                                     \
    S8 order = compare_tag(a, b);                                       \
    *dest = (test);                                                     \
    return dest;                                                        \
  }
// Since a NaN compares as 0 with any float, tag_eq, tag_lte and tag_gte answer true for such a
// pair and tag_not_eq false. dest must be non-null: it is written and returned.
TYX_TAG_COMPARE(tag_eq, order == 0)
TYX_TAG_COMPARE(tag_not_eq, order != 0)
TYX_TAG_COMPARE(tag_lt, order < 0)
TYX_TAG_COMPARE(tag_lte, order <= 0)
TYX_TAG_COMPARE(tag_gt, order > 0)
TYX_TAG_COMPARE(tag_gte, order >= 0)
#undef TYX_TAG_COMPARE
