// The value cell, its type codes and its lifecycle, and the empty value
// of a type.
// The exported copy of tag_init_void is defined here: the body tag.h
// gives its callers to inline stays out of this file, where a second
// definition is refused by some compilers.
#define TYX_TAG_INIT_VOID_OUT_OF_LINE
#include <cstdlib>
#include <cstring>
#include <ffi.h>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/compound/array.h"
#include "libtyx/code/call.h"
#include "libtyx/code/do_block.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/code/callable.h"
#include "libtyx/facts/facts.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/cell/pcow.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/cell/quote.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/cell/unquote.h"

namespace {


// One row per type code, read through type_info() by the lookups below. The name doubles as the
// validity mark: a row without one is treated as no type at all, whatever its other fields hold.
struct TypeInfo {
  const char *name;      // NULL for the reserved codes
  // Bytes the value takes: the whole record for a type kept inside the cell, one pointer for a
  // type kept behind an address. Void is a valid type of size 0, so a size of 0 is no sign of
  // failure.
  Uw size;
  U8 alignment;
  // How libffi passes the value. Scalars go by value under their own width; records such as Str or
  // Map are described as a pointer, although their size above is that of the record.
  ffi_type *ffi;
  // The symbol tag_type() gives for a cell of this code, except for arrays, pointers and structs,
  // whose cells carry a more exact type of their own.
  const Sym *sym;
};

// REC is for types whose record sits in the cell's payload, PTR for types whose payload is only an
// address. A Str row is thus 24 bytes, as asserted below, and a List row the size of a pointer.
#define REC(T) sizeof(T)
#define PTR    sizeof(void *)

// Rows are found by position, so row n must describe code n: Void is 0, F64 is 6, the two reserved
// codes are 7 and 8, and Fact is 9. A row added or moved without the same change to the codes
// would shift the rows after it.
const TypeInfo g_type_info[TAG_TYPE_COUNT] = {
  {"Void",       0,              1, &ffi_type_void,    &g_sym_Void},
  {"Array",      REC(Array),     8, &ffi_type_pointer, &g_sym_Array},
  {"Block",      REC(Block),     8, &ffi_type_pointer, &g_sym_Block},
  {"Bool",       1,              1, &ffi_type_uint8,   &g_sym_Bool},
  {"Character",  4,              4, &ffi_type_uint32,  &g_sym_Character},
  {"F32",        4,              4, &ffi_type_float,   &g_sym_F32},
  {"F64",        8,              8, &ffi_type_double,  &g_sym_F64},
  {nullptr,      0,              0, nullptr,           nullptr},
  {nullptr,      0,              0, nullptr,           nullptr},
  {"Fact",       REC(Fact),      8, &ffi_type_pointer, &g_sym_Fact},
  {"Integer",    REC(Integer),   8, &ffi_type_pointer, &g_sym_Integer},
  {"Ratio",      REC(Ratio),     8, &ffi_type_pointer, &g_sym_Ratio},
  {"Sw",         8,              8, &ffi_type_sint64,  &g_sym_Sw},
  {"S64",        8,              8, &ffi_type_sint64,  &g_sym_S64},
  {"S32",        4,              4, &ffi_type_sint32,  &g_sym_S32},
  {"S16",        2,              2, &ffi_type_sint16,  &g_sym_S16},
  {"S8",         1,              1, &ffi_type_sint8,   &g_sym_S8},
  {"U8",         1,              1, &ffi_type_uint8,   &g_sym_U8},
  {"U16",        2,              2, &ffi_type_uint16,  &g_sym_U16},
  {"U32",        4,              4, &ffi_type_uint32,  &g_sym_U32},
  {"U64",        8,              8, &ffi_type_uint64,  &g_sym_U64},
  {"Uw",         8,              8, &ffi_type_uint64,  &g_sym_Uw},
  {"List",       PTR,            8, &ffi_type_pointer, &g_sym_List},
  {"Map",        REC(Map),       8, &ffi_type_pointer, &g_sym_Map},
  {"Call",       PTR,            8, &ffi_type_pointer, &g_sym_Call},
  {"Callable",   PTR,            8, &ffi_type_pointer, &g_sym_Callable},
  {"Complex",    PTR,            8, &ffi_type_pointer, &g_sym_Complex},
  {"Cow",        PTR,            8, &ffi_type_pointer, &g_sym_Cow},
  {"Facts*",     PTR,            8, &ffi_type_pointer, &g_sym_Facts_star},
  {"Pointer",    REC(Pointer),   8, &ffi_type_pointer, &g_sym_Pointer},
  {"Struct",     PTR,            8, &ffi_type_pointer, &g_sym_Struct},
  {"StructType", PTR,            8, &ffi_type_pointer, &g_sym_StructType},
  {"Sym",        PTR,            8, &ffi_type_pointer, &g_sym_Sym},
  {"Ptag",       PTR,            8, &ffi_type_pointer, &g_sym_Ptag},
  {"Ptr",        PTR,            8, &ffi_type_pointer, &g_sym_Ptr},
  {"PtrFree",    PTR,            8, &ffi_type_pointer, &g_sym_PtrFree},
  {"Var",        PTR,            8, &ffi_type_pointer, &g_sym_Var},
  {"Quote",      PTR,            8, &ffi_type_pointer, &g_sym_Quote},
  {"Str",        REC(Str),       8, &ffi_type_pointer, &g_sym_Str},
  {"Time",       REC(Time),      8, &ffi_type_pointer, &g_sym_Time},
  {"Tuple",      REC(Tuple),     8, &ffi_type_pointer, &g_sym_Tuple},
  {"Unquote",    PTR,            8, &ffi_type_pointer, &g_sym_Unquote},
  {"Ident",      REC(Ident),     8, &ffi_type_pointer, &g_sym_Ident},
};

#undef REC
#undef PTR

const TypeInfo * type_info (TagType type)
{
  // The range is tested before the row is read. A code at the end of the range with no row written
  // would be zero-filled by the language and so refused here too, by its null name.
  if (type >= TAG_TYPE_COUNT || ! g_type_info[type].name)
    return nullptr;
  return &g_type_info[type];
}

} // namespace

