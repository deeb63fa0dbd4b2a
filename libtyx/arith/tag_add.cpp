// The frame every operator shares (operand classes, exact machine
// values, narrowing, the temporaries of the big routes, the refusal)
// and addition.
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/arith/complex_arith.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str_join.h"
#include "libtyx/base/tyx_assert.h"

namespace tag_arith {

// Type pairs pick the computation: num_class sorts each operand's type, a 6 x 6 table maps the two
// classes to a route, and number_op runs that route or refuses the pair. Float routes convert both
// operands and compute directly, while the Integer, Ratio and Complex routes wrap them in Big
// temporaries, run the op and release what those temporaries own. These big routes write dest only
// after the op has succeeded. tag_add resolves its operands first, sends numbers through this
// frame and handles lists, strings and times itself.
Class num_class (TagType type)
{
  switch (type) {
  case TAG_F32:      return F32C;
  case TAG_F64:      return F64C;
  case TAG_INTEGER:  return INTC;
  case TAG_RATIO:    return RATC;
  case TAG_PCOMPLEX: return CPXC;
  default:           return is_fixed(type) ? FIXC : OTHER;
  }
}

bool is_wide (TagType type)
{
  return type == TAG_SW || type == TAG_S64 || type == TAG_U64 ||
    type == TAG_UW;
}

// Anything not listed answers 64, even a type that has no fixed width, so the answer means
// something only for a type already known to be fixed-width, a Bool or a Character.
unsigned width (TagType type)
{
  switch (type) {
  case TAG_BOOL: case TAG_S8: case TAG_U8:   return 8;
  case TAG_S16: case TAG_U16:                return 16;
  case TAG_CHARACTER: case TAG_S32: case TAG_U32: return 32;
  default:                                   return 64;
  }
}

// Conversions of out-of-range values to a narrower integer type are
// modular (C++20), which is the wrap every caller wants.
Tag * cell_fixed (Tag *dest, TagType type, i128 v)
{
  // The low bits of v survive: 300 stored as TAG_U8 becomes 44, and -1 as TAG_U16 becomes 65535. A
  // Bool keeps its low eight bits as they are rather than 0 or 1; fixed_value folds a nonzero one
  // to 1 on reading.
  switch (type) {
  case TAG_BOOL:      return cell_set(dest, type, static_cast<U8>(v));
  case TAG_CHARACTER: return cell_set(dest, type, static_cast<U32>(v));
  case TAG_SW:        return cell_set(dest, type, static_cast<Sw>(v));
  case TAG_S64:       return cell_set(dest, type, static_cast<S64>(v));
  case TAG_S32:       return cell_set(dest, type, static_cast<S32>(v));
  case TAG_S16:       return cell_set(dest, type, static_cast<S16>(v));
  case TAG_S8:        return cell_set(dest, type, static_cast<S8>(v));
  case TAG_U8:        return cell_set(dest, type, static_cast<U8>(v));
  case TAG_U16:       return cell_set(dest, type, static_cast<U16>(v));
  case TAG_U32:       return cell_set(dest, type, static_cast<U32>(v));
  case TAG_U64:       return cell_set(dest, type, static_cast<U64>(v));
  case TAG_UW:        return cell_set(dest, type, static_cast<Uw>(v));
  default:            TYX_ASSERT(! "cell_fixed: not a fixed-width type");
                      return nullptr;
  }
}

namespace {

// Builds the magnitude from two 64-bit halves: the high half shifted left by 64, plus the low
// half. For 2^64 + 3 the halves are 1 and 3. The sign is applied last. dest is written only on
// success and then owns the digits of t, which is why t is not cleared on that path.
Integer * integer_init_mag (Integer *dest, u128 mag, bool negative)
{
  Integer t;
  Integer low;
  mp_err e = mp_init_u64(&t, static_cast<U64>(mag >> 64));
  if (e != MP_OKAY)
    goto fail;
  if ((e = mp_mul_2d(&t, 64, &t)) != MP_OKAY ||
      (e = mp_init_u64(&low, static_cast<U64>(mag))) != MP_OKAY) {
    // low is not initialised on this path, so only t is cleared.
    mp_clear(&t);
    goto fail;
  }
  e = mp_add(&t, &low, &t);
  mp_clear(&low);
  if (e == MP_OKAY && negative)
    e = mp_neg(&t, &t);
  if (e != MP_OKAY) {
    mp_clear(&t);
    goto fail;
  }
  *dest = t;
  return dest;
 fail:
  err_write_1("integer_init: ");
  err_puts(mp_error_to_string(e));
  return nullptr;
}

} // namespace

Tag * cell_integer (Tag *dest, u128 mag, bool negative)
{
  Integer i;
  if (! integer_init_mag(&i, mag, negative))
    return nullptr;
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_INTEGER;
  tmp.data.integer = i;
  *dest = tmp;
  return dest;
}

Integer * integer_init_i128 (Integer *dest, i128 v)
{
  // Negating after the cast to u128 is defined for every v, including the lowest i128, whose
  // magnitude 2^127 has no positive i128. For -5 the cast gives 2^128 - 5 and the negation gives
  // 5.
  return v < 0 ? integer_init_mag(dest, -static_cast<u128>(v), true)
               : integer_init_mag(dest, static_cast<u128>(v), false);
}

// A Ratio has no case here and would reach the assertion in fixed_value, so a table must send
// Ratio pairs elsewhere, as k_add does with RATR.
F32 as_f32 (const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:     return tag->data.f32;
  case TAG_F64:     return static_cast<F32>(tag->data.f64);
  case TAG_INTEGER: return integer_to_f32(&tag->data.integer);
  default:
    // The cast to 64 bits follows the operand's sign: -1 taken as U64 would become 2^64 - 1, and a
    // U64 above S64_MAX taken as S64 would turn negative.
    if (is_signed(tag->type))
      return static_cast<F32>(static_cast<S64>(fixed_value(tag)));
    return static_cast<F32>(static_cast<U64>(fixed_value(tag)));
  }
}

