// Cells as native-call arguments and results.
#include <cstring>
#include <ffi.h>
#include "libtyx/buf/io.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/code/callable.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/code/tag_ffi.h"
#include "libtyx/code/tag_ffi_internal.h"
#include "libtyx/value/value_internal.h"

namespace {

bool refuse (const Tag *tag, const Sym *type)
{
  err_write_1("tag_to_ffi_pointer: cannot cast ");
  err_write_tag_type_name(tag->type);
  err_write_1(" to ");
  err_write_str(type);
  err_write_u8('\n');
  err_flush();
  err_stacktrace();
  return false;
}

// The runtime's own value types: a native function declared with one
// reads the runtime's record, which no raw address stands for.
bool runtime_type (const Sym *type)
{
  static const Sym * const types[] = {
    &g_sym_Array, &g_sym_Block, &g_sym_Call, &g_sym_Callable, &g_sym_Cfn,
    &g_sym_Complex, &g_sym_Cow, &g_sym_F128, &g_sym_Fact, &g_sym_Facts,
    &g_sym_Facts_star, &g_sym_Fn, &g_sym_Ident, &g_sym_Integer, &g_sym_List,
    &g_sym_Map, &g_sym_Pointer, &g_sym_Ptag, &g_sym_PtrFree, &g_sym_Quote,
    &g_sym_Ratio, &g_sym_Result, &g_sym_Str, &g_sym_Struct,
    &g_sym_StructType, &g_sym_Sym, &g_sym_Time, &g_sym_Tuple,
    &g_sym_Unquote, &g_sym_Var, &g_sym_Void,
  };
  for (const Sym *t : types)
    if (type == t)
      return true;
  return sym_is_array_type(type);
}

// A raw address (a Ptr, a PtrFree, a Char* Pointer) reaches native code
// as a native record (a handle such as a Mutex, a struct's data block)
// when it is not null; at security level 0 only, the memory behind it
// being native trust, also as a C pointer or as a scalar read from it
// when it is not null. It is never handed over as one of the runtime's own
// records (a Str, a List, a Sym...), whose fields the native function
// would read from wherever it points.
bool give_address (const Tag *tag, const Sym *type, void *address,
                   void **dest)
{
  bool pointer = sym_is_pointer_type(type, nullptr) &&
    type != &g_sym_Facts_star;
  ffi_type *ffi = nullptr;
  bool record = false;
  if (! pointer && ! runtime_type(type)) {
    if (! sym_to_ffi_type(type, nullptr, &ffi))
      return false;
    record = ffi == &ffi_type_pointer;
  }
  bool scalar = ffi && ffi != &ffi_type_pointer && ffi != &ffi_type_void;
  if (! pointer && ! ((record || scalar) && address))
    return refuse(tag, type);
  // Above level 0 no number becomes an address, so a Ptr holds what
  // native code made: it still passes on as the native record it is (a
  // Buf, a socket buffer), while C pointers and scalars read through it
  // stay native trust.
  if (securelevel(0) && ! record) {
    err_puts("tag_to_ffi_pointer: cannot pass an address with"
             " securelevel > 0");
    err_stacktrace();
    return false;
  }
  *dest = address;
  return true;
}

bool scalar_code (TagType code)
{
  switch (code) {
  case TAG_BOOL: case TAG_CHARACTER: case TAG_F32: case TAG_F64:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
    return true;
  default:
    return false;
  }
}

// The type codes whose cell tag_to_ffi_pointer hands over as its
// payload when declared with the type the code names (tag_type gives
// that type back), and which no null record makes refused.
bool payload_code (TagType code)
{
  switch (code) {
  case TAG_STR: case TAG_PLIST: case TAG_MAP: case TAG_TUPLE:
  case TAG_INTEGER: case TAG_RATIO: case TAG_TIME: case TAG_IDENT:
    return true;
  default:
    return scalar_code(code);
  }
}

// The result cells passed as their payload whose empty cell cleans to
// nothing, as a failed call leaves it.
bool result_payload_code (TagType code)
{
  switch (code) {
  case TAG_STR: case TAG_PLIST: case TAG_PSYM: case TAG_PTR:
  case TAG_PTR_FREE: case TAG_PFACTS:
    return true;
  default:
    return scalar_code(code);
  }
}

} // namespace

FfiPlan tag_ffi_argument_plan (const Sym *type)
{
  TagType code;
  if (type == &g_sym_Tag)
    return {FfiPass::CELL, TAG_VOID};
  if (sym_row_tag_type(type, &code))
    return {payload_code(code) ? FfiPass::DATA : FfiPass::GENERAL, code};
  // A type of no row, neither the runtime's nor a C pointer, names a
  // native record (a struct type or a handle), which give_address
  // passes by address, at any security level; whether a struct type
  // of that name exists changes nothing there.
  if (! runtime_type(type) && ! sym_is_pointer_type(type, nullptr))
    return {FfiPass::ADDRESS, TAG_VOID};
  return {FfiPass::GENERAL, TAG_VOID};
}

FfiPlan tag_ffi_result_plan (const Sym *type)
{
  TagType code;
  if (type == &g_sym_Tag)
    return {FfiPass::CELL, TAG_VOID};
  if (type == &g_sym_Void)
    return {FfiPass::NOTHING, TAG_VOID};
  if (sym_row_tag_type(type, &code) && result_payload_code(code))
    return {FfiPass::DATA, code};
  return {FfiPass::GENERAL, TAG_VOID};
}