static_assert(sizeof(Str) == 24, "Str is {free, u32 size, ptr}");
// The type code stands before the payload, and the payload starts at byte 8, as the records with
// an alignment of 8 in the table need.
static_assert(offsetof(Tag, data) == 8, "the payload is 8-aligned");
// Array sets the size of every cell. A new payload member larger than Array stops the build here
// instead of quietly widening all cells.
static_assert(sizeof(union tag_data) == sizeof(Array),
              "the payload is as large as the Array record");

const char * tag_type_to_string (TagType type)
{
  const TypeInfo *info = type_info(type);
  if (! info) {
    err_puts("tag_type_to_string: invalid tag type");
    return nullptr;
  }
  return info->name;
}

// Reports failure by its result, as size 0 is a real answer for Void. *dest is left untouched for
// an invalid code.
bool tag_type_size (TagType type, Uw *dest)
{
  const TypeInfo *info = type_info(type);
  if (! info) {
    err_puts("tag_type_size: invalid tag type");
    return false;
  }
  *dest = info->size;
  return true;
}

// An invalid code ends the process here, where the size and libffi lookups return false, so a
// caller gets dest back or does not get control back.
U8 * tag_type_alignment (TagType type, U8 *dest)
{
  const TypeInfo *info = type_info(type);
  if (! info) {
    err_puts("tag_alignment: not implemented: ");
    abort();
  }
  *dest = info->alignment;
  return dest;
}

bool tag_type_to_ffi_type (TagType type, ffi_type **dest)
{
  const TypeInfo *info = type_info(type);
  if (! info) {
    err_puts("tag_type_to_ffi_type: invalid tag type");
    return false;
  }
  *dest = info->ffi;
  return true;
}

