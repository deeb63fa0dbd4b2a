// Operations on any cell: truth and grouping operators, resetting,
// narrowing, predicates, a value's type and size, the cell at an
// address, closing the descriptor a cell holds.
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "libtyx/value/bool.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_internal.h"

namespace {

// Codes 7 and 8 are the two rows without a name in the type table of tag.cpp. If the reserved
// codes change there, this test must change too.
bool valid_type (TagType type)
{
  return type < TAG_TYPE_COUNT && type != 7 && type != 8;
}

// For predicates that return a plain bool and so cannot tell a broken cell from the answer false:
// the process ends instead.
[[noreturn]] void invalid_tag_type (const char *report)
{
  err_puts(report);
  abort();
}

// 1 true, 0 false, -1 no truth value (after the cast's report).
int truth (const Tag *tag)
{
  Bool b;
  const Sym *type = &g_sym_Bool;
  if (! bool_init_cast(&b, &type, tag))
    return -1;
  return b;
}

// Only a cell with a code that names no type lacks a truth value; it
// cannot be printed, and reports never show a value's contents.
void report_no_truth (const char *report)
{
  err_write_1(report);
  err_write_u8('\n');
  err_flush();
}

// Whether the order of values puts the cell apart from the Bool false:
// a bound variable stands for its value (one level), and nothing but
// that Bool equals it.
bool differs_from_false (const Tag *tag)
{
  if (! tag)
    return true;
  if (tag->type == TAG_PVAR && tag->data.pvar && tag->data.pvar->bound)
    tag = &tag->data.pvar->value;
  return ! (tag->type == TAG_BOOL && ! tag->data.bool_);
}

// The limits are inclusive: 255 stays a U8, 256 becomes a U16, 65536 a U32 and 4294967296 a U64.
// Each cast is lossless because the test before it has bounded the value.
Tag * narrow_unsigned (Tag *dest, U64 value)
{
  if (value <= U8_MAX)  return tag_init_inline(dest, TAG_U8, U8(value));
  if (value <= U16_MAX) return tag_init_inline(dest, TAG_U16, U16(value));
  if (value <= U32_MAX) return tag_init_inline(dest, TAG_U32, U32(value));
  return tag_init_inline(dest, TAG_U64, value);
}

// A value of 0 or more takes an unsigned code, so an S64 holding 5 becomes a U8. Only negative
// values keep a signed code: -128 gives S8, -129 gives S16.
Tag * narrow_signed (Tag *dest, S64 value)
{
  if (value >= 0)       return narrow_unsigned(dest, U64(value));
  if (value >= S8_MIN)  return tag_init_inline(dest, TAG_S8, S8(value));
  if (value >= S16_MIN) return tag_init_inline(dest, TAG_S16, S16(value));
  if (value >= S32_MIN) return tag_init_inline(dest, TAG_S32, S32(value));
  return tag_init_inline(dest, TAG_S64, value);
}

// The bounds an Integer is narrowed by, built on first use and kept.
struct Bounds {
  // Kept as big integers because mp_cmp compares two of them; the value itself may be far outside
  // 64 bits.
  mp_int u64_max, u32_max, u16_max, u8_max, zero;
  mp_int s8_min, s16_min, s32_min, s64_min;
};

const Bounds * bounds ()
{
  // The language runs this initializer once, even with several threads calling. The outcome is
  // kept whatever it is: if one mp_init fails, NULL is stored and later calls return NULL as well,
  // with no new attempt.
  static const Bounds *built = [] () -> const Bounds * {
    static Bounds b;
    if (mp_init_u64(&b.u64_max, U64_MAX) != MP_OKAY ||
        mp_init_u64(&b.u32_max, U32_MAX) != MP_OKAY ||
        mp_init_u64(&b.u16_max, U16_MAX) != MP_OKAY ||
        mp_init_u64(&b.u8_max, U8_MAX) != MP_OKAY ||
        mp_init_u64(&b.zero, 0) != MP_OKAY ||
        mp_init_i64(&b.s8_min, S8_MIN) != MP_OKAY ||
        mp_init_i64(&b.s16_min, S16_MIN) != MP_OKAY ||
        mp_init_i64(&b.s32_min, S32_MIN) != MP_OKAY ||
        mp_init_i64(&b.s64_min, S64_MIN) != MP_OKAY)
      return nullptr;
    return &b;
  }();
  return built;
}

// i must be the Integer held by src, as the cases that cannot be narrowed copy src whole. The
// tests go from the largest bound down, then from zero to the most negative, each relying on those
// before it. For 300 the first that holds is "above 255", giving U16; for -200 it is "not below
// -32768", giving S16.
Tag * integer_reduce_to (const Integer *i, const Tag *src, Tag *dest)
{
  const Bounds *b = bounds();
  if (! b) {
    err_puts("tag_integer_reduce: mp_init");
    return nullptr;
  }
  // Above the U64 range no machine code fits, so dest gets its own copy of the Integer.
  if (mp_cmp(i, &b->u64_max) == MP_GT)
    return tag_init_copy(dest, src);
  if (mp_cmp(i, &b->u32_max) == MP_GT)
    return tag_init_inline(dest, TAG_U64, mp_get_u64(i));
  if (mp_cmp(i, &b->u16_max) == MP_GT)
    return tag_init_inline(dest, TAG_U32, mp_get_u32(i));
  // The value is known to be at most 65535 here, so reading 32 bits and cutting to 16 loses
  // nothing. The narrower cases below rest on the same reasoning.
  if (mp_cmp(i, &b->u8_max) == MP_GT)
    return tag_init_inline(dest, TAG_U16, U16(mp_get_u32(i)));
  if (mp_cmp(i, &b->zero) != MP_LT)
    return tag_init_inline(dest, TAG_U8, U8(mp_get_u32(i)));
  if (mp_cmp(i, &b->s8_min) != MP_LT)
    return tag_init_inline(dest, TAG_S8, S8(mp_get_i32(i)));
  if (mp_cmp(i, &b->s16_min) != MP_LT)
    return tag_init_inline(dest, TAG_S16, S16(mp_get_i32(i)));
  if (mp_cmp(i, &b->s32_min) != MP_LT)
    return tag_init_inline(dest, TAG_S32, mp_get_i32(i));
  // Below the S64 range the value stays an Integer. This must come before mp_get_i64, which could
  // not represent it.
  if (mp_cmp(i, &b->s64_min) == MP_LT)
    return tag_init_copy(dest, src);
  return tag_init_inline(dest, TAG_S64, mp_get_i64(i));
}

// The cell a copy-on-write chain ends at; NULL for a cell never frozen.
const Tag * resolve_cow (const Tag *tag, bool report)
{
  // A loop, since a frozen cell may itself be a copy-on-write cell. An empty pcow counts as never
  // frozen.
  while (tag->type == TAG_PCOW) {
    tag = tag->data.pcow ? cow_frozen(tag->data.pcow) : nullptr;
    if (! tag) {
      if (report)
        err_puts("tag_resolve_cow: cow was not frozen");
      return nullptr;
    }
  }
  return tag;
}

// The range test needs the codes from Sw to Uw to stay next to each other, with no other type
// among them. Integer has its code outside that range and is tested by itself.
bool is_integer_code (TagType type)
{
  return type == TAG_INTEGER || (type >= TAG_SW && type <= TAG_UW);
}

} // namespace