F64 as_f64 (const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:     return tag->data.f32;
  case TAG_F64:     return tag->data.f64;
  case TAG_INTEGER: return integer_to_f64(&tag->data.integer);
  default:
    if (is_signed(tag->type))
      return static_cast<F64>(static_cast<S64>(fixed_value(tag)));
    return static_cast<F64>(static_cast<U64>(fixed_value(tag)));
  }
}

namespace {

// A temporary of the big routes: a conversion either points it at the
// operand's own record or builds one that `own` says must be cleaned.
template <typename T>
struct Big {
  // Since p may point at this very tmp, a copied Big would keep pointing into the first one; pass
  // it by address. When p borrows the operand's record, the operand must stay alive and unchanged
  // until the op has run.
  T tmp;
  const T *p;
  bool own;
};

bool big_int (const Tag *tag, Big<Integer> *dest)
{
  dest->own = true;
  dest->p = &dest->tmp;
  Integer *t = &dest->tmp;
  Integer *r;
  switch (tag->type) {
  case TAG_INTEGER:
    dest->own = false;
    dest->p = &tag->data.integer;
    return true;
  case TAG_BOOL:      r = integer_init_u8(t, tag->data.u8 ? 1 : 0); break;
  case TAG_CHARACTER: r = integer_init_u32(t, tag->data.character); break;
  case TAG_SW:        r = integer_init_sw(t, tag->data.sw);   break;
  case TAG_S64:       r = integer_init_s64(t, tag->data.s64); break;
  case TAG_S32:       r = integer_init_s32(t, tag->data.s32); break;
  case TAG_S16:       r = integer_init_s16(t, tag->data.s16); break;
  case TAG_S8:        r = integer_init_s8(t, tag->data.s8);   break;
  case TAG_U8:        r = integer_init_u8(t, tag->data.u8);   break;
  case TAG_U16:       r = integer_init_u16(t, tag->data.u16); break;
  case TAG_U32:       r = integer_init_u32(t, tag->data.u32); break;
  case TAG_U64:       r = integer_init_u64(t, tag->data.u64); break;
  case TAG_UW:        r = integer_init_uw(t, tag->data.uw);   break;
  default:
    TYX_ASSERT(! "big_int: not an integer");
    return false;
  }
  // A failed initialiser leaves nothing to release, so ownership is dropped and a later big_clean
  // does nothing.
  if (! r)
    dest->own = false;
  return r != nullptr;
}

bool big_ratio (const Tag *tag, Big<Ratio> *dest)
{
  dest->own = true;
  dest->p = &dest->tmp;
  Ratio *t = &dest->tmp;
  Ratio *r;
  switch (tag->type) {
  case TAG_RATIO:
    dest->own = false;
    dest->p = &tag->data.ratio;
    return true;
  case TAG_F32:     r = ratio_init_f32(t, tag->data.f32);          break;
  case TAG_F64:     r = ratio_init_f64(t, tag->data.f64);          break;
  case TAG_INTEGER: r = ratio_init_integer(t, &tag->data.integer); break;
  case TAG_SW:      r = ratio_init_sw(t, tag->data.sw);            break;
  case TAG_S64:     r = ratio_init_s64(t, tag->data.s64);          break;
  case TAG_S32:     r = ratio_init_s32(t, tag->data.s32);          break;
  case TAG_S16:     r = ratio_init_s16(t, tag->data.s16);          break;
  case TAG_S8:      r = ratio_init_s8(t, tag->data.s8);            break;
  case TAG_U8:      r = ratio_init_u8(t, tag->data.u8);            break;
  case TAG_U16:     r = ratio_init_u16(t, tag->data.u16);          break;
  case TAG_U32:     r = ratio_init_u32(t, tag->data.u32);          break;
  case TAG_U64:     r = ratio_init_u64(t, tag->data.u64);          break;
  case TAG_UW:      r = ratio_init_uw(t, tag->data.uw);            break;
  default:
    TYX_ASSERT(! "big_ratio: not a real number");
    return false;
  }
  if (! r)
    dest->own = false;
  return r != nullptr;
}

bool big_complex (const Tag *tag, Big<Complex> *dest)
{
  dest->own = true;
  dest->p = &dest->tmp;
  Complex *t = &dest->tmp;
  memset(t, 0, sizeof(Complex));
  Complex *r;
  switch (tag->type) {
  case TAG_PCOMPLEX:
    dest->own = false;
    dest->p = tag->data.pcomplex;
    return true;
  case TAG_F32:     r = complex_init_f32(t, tag->data.f32);          break;
  case TAG_F64:     r = complex_init_f64(t, tag->data.f64);          break;
  case TAG_INTEGER: r = complex_init_integer(t, &tag->data.integer); break;
  case TAG_RATIO:   r = complex_init_ratio(t, &tag->data.ratio);     break;
  case TAG_SW:      r = complex_init_sw(t, tag->data.sw);            break;
  case TAG_S64:     r = complex_init_s64(t, tag->data.s64);          break;
  case TAG_S32:     r = complex_init_s32(t, tag->data.s32);          break;
  case TAG_S16:     r = complex_init_s16(t, tag->data.s16);          break;
  case TAG_S8:      r = complex_init_s8(t, tag->data.s8);            break;
  case TAG_U8:      r = complex_init_u8(t, tag->data.u8);            break;
  case TAG_U16:     r = complex_init_u16(t, tag->data.u16);          break;
  case TAG_U32:     r = complex_init_u32(t, tag->data.u32);          break;
  case TAG_U64:     r = complex_init_u64(t, tag->data.u64);          break;
  case TAG_UW:      r = complex_init_uw(t, tag->data.uw);            break;
  default:
    TYX_ASSERT(! "big_complex: not a number");
    return false;
  }
  if (! r)
    dest->own = false;
  return r != nullptr;
}

void value_clean (Integer *i) { integer_clean(i); }
void value_clean (Ratio *r)   { ratio_clean(r); }
void value_clean (Complex *c) { complex_clean(c); }

template <typename T>
void big_clean (Big<T> *b)
{
  // A borrowed record belongs to the operand and must not be released here. Clearing own makes a
  // second call harmless.
  if (b->own)
    value_clean(&b->tmp);
  b->own = false;
}

// Both operands converted by `to`; false, with nothing to clean, when
// either conversion failed.
template <typename T>
bool big_pair (const Tag *a, const Tag *b,
               bool (*to) (const Tag *, Big<T> *), Big<T> *x, Big<T> *y)
{
  if (! to(a, x))
    return false;
  if (! to(b, y)) {
    big_clean(x);
    return false;
  }
  return true;
}

} // namespace