bool tag_to_ffi_pointer (Tag *tag, const Sym *type, void **dest)
{
  if (tag->type == TAG_PVAR) {
    if (! tag->data.pvar) {
      err_puts("tag_to_ffi_pointer: NULL pvar");
      return false;
    }
    if (tag->data.pvar->bound)
      tag = &tag->data.pvar->value;
  }
  if (type == &g_sym_Tag) {
    *dest = tag;
    return true;
  }
  switch (tag->type) {
  case TAG_VOID:
    if (type != &g_sym_Void)
      return refuse(tag, type);
    *dest = nullptr;
    return true;
  case TAG_ARRAY: case TAG_DO_BLOCK: case TAG_BOOL: case TAG_CHARACTER:
  case TAG_F32: case TAG_F64: case TAG_FACT: case TAG_INTEGER:
  case TAG_RATIO: case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16:
  case TAG_S8: case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64:
  case TAG_UW: case TAG_PLIST: case TAG_MAP: case TAG_PCALL:
  case TAG_PCOMPLEX: case TAG_PCOW: case TAG_PVAR: case TAG_QUOTE:
  case TAG_TIME: case TAG_TUPLE: case TAG_UNQUOTE: case TAG_IDENT: {
    const Sym *own;
    if (! tag_type(tag, &own))
      return false;
    // An array cell answers to Array as well as to its array type.
    if (type != own && ! (tag->type == TAG_ARRAY && type == &g_sym_Array))
      return refuse(tag, type);
    *dest = &tag->data;
    return true;
  }
  case TAG_PCALLABLE: {
    const Callable *c = tag->data.pcallable;
    if (! (type == &g_sym_Callable ||
           (c && type == &g_sym_Cfn && c->type == CALLABLE_CFN) ||
           (c && type == &g_sym_Fn && c->type == CALLABLE_FN)))
      return refuse(tag, type);
    *dest = &tag->data;
    return true;
  }
  case TAG_PFACTS:
    if (type == &g_sym_Facts) {
      *dest = tag->data.pfacts;
      return true;
    }
    if (type == &g_sym_Facts_star) {
      *dest = &tag->data;
      return true;
    }
    return refuse(tag, type);
  case TAG_POINTER: {
    // Native code declared with the pointer's own type gets the record,
    // whose first field is the address; C text gets the address itself.
    const Pointer *p = &tag->data.pointer;
    if (type == &g_sym_Char__star && p->pointer_type == type)
      return give_address(tag, type, p->ptr, dest);
    if (type != &g_sym_Pointer && type != &g_sym_Ptr &&
        type != p->pointer_type)
      return refuse(tag, type);
    *dest = &tag->data.pointer;
    return true;
  }
  case TAG_PSTRUCT:
    if (type == &g_sym_Struct) {
      *dest = tag->data.pstruct;
      return true;
    }
    if (type == &g_sym_Ptr && tag->data.pstruct) {
      *dest = &tag->data.pstruct->data;
      return true;
    }
    if (tag->data.pstruct && tag->data.pstruct->pstruct_type &&
        tag->data.pstruct->pstruct_type->module == type) {
      *dest = tag->data.pstruct->data;
      return true;
    }
    return refuse(tag, type);
  case TAG_PSTRUCT_TYPE:
    if (type != &g_sym_StructType)
      return refuse(tag, type);
    *dest = tag->data.pstruct_type;
    return true;
  case TAG_PSYM:
    if (type == &g_sym_Sym) {
      *dest = &tag->data;
      return true;
    }
    if (type == &g_sym_Str) {
      *dest = const_cast<Sym *>(tag->data.psym);
      return true;
    }
    // Interned text is read-only: native code gets its own copy only
    // through a Str; as Char* it receives the name bytes, which are
    // always followed by a zero byte.
    if (type == &g_sym_Char__star) {
      *dest = const_cast<char *>(tag->data.psym->ptr);
      return true;
    }
    return refuse(tag, type);
  case TAG_PTAG:
    if (type != &g_sym_Ptag)
      return refuse(tag, type);
    *dest = tag->data.ptag;
    return true;
  case TAG_PTR:
    if (type != &g_sym_Ptr)
      return give_address(tag, type, tag->data.ptr, dest);
    *dest = &tag->data;
    return true;
  case TAG_PTR_FREE:
    if (type != &g_sym_Ptr && type != &g_sym_PtrFree)
      return give_address(tag, type, tag->data.ptr_free, dest);
    *dest = &tag->data;
    return true;
  case TAG_STR:
    if (type == &g_sym_Str) {
      *dest = &tag->data.str;
      return true;
    }
    if (type == &g_sym_Char__star) {
      Str *s = &tag->data.str;
      // C reads up to a zero byte: hand over a terminated copy when
      // the text does not own one behind it.
      if (! s->free || s->ptr[s->size]) {
        Str copy;
        if (! str_init_alloc_copy(&copy, s->size, s->ptr))
          return false;
        str_clean(s);
        *s = copy;
      }
      *dest = const_cast<char *>(s->ptr);
      return true;
    }
    return refuse(tag, type);
  default:
    err_puts("tag_to_ffi_pointer: invalid tag type");
    return false;
  }
}