// The frozen cell is the first one of the list stored in the next field of cow->list; a missing
// list, a next that is not a list, or an empty one gives NULL. The result points into the cow and
// is not the caller's to release. cow itself must not be NULL.
const Tag * cow_frozen (const Cow *cow)
{
  const List *versions = cow->list;
  const List *frozen = versions && versions->next.type == TAG_PLIST ?
    versions->next.data.plist : nullptr;
  return frozen ? &frozen->tag : nullptr;
}

// Gives a value rather than a plain Bool: when both sides are true, dest is a copy of b. When a is
// false the result is Bool false and b is not cast, so a b without truth value is reported only
// after a true a.
Tag * tag_and (const Tag *a, const Tag *b, Tag *dest)
{
  int ta = truth(a);
  if (ta < 0) {
    report_no_truth("tag_and: cannot cast to Bool: ");
    return nullptr;
  }
  if (! ta)
    return tag_init_bool(dest, false);
  int tb = truth(b);
  if (tb < 0) {
    report_no_truth("tag_and: cannot cast to Bool: ");
    return nullptr;
  }
  if (! tb)
    return tag_init_bool(dest, false);
  return tag_init_copy(dest, b);
}

// Gives a copy of the first true operand. When both are false the result is a copy of b, not Bool
// false.
Tag * tag_or (const Tag *a, const Tag *b, Tag *dest)
{
  int ta = truth(a);
  if (ta < 0) {
    report_no_truth("tag_or: cannot cast to Bool: ");
    return nullptr;
  }
  if (ta)
    return tag_init_copy(dest, a);
  // Only a missing truth value matters here: whether b is true or false, it is the result once a
  // is false.
  if (truth(b) < 0) {
    report_no_truth("tag_or: cannot cast to Bool: ");
    return nullptr;
  }
  return tag_init_copy(dest, b);
}