Tag * reduce_integer (Integer *result, Tag *dest, const char *fail_line)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  // The Integer is released on both outcomes, so a caller gives it up by calling this, as
  // integer_route does. Reducing into tmp leaves dest as it was when the reduction fails.
  Tag *r = integer_reduce(result, &tmp);
  integer_clean(result);
  if (! r) {
    if (fail_line)
      err_puts(fail_line);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

namespace {

// Both operands as Integers and op into r; false after op's report.
bool integer_pair (const Tag *a, const Tag *b, IntegerOp op, Integer *r)
{
  Big<Integer> x, y;
  if (! big_pair(a, b, big_int, &x, &y))
    return false;
  // The operands can be released only after op, which reads them through p. On true, r belongs to
  // the caller, which must clean it or hand it on.
  Integer *ok = op(x.p, y.p, r);
  big_clean(&y);
  big_clean(&x);
  return ok != nullptr;
}

} // namespace

Tag * integer_route (const Tag *a, const Tag *b, Tag *dest, IntegerOp op,
                     const char *fail_line)
{
  Integer r;
  if (! integer_pair(a, b, op, &r))
    return nullptr;
  return reduce_integer(&r, dest, fail_line);
}

Tag * integer_route_keep (const Tag *a, const Tag *b, Tag *dest,
                          IntegerOp op)
{
  // The digits of r pass to the dest cell by plain struct copy, so r is not cleaned here; cleaning
  // the cell releases them.
  Integer r;
  if (! integer_pair(a, b, op, &r))
    return nullptr;
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_INTEGER;
  tmp.data.integer = r;
  *dest = tmp;
  return dest;
}

Tag * ratio_route (const Tag *a, const Tag *b, Tag *dest, RatioOp op)
{
  Big<Ratio> x, y;
  if (! big_pair(a, b, big_ratio, &x, &y))
    return nullptr;
  Ratio r;
  Ratio *ok = op(x.p, y.p, &r);
  big_clean(&y);
  big_clean(&x);
  if (! ok)
    return nullptr;
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_RATIO;
  tmp.data.ratio = r;
  *dest = tmp;
  return dest;
}

Tag * complex_route (const Tag *a, const Tag *b, Tag *dest,
                     ComplexNewOp op)
{
  Big<Complex> x, y;
  if (! big_pair(a, b, big_complex, &x, &y))
    return nullptr;
  Complex *c = op(x.p, y.p);
  big_clean(&y);
  big_clean(&x);
  if (! c)
    return nullptr;
  return cell_set(dest, TAG_PCOMPLEX, c);
}

namespace {

const char * type_name (const Tag *tag)
{
  const char *name = tag_type_to_string(tag->type);
  return name ? name : "?";
}

} // namespace

void refuse (const char *fn, const Tag *a, const char *text, const Tag *b)
{
  err_write_1(fn);
  err_write_1(": invalid tag type: ");
  err_write_1(type_name(a));
  err_write_1(text);
  err_puts(type_name(b));
}

void refuse_1 (const char *fn, const Tag *a)
{
  err_write_1(fn);
  err_write_1(": invalid tag type: ");
  err_puts(type_name(a));
}

Tag * number_op (const NumberOp &op, const Tag *a, const Tag *b, Tag *dest)
{
  Class ca = num_class(a->type);
  Class cb = num_class(b->type);
  // OTHER is 6, one past the last row and column, so it must be caught before the table is
  // indexed.
  Route route = (ca == OTHER || cb == OTHER) ? NO : (*op.table)[ca][cb];
  switch (route) {
  case NO:   break;
  // A hook left null breaks out to the refusal below. A hook that runs and fails returns its NULL
  // straight away, so no type refusal is printed for a failure that is not about types.
  case F32R: if (op.f32)     return op.f32(a, b, dest);     break;
  case F64R: if (op.f64)     return op.f64(a, b, dest);     break;
  case INTR: if (op.integer) return op.integer(a, b, dest); break;
  case RATR: if (op.ratio)   return ratio_route(a, b, dest, op.ratio);
             break;
  case CPXR: if (op.complex) return complex_route(a, b, dest, op.complex);
             break;
  }
  refuse(op.name, a, op.text, b);
  if (op.stacktrace)
    err_stacktrace();
  return nullptr;
}

// Returning dest rather than the list keeps two outcomes apart: two empty lists succeed with *dest
// null, while a failed copy returns NULL and leaves *dest alone.
List ** list_append_copies (List **dest, const List *a, const List *b)
{
  List *head = nullptr;
  List **tail = &head;
  for (const List *part : {a, b}) {
    // A next that is not a list ends the walk and is not copied. tail is the slot awaiting the
    // next node, so the first copy from b links onto the last from a, or becomes head when a is
    // empty.
    for (const List *l = part; l;
         l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr) {
      List *node = static_cast<List *>(alloc(sizeof(List)));
      if (! node || ! tag_init_copy(&node->tag, &l->tag)) {
        // node is not linked yet and its tag holds no copy, so releasing the bare memory is
        // enough; free accepts a null node.
        free(node);
        // The copies made so far form a list: the cell releases it.
        Tag built = {};
        built.type = TAG_PLIST;
        built.data.plist = head;
        tag_clean(&built);
        return nullptr;
      }
      node->next.type = TAG_PLIST;
      *tail = node;
      tail = &node->next.data.plist;
    }
  }
  *dest = head;
  return dest;
}

} // namespace tag_arith