// The narrowest code that holds the value, with unsigned codes preferred from 0 up: 255 gives U8,
// 256 gives U16, 65536 gives U32, -128 gives S8 and -129 gives S16.
TagType tag_type_int (S32 value)
{
  // The tests run from the top down on the non-negative side and from 0 down on the negative side,
  // so each one relies on those before it. Reordering them would give wider or wrong codes.
  if (value >= 65536) return TAG_U32;
  if (value >= 256)   return TAG_U16;
  if (value >= 0)     return TAG_U8;
  if (value >= -128)  return TAG_S8;
  if (value >= -32768) return TAG_S16;
  return TAG_S32;
}

const Sym ** tag_type (const Tag *tag, const Sym **dest)
{
  // The code is checked before the switch, so the default case can use info without a test of its
  // own.
  const TypeInfo *info = type_info(tag->type);
  if (! info) {
    err_puts("tag_type: invalid tag type");
    return nullptr;
  }
  // An array, a pointer and a struct answer with the type stored in the value, such as the module
  // of the struct, rather than the general symbol of the table row.
  switch (tag->type) {
  case TAG_ARRAY:   *dest = tag->data.array.array_type;     return dest;
  case TAG_POINTER: *dest = tag->data.pointer.pointer_type; return dest;
  case TAG_PSTRUCT:
    // A struct's type is its module; an empty record has none.
    if (! tag->data.pstruct || ! tag->data.pstruct->pstruct_type) {
      err_puts("tag_type: struct without a type");
      return nullptr;
    }
    *dest = tag->data.pstruct->pstruct_type->module;
    return dest;
  default:          *dest = info->sym;                      return dest;
  }
}

// Zero bytes make a Void cell, since Void is code 0. Nothing held before is released, so this is
// for a cell that owns nothing yet.
Tag * tag_init (Tag *tag)
{
  memset(tag, 0, sizeof(Tag));
  return tag;
}

// The copy of the body that tag.h gives its callers to inline.
Tag * tag_init_void (Tag *tag)
{
  memset(tag, 0, sizeof(Tag));
  return tag;
}

// Gives the cell as alloc returns it, without setting a type. The caller must test for NULL and
// initialize the cell, as tag_new_copy does.
Tag * tag_new (void)
{
  return static_cast<Tag *>(alloc(sizeof(Tag)));
}

// Releases what the payload owns but leaves the code and payload as they were. The cell must be
// initialized again before further use, as tag_copy does, because a second clean would release the
// same things twice. A new type that owns memory needs a case here and one in tag_init_copy.
void tag_clean (Tag *tag)
{
  switch (tag->type) {
  case TAG_MAP:      map_clean(&tag->data.map);          break;
  case TAG_PLIST:    list_delete_all(tag->data.plist);   break;
  case TAG_PTR_FREE: free(tag->data.ptr_free);           break;
  case TAG_QUOTE:    quote_clean(&tag->data.quote);      break;
  case TAG_STR:      str_clean(&tag->data.str);          break;
  case TAG_TUPLE:    tuple_clean(&tag->data.tuple);      break;
  case TAG_UNQUOTE:  unquote_clean(&tag->data.unquote);  break;
  case TAG_INTEGER:  integer_clean(&tag->data.integer); break;
  case TAG_RATIO:    ratio_clean(&tag->data.ratio);     break;
  case TAG_PCOMPLEX:
    // A Complex cell may be empty: tag_init_sym_type zeroes the payload of the types it does not
    // build specially.
    if (tag->data.pcomplex)
      complex_delete(tag->data.pcomplex);
    break;
  case TAG_PCOW:     pcow_clean(&tag->data.pcow);        break;
  case TAG_PFACTS:   pfacts_clean(&tag->data.pfacts);    break;
  case TAG_PVAR:     pvar_clean(&tag->data.pvar);        break;
  case TAG_ARRAY:    array_clean(&tag->data.array);      break;
  case TAG_PSTRUCT:  pstruct_clean(&tag->data.pstruct);  break;
  case TAG_PCALL:    pcall_clean(&tag->data.pcall);      break;
  case TAG_PCALLABLE: pcallable_clean(&tag->data.pcallable); break;
  case TAG_DO_BLOCK: do_block_clean(&tag->data.do_block); break;
  case TAG_PSTRUCT_TYPE:
    pstruct_type_clean(&tag->data.pstruct_type);
    break;
  case TAG_TIME:     time_clean(&tag->data.time);        break;
  // Scalars own nothing, and the addresses in Ptr, Pointer, Sym and Ptag cells are borrowed, so
  // they are left alone here and copied as plain addresses by tag_init_copy.
  default:                                       break;
  }
}