// *dest is written only when a has a truth value, so it keeps its old content on NULL.
Bool * tag_not (const Tag *a, Bool *dest)
{
  int t = truth(a);
  if (t < 0) {
    report_no_truth("tag_not: bool_init_cast: ");
    return nullptr;
  }
  *dest = ! t;
  return dest;
}

bool tag_xor (const Tag *a, const Tag *b)
{
  // Compares against the Bool false itself instead of casting to Bool. A U8 0 therefore counts as
  // different: with Bool false it gives true, and with a U8 1 it gives false, as both differ.
  return differs_from_false(a) != differs_from_false(b);
}

Tag * tag_paren (const Tag *a, Tag *dest)
{
  return tag_init_copy(dest, a);
}

// Both operands arrive already evaluated, so nothing is left to do for a and the sequence is worth
// its second value.
Tag * tag_semicolon (const Tag *a, const Tag *b, Tag *dest)
{
  (void) a;
  return tag_init_copy(dest, b);
}

// Overwrites the cell without releasing anything, as the init functions do. tag_bool is the form
// for a cell that already holds a value, and tag_void follows the same pattern.
Tag * tag_init_bool (Tag *tag, Bool value)
{
  memset(tag, 0, sizeof(Tag));
  tag->type = TAG_BOOL;
  tag->data.bool_ = value;
  return tag;
}

Tag * tag_bool (Tag *tag, Bool value)
{
  tag_clean(tag);
  return tag_init_bool(tag, value);
}

Tag * tag_void (Tag *tag)
{
  tag_clean(tag);
  return tag_init_void(tag);
}

// Variables and copy-on-write cells are not followed: src must hold the integer directly. The
// result never carries the codes Uw or Sw, since both go through the fixed-width helpers: a Uw of
// 4294967296 comes out as a U64.
Tag * tag_integer_reduce (const Tag *src, Tag *dest)
{
  switch (src->type) {
  case TAG_INTEGER: return integer_reduce_to(&src->data.integer, src, dest);
  case TAG_U8:      return tag_init_inline(dest, TAG_U8, src->data.u8);
  case TAG_U16:     return narrow_unsigned(dest, src->data.u16);
  case TAG_U32:     return narrow_unsigned(dest, src->data.u32);
  case TAG_U64:     return narrow_unsigned(dest, src->data.u64);
  case TAG_UW:      return narrow_unsigned(dest, src->data.uw);
  case TAG_S8:      return narrow_signed(dest, src->data.s8);
  case TAG_S16:     return narrow_signed(dest, src->data.s16);
  case TAG_S32:     return narrow_signed(dest, src->data.s32);
  case TAG_S64:     return narrow_signed(dest, src->data.s64);
  case TAG_SW:      return narrow_signed(dest, src->data.sw);
  default:
    err_puts("tag_integer_reduce: not an integer");
    return nullptr;
  }
}

// Unlike tag_integer_reduce, a value too large for the narrower codes keeps the code Uw:
// 5000000000 stays a Uw.
Tag * tag_init_uw_reduce (Tag *tag, Uw value)
{
  if (value < U8_MAX)  return tag_init_inline(tag, TAG_U8, U8(value));
  if (value < U16_MAX) return tag_init_inline(tag, TAG_U16, U16(value));
  if (value < U32_MAX) return tag_init_inline(tag, TAG_U32, U32(value));
  return tag_init_inline(tag, TAG_UW, value);
}

// Looks through copy-on-write cells but not through variables, so a variable bound to an integer
// gives false. A cell never frozen is reported and gives false as well.
bool tag_is_integer (const Tag *tag)
{
  const Tag *t = resolve_cow(tag, true);
  if (! t)
    return false;
  if (! valid_type(t->type))
    invalid_tag_type("tag_is_integer: invalid tag type");
  return is_integer_code(t->type);
}

bool tag_is_number (const Tag *tag)
{
  const Tag *t = resolve_cow(tag, true);
  if (! t)
    return false;
  if (! valid_type(t->type))
    invalid_tag_type("tag_is_number: invalid tag type");
  // Bool and Character are not numbers, even though their payloads are stored as small integers.
  return t->type == TAG_F32 || t->type == TAG_F64 ||
    t->type == TAG_RATIO || t->type == TAG_PCOMPLEX ||
    is_integer_code(t->type);
}