using namespace tag_arith;

namespace {

// Result of a + b by operand class (rows a, columns b).
constexpr Table k_add = {
  //            F32    F64    Integer Ratio  fixed  Complex
  /* F32 */     {F32R, F64R,  F32R,   RATR,  F32R,  CPXR},
  /* F64 */     {F64R, F64R,  F64R,   RATR,  F64R,  CPXR},
  /* Integer */ {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Ratio */   {RATR, RATR,  RATR,   RATR,  RATR,  CPXR},
  /* fixed */   {F32R, F64R,  INTR,   RATR,  INTR,  CPXR},
  /* Complex */ {CPXR, CPXR,  CPXR,   CPXR,  CPXR,  CPXR},
};

Tag * add_f32 (const Tag *a, const Tag *b, Tag *dest)
{
  // Both operands are rounded to F32 before the sum: the integer 16777217 (2^24 + 1) enters it as
  // 16777216.
  return cell_set<F32>(dest, TAG_F32, as_f32(a) + as_f32(b));
}

Tag * add_f64 (const Tag *a, const Tag *b, Tag *dest)
{
  return cell_set<F64>(dest, TAG_F64, as_f64(a) + as_f64(b));
}

// Two fixed-width operands add exactly in 128 bits.
Tag * add_integer (const Tag *a, const Tag *b, Tag *dest)
{
  // No 64-bit pair can overflow i128, and narrow then picks the type by value, not by operand
  // type: U8 200 + U8 100 gives 300 as U16, S8 5 + S8 -5 gives 0 as U8, and U64_MAX + 1 gives an
  // Integer.
  if (is_fixed(a->type) && is_fixed(b->type))
    return narrow(fixed_value(a) + fixed_value(b), dest);
  return integer_route(a, b, dest, integer_add, nullptr);
}

// The initialisers follow the member order of NumberOp. k_add has no NO cell and every hook is
// set, so number_op refuses an addition only when an operand is not a number.
const NumberOp k_add_op = {
  "tag_add", " + ", &k_add, add_f32, add_f64, add_integer, ratio_add,
  complex_new_add, true,
};

Tag * add_str (const Str *a, const Str *b, Tag *dest)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_STR;
  if (! str_init_concatenate(&tmp.data.str, a, b))
    return nullptr;
  *dest = tmp;
  return dest;
}

} // namespace