// For a cell on the heap only, such as one from tag_new_copy. The contents go first, as they are
// reached through the cell.
void tag_delete (Tag *tag)
{
  tag_clean(tag);
  alloc_free(tag);
}

Tag * tag_init_copy (Tag *tag, const Tag *src)
{
  // A bound variable is copied as its value, once.
  if (src->type == TAG_PVAR && src->data.pvar && src->data.pvar->bound)
    src = &src->data.pvar->value;
  // The code is set before the payload is copied, so after a NULL result the cell already carries
  // the new code without a finished payload. Whatever tag held before is overwritten, not
  // released; tag_copy is the form that releases it.
  tag->type = src->type;
  switch (src->type) {
  case TAG_VOID:
    memset(tag, 0, sizeof(Tag));
    return tag;
  // Types of the same width share one case, since copying the raw bits is enough: an F32 is moved
  // as a u32. Only that width is written, so the rest of the payload keeps its old bytes and must
  // not be read.
  case TAG_BOOL: case TAG_S8: case TAG_U8:
    tag->data.u8 = src->data.u8;
    return tag;
  case TAG_S16: case TAG_U16:
    tag->data.u16 = src->data.u16;
    return tag;
  case TAG_CHARACTER: case TAG_F32: case TAG_S32: case TAG_U32:
    tag->data.u32 = src->data.u32;
    return tag;
  case TAG_F64: case TAG_SW: case TAG_S64: case TAG_U64: case TAG_UW:
    tag->data.u64 = src->data.u64;
    return tag;
  case TAG_FACT:
    tag->data.fact = src->data.fact;
    return tag;
  case TAG_IDENT:
    tag->data.ident = src->data.ident;
    return tag;
  case TAG_PCOW:
    return pcow_init_copy(&tag->data.pcow, &src->data.pcow) ? tag : nullptr;
  case TAG_PFACTS:
    return pfacts_init_copy(&tag->data.pfacts, &src->data.pfacts) ? tag
      : nullptr;
  // Reached by an unbound variable, or by a variable that was itself the value of a bound one,
  // since only one level was followed above. The copy is then still a variable.
  case TAG_PVAR:
    return pvar_init_copy(&tag->data.pvar, &src->data.pvar) ? tag : nullptr;
  case TAG_PSYM: case TAG_PTAG: case TAG_PTR:
    tag->data.ptr = src->data.ptr;
    return tag;
  case TAG_PTR_FREE:
    // The address stays with the source, its single owner. Were it copied, tag_clean on both cells
    // would free it twice.
    tag->data.ptr_free = nullptr;
    return tag;
  case TAG_POINTER:
    tag->data.pointer = src->data.pointer;
    return tag;
  case TAG_PLIST:
    // The empty list copies to the empty list.
    tag->data.plist = list_new_copy_all(src->data.plist);
    // A NULL copy counts as a failure only when the source list had cells.
    return tag->data.plist || ! src->data.plist ? tag : nullptr;
  case TAG_QUOTE:
    return quote_init_copy(&tag->data.quote, &src->data.quote) ?
      tag : nullptr;
  case TAG_STR:
    return str_init_copy(&tag->data.str, &src->data.str) ? tag : nullptr;
  case TAG_MAP:
    return map_init_copy(&tag->data.map, &src->data.map) ? tag : nullptr;
  case TAG_TUPLE:
    return tuple_init_copy(&tag->data.tuple, &src->data.tuple) ? tag
      : nullptr;
  case TAG_UNQUOTE:
    return unquote_init_copy(&tag->data.unquote, &src->data.unquote) ?
      tag : nullptr;
  case TAG_INTEGER:
    return integer_init_copy(&tag->data.integer, &src->data.integer)
      ? tag : nullptr;
  case TAG_RATIO:
    return ratio_init_copy(&tag->data.ratio, &src->data.ratio)
      ? tag : nullptr;
  case TAG_PCOMPLEX:
    tag->data.pcomplex = complex_new_copy(src->data.pcomplex);
    return tag->data.pcomplex ? tag : nullptr;
  case TAG_PSTRUCT:
    return pstruct_init_copy(&tag->data.pstruct, &src->data.pstruct) ?
      tag : nullptr;
  case TAG_PSTRUCT_TYPE:
    return pstruct_type_init_copy(&tag->data.pstruct_type,
                                  &src->data.pstruct_type) ? tag : nullptr;
  case TAG_ARRAY:
    return array_init_copy(&tag->data.array, &src->data.array) ?
      tag : nullptr;
  case TAG_PCALL:
    return pcall_init_copy(&tag->data.pcall, &src->data.pcall) ?
      tag : nullptr;
  case TAG_DO_BLOCK:
    return do_block_init_copy(&tag->data.do_block, &src->data.do_block) ?
      tag : nullptr;
  case TAG_PCALLABLE:
    return pcallable_init_copy(&tag->data.pcallable,
                               &src->data.pcallable) ? tag : nullptr;
  case TAG_TIME:
    return time_init_copy(&tag->data.time, &src->data.time) ? tag : nullptr;
  // Reserved and out-of-range codes end here. tag then holds the bad code, for which tag_clean
  // does nothing.
  default:
    break;
  }
  err_puts("tag_init_copy: invalid tag type");
  return nullptr;
}