// Answers for integers only: a positive F64 or Ratio gives false.
bool tag_is_positive_integer (const Tag *tag)
{
  const Tag *t = resolve_cow(tag, true);
  if (! t)
    return false;
  switch (t->type) {
  case TAG_INTEGER:
    // Zero needs its own test, because an Integer of zero is not negative either.
    return ! mp_iszero(&t->data.integer) && ! mp_isneg(&t->data.integer);
  case TAG_SW:  return t->data.sw > 0;
  case TAG_S64: return t->data.s64 > 0;
  case TAG_S32: return t->data.s32 > 0;
  case TAG_S16: return t->data.s16 > 0;
  case TAG_S8:  return t->data.s8 > 0;
  case TAG_U8:  return t->data.u8 > 0;
  case TAG_U16: return t->data.u16 > 0;
  case TAG_U32: return t->data.u32 > 0;
  case TAG_U64: return t->data.u64 > 0;
  case TAG_UW:  return t->data.uw > 0;
  default:
    // Checked last, as the integer codes above are valid by themselves; a broken code ends the
    // process instead of passing for "not positive".
    if (! valid_type(t->type))
      invalid_tag_type("tag_is_positive_integer: invalid tag type");
    return false;
  }
}

Bool * tag_is_unbound_var (const Tag *tag, Bool *dest)
{
  // A missing tag is an error told by NULL, distinct from the answer false. A Var cell with an
  // empty pvar counts as unbound.
  if (! tag) {
    err_puts("tag_is_unbound_var: NULL tag");
    return nullptr;
  }
  *dest = tag->type == TAG_PVAR &&
    ! (tag->data.pvar && tag->data.pvar->bound);
  return dest;
}

bool tag_is_zero (const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:     return tag->data.f32 == 0.0f;
  case TAG_F64:     return tag->data.f64 == 0.0;
  case TAG_INTEGER: return mp_iszero(&tag->data.integer);
  // Signed and unsigned cells of one width share a test, since zero has the same bits in both. The
  // cell is read as it stands: no copy-on-write chain or variable is followed, and a code without
  // a case gives false.
  case TAG_SW: case TAG_S64: case TAG_U64: case TAG_UW:
    return tag->data.u64 == 0;
  case TAG_S32: case TAG_U32:
    return tag->data.u32 == 0;
  case TAG_S16: case TAG_U16:
    return tag->data.u16 == 0;
  case TAG_S8: case TAG_U8:
    return tag->data.u8 == 0;
  default:
    return false;
  }
}

const Tag * tag_resolve_cow (const Tag *tag)
{
  return resolve_cow(tag, true);
}

const Sym ** tag_type_var (const Tag *tag, const Sym **dest)
{
  // A variable answers with its declared type, whether or not it is bound, and not with the type
  // of the value it holds. tag_size and tag_alignment build on this.
  if (tag->type == TAG_PVAR && tag->data.pvar) {
    *dest = tag->data.pvar->type;
    return dest;
  }
  return tag_type(tag, dest);
}

Uw * tag_size (const Tag *tag, Uw *dest)
{
  const Sym *type;
  // Filled first so that *dest changes only when both lookups succeed.
  Uw size;
  if (! tag_type_var(tag, &type) || ! sym_type_size(type, &size))
    return nullptr;
  *dest = size;
  return dest;
}

U8 * tag_alignment (const Tag *tag, U8 *dest)
{
  const Sym *type;
  if (! tag_type_var(tag, &type))
    return nullptr;
  if (sym_is_array_type(type)) {
    if (tag->type == TAG_ARRAY) {
      // An array whose size is 16 or more is aligned to 16, whatever its elements need. For Uw
      // elements, a size of 24 gives 16, while a size of 8 falls through to the alignment of Uw.
      if (tag->data.array.size >= 16) {
        *dest = 16;
        return dest;
      }
      type = tag->data.array.element_type;
    }
    // A variable declared with an array type holds no Array record to
    // read: its element type decides.
    else if (! (type = sym_array_type(type)))
      return nullptr;
  }
  return sym_type_alignment(type, dest);
}