Tag * tag_add (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  if (! (a = tag_resolve_cow(a)) || ! (b = tag_resolve_cow(b)))
    return nullptr;
  // Only a is tested: a number plus a non-number goes to number_op, which refuses it, and a
  // non-number plus a number matches no branch below and is refused at the end.
  if (num_class(a->type) != OTHER)
    return number_op(k_add_op, a, b, dest);
  // Tells a pair of types with no addition from a matched pair whose computation failed: the first
  // gets the refusal and the stack trace, the second just returns NULL.
  bool refused = true;
  Tag *r = nullptr;
  if (a->type == TAG_PLIST && b->type == TAG_PLIST) {
    refused = false;
    List *list;
    if (list_append_copies(&list, a->data.plist, b->data.plist))
      r = cell_set(dest, TAG_PLIST, list);
  }
  else if (a->type == TAG_VOID && b->type == TAG_PLIST) {
    // TAG_VOID acts as an empty list next to a list, on either side, and the result is a copy of
    // the other operand. Two voids match no branch and are refused.
    refused = false;
    r = tag_init_copy(dest, b);
  }
  else if (a->type == TAG_PLIST && b->type == TAG_VOID) {
    refused = false;
    r = tag_init_copy(dest, a);
  }
  else if (a->type == TAG_STR && b->type == TAG_STR) {
    refused = false;
    r = add_str(&a->data.str, &b->data.str, dest);
  }
  else if (a->type == TAG_TIME && b->type == TAG_TIME) {
    refused = false;
    Tag tmp;
    memset(&tmp, 0, sizeof(Tag));
    tmp.type = TAG_TIME;
    time_init_add(&tmp.data.time, &a->data.time, &b->data.time);
    *dest = tmp;
    r = dest;
  }
  if (refused) {
    refuse("tag_add", a, " + ", b);
    err_stacktrace();
    return nullptr;
  }
  return r;
}