// For a cell that already holds a value. src must not be tag itself nor lie in anything tag owns,
// because the old value is released before src is read. If the copy fails, the old value is
// already gone.
Tag * tag_copy (Tag *tag, const Tag *src)
{
  tag_clean(tag);
  return tag_init_copy(tag, src);
}

// The caller owns the result and gives it back with tag_delete. NULL means that either the cell or
// the copy of its contents could not be made.
Tag * tag_new_copy (const Tag *src)
{
  Tag *tag = tag_new();
  if (! tag)
    return nullptr;
  if (! tag_init_copy(tag, src)) {
    free(tag);
    return nullptr;
  }
  return tag;
}

// The empty value of a type: a struct type gets a struct with a zeroed
// block, a pointer type a null Pointer of that type.
Tag * tag_init_sym_type (Tag *tag, const Sym *type)
{
  // The value is built in tmp and stored in *tag only at the end, so a failure leaves the caller's
  // cell unchanged. Types with no branch below keep the zeroed payload under their code: 0 for U8,
  // false for Bool, the empty list for List.
  Tag tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! sym_to_tag_type(type, &tmp.type)) {
    err_write_1("tag_init_sym_type: invalid type: ");
    err_write_str(type);
    err_write_u8('\n');
    err_flush();
    return nullptr;
  }
  if (tmp.type == TAG_POINTER) {
    // The plain Pointer symbol names no target, so it is passed as no type at all; a typed pointer
    // symbol is passed on as it is.
    if (! pointer_init(&tmp.data.pointer,
                       type == &g_sym_Pointer ? nullptr : type, nullptr,
                       nullptr))
      return nullptr;
  }
  else if (tmp.type == TAG_PSTRUCT) {
    // The struct is made in two steps, first the record for the type and then its data block, and
    // each step has its own report.
    if (! pstruct_init(&tmp.data.pstruct, type)) {
      err_write_1("tag_init_sym_type: struct_init: ");
      err_write_str(type);
      err_write_u8('\n');
      err_flush();
      return nullptr;
    }
    if (! struct_allocate(tmp.data.pstruct)) {
      err_write_1("tag_init_sym_type: struct_allocate: ");
      err_write_str(type);
      err_write_u8('\n');
      err_flush();
      // The record from the first step is owned by tmp alone, so it must be released here or it
      // would leak.
      pstruct_clean(&tmp.data.pstruct);
      return nullptr;
    }
  }
  *tag = tmp;
  return tag;
}