// Gives the address of the value inside the cell, for reading or writing it in place. The address
// is borrowed and lasts no longer than the cell or the struct data it points into. Success is told
// by the result alone, since *dest may be NULL.
bool tag_to_pointer (Tag *tag, const Sym *type, void **dest)
{
  // Asking for a Tag gives the cell itself, whatever it holds, so this comes before the checks of
  // its code.
  if (type == &g_sym_Tag) {
    *dest = tag;
    return true;
  }
  TagType code;
  if (! sym_to_tag_type(type, &code))
    return false;
  if (! valid_type(tag->type)) {
    err_puts("tag_to_pointer: invalid tag type");
    return false;
  }
  // No conversion is made: a U8 cell asked for as Uw is refused, because the caller would read 8
  // bytes where only one was set.
  if (tag->type != code) {
    err_write_1("tag_to_pointer: cannot cast ");
    err_write_tag_type_name(tag->type);
    err_write_1(" to ");
    err_write_str(type);
    err_write_u8('\n');
    err_stacktrace();
    err_write_u8('\n');
    err_flush();
    return false;
  }
  switch (tag->type) {
  case TAG_VOID:
    *dest = nullptr;
    return true;
  case TAG_POINTER:
    // The general Pointer type accepts a pointer to anything; a typed one must name the same
    // target as the cell.
    if (type == &g_sym_Pointer ||
        sym_is_pointer_type(type, tag->data.pointer.target_type)) {
      *dest = &tag->data.pointer;
      return true;
    }
    break;
  case TAG_PSTRUCT:
    // The general Struct type gives the address of the field holding the struct pointer, while the
    // struct's own module, below, gives the address of its data block. The two differ by one level
    // of indirection.
    if (type == &g_sym_Struct) {
      *dest = &tag->data.pstruct;
      return true;
    }
    if (tag->data.pstruct && tag->data.pstruct->pstruct_type &&
        tag->data.pstruct->pstruct_type->module == type) {
      // Only the data form has members to read or write.
      if (! tag->data.pstruct->data) {
        err_puts("tag_to_pointer: struct is not allocated");
        return false;
      }
      *dest = tag->data.pstruct->data;
      return true;
    }
    break;
  case TAG_PVAR:
    *dest = tag->data.pvar;
    return true;
  // The members of the payload union all start at its first byte, so one address serves a U8 as
  // well as a Str.
  default:
    *dest = &tag->data;
    return true;
  }
  // Reached only by a pointer with another target or a struct that does not match the module asked
  // for: the codes agreed, but the exact types did not.
  err_write_1("tag_to_pointer: invalid cast from ");
  if (tag->type == TAG_PSTRUCT && tag->data.pstruct &&
      tag->data.pstruct->pstruct_type)
    err_write_sym(tag->data.pstruct->pstruct_type->module);
  else
    err_write_tag_type_name(tag->type);
  err_write_1(" to ");
  err_write_sym(type);
  err_write_u8('\n');
  err_flush();
  return false;
}

// Reading a cell at an address is native trust: refused above security
// level 0. A null address reads nothing and gives Void at any level.
Tag * tag_init_cast (Tag *tag, const Sym * const *type, const Tag *src)
{
  const Tag *at;
  if (*type == &g_sym_Tag && src->type == TAG_POINTER &&
      src->data.pointer.target_type == &g_sym_Tag)
    at = static_cast<const Tag *>(src->data.pointer.ptr);
  else if (*type == &g_sym_Tag && src->type == TAG_PTR)
    at = static_cast<const Tag *>(src->data.ptr);
  else {
    err_puts("tag_init_cast: invalid cast");
    return nullptr;
  }
  if (! at) {
    memset(tag, 0, sizeof(Tag));
    return tag;
  }
  if (securelevel(0)) {
    err_puts("tag_init_cast: cannot cast an address with securelevel > 0");
    return nullptr;
  }
  return tag_init_copy(tag, at);
}

// Descriptors are held by the integer cells S8 to S64 and U8 to U64;
// any other cell is reported.
void file_close (const Tag *tag)
{
  switch (tag->type) {
  case TAG_S8:  close(tag->data.s8);  return;
  case TAG_S16: close(tag->data.s16); return;
  case TAG_S32: close(tag->data.s32); return;
  // close takes an int, so the wider cells are cut down to one.
  case TAG_S64: close(static_cast<int>(tag->data.s64)); return;
  case TAG_U8:  close(tag->data.u8);  return;
  case TAG_U16: close(tag->data.u16); return;
  case TAG_U32: close(static_cast<int>(tag->data.u32)); return;
  case TAG_U64: close(static_cast<int>(tag->data.u64)); return;
  default: break;
  }
  const Sym *type;
  // tag_type has already reported an invalid code, so nothing is added here. Sw and Uw cells do
  // have a type and go on to the report below.
  if (! tag_type(tag, &type))
    return;
  err_write_1("file_close: unknown tag type: ");
  err_write_str(type);
  err_write_1("\n");
}
