// Type symbols: size, alignment, cleaning rule, type code and libffi
// type of the values they name.
#include <cstring>
#include <ffi.h>
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/value_internal.h"
#include "libtyx/value/tag.h"

namespace {

constexpr Uw LOOKUP = UW_MAX;  // no row: ask the struct types
constexpr U8 NO_ALIGN = 0;     // likewise, for the alignment
constexpr S32 NO_CODE = -1;    // likewise, for the type code
enum : S8 { CLEAN_NO = 0, CLEAN_YES = 1, CLEAN_ASK = -1 };

struct Row {
  const Sym *sym;
  S32 code;
  Uw size;
  U8 align;
  S8 clean;
  ffi_type *ffi;   // NULL only for Result: the caller's result type
};

constexpr Uw PTR = sizeof(void *);

// One row per predefined type symbol, the common types first. The
// array-type and pointer-type forms and the struct types are tested
// around this table, in the order each function gives.
const Row g_rows[] = {
  {&g_sym_U8,         TAG_U8,           1,               1, CLEAN_NO,  &ffi_type_uint8},
  {&g_sym_Uw,         TAG_UW,           8,               8, CLEAN_NO,  &ffi_type_uint64},
  {&g_sym_Tag,        TAG_VOID,         sizeof(Tag),     8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Str,        TAG_STR,          sizeof(Str),     8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Sw,         TAG_SW,           8,               8, CLEAN_NO,  &ffi_type_sint64},
  {&g_sym_Bool,       TAG_BOOL,         1,               1, CLEAN_NO,  &ffi_type_uint8},
  {&g_sym_Sym,        TAG_PSYM,         PTR,             8, CLEAN_NO,  &ffi_type_pointer},
  {&g_sym_List,       TAG_PLIST,        PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_U16,        TAG_U16,          2,               2, CLEAN_NO,  &ffi_type_uint16},
  {&g_sym_U32,        TAG_U32,          4,               4, CLEAN_NO,  &ffi_type_uint32},
  {&g_sym_U64,        TAG_U64,          8,               8, CLEAN_NO,  &ffi_type_uint64},
  {&g_sym_S8,         TAG_S8,           1,               1, CLEAN_NO,  &ffi_type_sint8},
  {&g_sym_S16,        TAG_S16,          2,               2, CLEAN_NO,  &ffi_type_sint16},
  {&g_sym_S32,        TAG_S32,          4,               4, CLEAN_NO,  &ffi_type_sint32},
  {&g_sym_S64,        TAG_S64,          8,               8, CLEAN_NO,  &ffi_type_sint64},
  {&g_sym_Character,  TAG_CHARACTER,    4,               4, CLEAN_NO,  &ffi_type_uint32},
  {&g_sym_F32,        TAG_F32,          4,               4, CLEAN_NO,  &ffi_type_float},
  {&g_sym_F64,        TAG_F64,          8,               8, CLEAN_NO,  &ffi_type_double},
  {&g_sym_Void,       TAG_VOID,         0,               1, CLEAN_NO,  &ffi_type_void},
  {&g_sym_Ptr,        TAG_PTR,          PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_PtrFree,    TAG_PTR_FREE,     PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Pointer,    TAG_POINTER,      sizeof(Pointer), 8, CLEAN_NO,  &ffi_type_pointer},
  {&g_sym_Array,      TAG_ARRAY,        sizeof(Array),   8, CLEAN_ASK, &ffi_type_pointer},
  {&g_sym_Map,        TAG_MAP,          sizeof(Map),     8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Tuple,      TAG_TUPLE,        sizeof(Tuple),   8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Struct,     TAG_PSTRUCT,      PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_StructType, TAG_PSTRUCT_TYPE, PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Var,        TAG_PVAR,         PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Integer,    TAG_INTEGER,      sizeof(Integer), 8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Ratio,      TAG_RATIO,        sizeof(Ratio),   8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Complex,    TAG_PCOMPLEX,     sizeof(Complex), 8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Time,       TAG_TIME,         sizeof(Time),    8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Ident,      TAG_IDENT,        sizeof(Ident),   8, CLEAN_NO,  &ffi_type_pointer},
  {&g_sym_Block,      TAG_DO_BLOCK,     sizeof(Block),   8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Call,       TAG_PCALL,        PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Callable,   TAG_PCALLABLE,    PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Cfn,        TAG_PCALLABLE,    PTR,      NO_ALIGN, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Fn,         TAG_PCALLABLE,    PTR,      NO_ALIGN, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Cow,        TAG_PCOW,         sizeof(Cow),     8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Quote,      TAG_QUOTE,        PTR,             8, CLEAN_YES, &ffi_type_pointer},
  {&g_sym_Unquote,    NO_CODE,          LOOKUP,          8, CLEAN_ASK, &ffi_type_pointer},
  {&g_sym_Ptag,       TAG_PTAG,         PTR,      NO_ALIGN, CLEAN_ASK, &ffi_type_pointer},
  {&g_sym_Facts_star, TAG_PFACTS,       PTR,             8, CLEAN_NO,  &ffi_type_pointer},
  // The size of the facts database record is known once that record is.
  {&g_sym_Facts,      NO_CODE,          LOOKUP,          8, CLEAN_ASK, &ffi_type_pointer},
  {&g_sym_Fact,       NO_CODE,          sizeof(Fact),    8, CLEAN_ASK, &ffi_type_pointer},
  {&g_sym_F128,       NO_CODE,          LOOKUP,   NO_ALIGN, CLEAN_NO,  &ffi_type_pointer},
  {&g_sym_Result,     NO_CODE,          LOOKUP,   NO_ALIGN, CLEAN_ASK, nullptr},
};

// The rows by their symbol's address, made once: every native's types
// are looked up when it is prepared, most of them far down the table.
constexpr Uw ROW_SLOTS = 128;
constexpr Uw ROWS = sizeof(g_rows) / sizeof(g_rows[0]);
static_assert(ROWS * 2 <= ROW_SLOTS, "the row index stays half empty");

struct RowIndex {
  const Sym *sym[ROW_SLOTS];
  U8 row[ROW_SLOTS];
};

inline Uw row_slot (const Sym *sym)
{
  uintptr_t h = reinterpret_cast<uintptr_t>(sym);
  return ((h >> 4) ^ (h >> 11)) & (ROW_SLOTS - 1);
}

RowIndex make_row_index ()
{
  RowIndex x = {};
  for (Uw i = 0; i < ROWS; i++) {
    Uw j = row_slot(g_rows[i].sym);
    while (x.sym[j] && x.sym[j] != g_rows[i].sym)
      j = (j + 1) & (ROW_SLOTS - 1);
    // The first row of a symbol answers, as the walk of the table did.
    if (! x.sym[j]) {
      x.sym[j] = g_rows[i].sym;
      x.row[j] = static_cast<U8>(i);
    }
  }
  return x;
}

const Row * find_row (const Sym *type)
{
  static const RowIndex index = make_row_index();
  if (! type)
    return nullptr;
  for (Uw j = row_slot(type); index.sym[j]; j = (j + 1) & (ROW_SLOTS - 1))
    if (index.sym[j] == type)
      return &g_rows[index.row[j]];
  return nullptr;
}

// What a struct type of the module named by a symbol gives.
struct StructTypeInfo {
  Uw size;
  U8 align;
  bool must_clean;
};

enum class Lookup { NONE, FOUND, FAILED };

Lookup struct_type_info (const Sym *module, StructTypeInfo *dest)
{
  StructType *st;
  if (! pstruct_type_find(module, &st))
    return Lookup::FAILED;
  if (! st)
    return Lookup::NONE;
  dest->size = st->size;
  dest->align = st->align;
  dest->must_clean = st->must_clean;
  return Lookup::FOUND;
}

void report_unknown (const char *what, const Sym *type)
{
  err_write_1(what);
  err_write_sym(type);
  err_write_u8('\n');
  err_flush();
}

// The two-state scan of array type names: an upper-case character at
// the start and after every "."; a "[" after that makes an array type.
// prefix receives the byte count before the "[".
bool scan_array_type (const Sym *sym, Uw *prefix)
{
  // Only a "[" ends the scan with an array type.
  if (! sym->size || ! memchr(sym->ptr, '[', sym->size))
    return false;
  Str cursor = *sym;
  Character c;
  bool head = true;
  while (true) {
    Uw at = sym->size - cursor.size;
    // ASCII, the common case, needs no decoding.
    if (cursor.size && static_cast<U8>(cursor.ptr[0]) < 0x80) {
      c = static_cast<U8>(cursor.ptr[0]);
      cursor.ptr++;
      cursor.size--;
    }
    else if (str_read_character_utf8(&cursor, &c) <= 0)
      return false;
    if (head) {
      if (! character_is_uppercase(c))
        return false;
      head = false;
    }
    else if (c == '.')
      head = true;
    else if (c == '[') {
      if (prefix)
        *prefix = at;
      return true;
    }
  }
}

bool is_pointer_form (const Sym *type)
{
  return type->size && type->ptr[type->size - 1] == '*';
}

bool is_array (const Sym *type)
{
  return type == &g_sym_Array || sym_is_array_type(type);
}

} // namespace

void err_write_sym (const Sym *sym)
{
  if (! sym) {
    err_write_1("NULL");
    return;
  }
  if (! sym_is_module(sym) && ! sym_is_array_type(sym))
    err_write_u8(':');
  err_write_str(sym);
}

void err_write_tag_type_name (TagType type)
{
  if (type < TAG_TYPE_COUNT && type != 7 && type != 8)
    err_write_1(tag_type_to_string(type));
}

void err_cast_refused (const char *name, TagType source,
                       const Sym * const *type, const Sym *own)
{
  err_write_1(name);
  err_write_1(": cannot cast ");
  err_write_tag_type_name(source);
  err_write_1(" to ");
  if (type && *type != own) {
    err_write_sym(*type);
    err_write_1(" aka ");
  }
  err_write_str(own);
  err_write_1("\n");
}

Uw * sym_type_size (const Sym *type, Uw *dest)
{
  if (is_array(type)) {
    *dest = sizeof(Array);
    return dest;
  }
  const Row *row = find_row(type);
  if (row && row->size != LOOKUP) {
    *dest = row->size;
    return dest;
  }
  if (! row && is_pointer_form(type)) {
    *dest = sizeof(Pointer);
    return dest;
  }
  StructTypeInfo info;
  switch (struct_type_info(type, &info)) {
  case Lookup::FOUND:  *dest = info.size; return dest;
  case Lookup::FAILED: return nullptr;
  case Lookup::NONE:   break;
  }
  report_unknown("sym_type_size: unknown type: ", type);
  return nullptr;
}

U8 * sym_type_alignment (const Sym *type, U8 *dest)
{
  const Row *row = find_row(type);
  if (row && row->align != NO_ALIGN) {
    *dest = row->align;
    return dest;
  }
  if (! row && is_pointer_form(type)) {
    *dest = 8;
    return dest;
  }
  StructTypeInfo info;
  switch (struct_type_info(type, &info)) {
  case Lookup::FOUND:  *dest = info.align; return dest;
  case Lookup::FAILED: return nullptr;
  case Lookup::NONE:   break;
  }
  report_unknown("sym_type_alignment: not implemented: ", type);
  // Callables and tag pointers are held through one pointer.
  if (type == &g_sym_Cfn || type == &g_sym_Fn || type == &g_sym_Ptag) {
    *dest = 8;
    return dest;
  }
  return nullptr;
}

Bool * sym_must_clean (const Sym *type, Bool *dest)
{
  if (sym_is_array_type(type)) {
    type = sym_array_type(type);
    if (! type)
      return nullptr;
  }
  const Row *row = find_row(type);
  if (row && row->clean != CLEAN_ASK) {
    *dest = row->clean == CLEAN_YES;
    return dest;
  }
  if (! row && is_pointer_form(type)) {
    *dest = false;
    return dest;
  }
  StructTypeInfo info;
  switch (struct_type_info(type, &info)) {
  case Lookup::FOUND:  *dest = info.must_clean; return dest;
  case Lookup::FAILED: return nullptr;
  case Lookup::NONE:   break;
  }
  report_unknown("sym_must_clean: unknown type: ", type);
  return nullptr;
}

bool sym_row_tag_type (const Sym *type, TagType *dest)
{
  const Row *row = find_row(type);
  if (! row || row->code == NO_CODE)
    return false;
  *dest = static_cast<TagType>(row->code);
  return true;
}

// A predefined type is never an array type name: its row is looked up
// first, sparing the name scan for the common types.
bool sym_to_tag_type (const Sym *type, TagType *dest)
{
  const Row *row = find_row(type);
  if (row && row->code != NO_CODE) {
    *dest = static_cast<TagType>(row->code);
    return true;
  }
  if (is_array(type)) {
    *dest = TAG_ARRAY;
    return true;
  }
  if (! row && is_pointer_form(type)) {
    *dest = TAG_POINTER;
    return true;
  }
  bool exists;
  if (! struct_type_exists(type, &exists))
    return false;
  if (exists) {
    *dest = TAG_PSTRUCT;
    return true;
  }
  report_unknown("sym_to_tag_type: unknown type: ", type);
  return false;
}

bool sym_to_ffi_type (const Sym *type, ffi_type *result_type,
                      ffi_type **dest)
{
  if (type == &g_sym_Result) {
    if (! result_type) {
      err_puts("sym_to_ffi_type: invalid result type: Result");
      return false;
    }
    *dest = result_type;
    return true;
  }
  // An array is passed by address. No row names an array type, and
  // any type no row names is passed by address too: the name need not
  // be scanned for brackets.
  if (type == &g_sym_Array) {
    *dest = &ffi_type_pointer;
    return true;
  }
  if (const Row *row = find_row(type)) {
    *dest = row->ffi;
    return true;
  }
  // Every other type, an array type, a struct type, a pointer type or
  // a type not defined yet, is passed by address: the answer needs no
  // look-up of the struct types, which a native function read from a
  // dump would otherwise make while the restored facts are not indexed
  // yet.
  *dest = &ffi_type_pointer;
  return true;
}

bool sym_type_is_integer (const Sym *type)
{
  return type == &g_sym_U8 || type == &g_sym_Uw || type == &g_sym_Sw ||
    type == &g_sym_S64 || type == &g_sym_U64 || type == &g_sym_S32 ||
    type == &g_sym_U32 || type == &g_sym_S16 || type == &g_sym_U16 ||
    type == &g_sym_S8 || type == &g_sym_Integer;
}

bool sym_is_array_type (const Sym *sym)
{
  return sym && scan_array_type(sym, nullptr);
}

const Sym * sym_array_type (const Sym *sym)
{
  Uw prefix = 0;
  if (! sym || ! scan_array_type(sym, &prefix))
    return nullptr;
  Str head;
  str_init(&head, nullptr, prefix, sym->ptr);
  return str_to_sym(&head);
}

bool sym_is_pointer_type (const Sym *sym, const Sym *target)
{
  if (! target)
    return is_pointer_form(sym);
  if (! target->size || sym->size <= target->size)
    return false;
  return ! memcmp(sym->ptr, target->ptr, target->size) &&
    sym->ptr[target->size] == '*';
}

const Sym * sym_pointer_to_target_type (const Sym *pointer_type)
{
  if (! pointer_type->size)
    return nullptr;
  Str target;
  str_init(&target, nullptr, pointer_type->size - 1, pointer_type->ptr);
  return str_to_sym(&target);
}

const Sym * sym_target_to_pointer_type (const Sym *target)
{
  // Only the first byte is looked at: "A" to "Z".
  if (! target || ! target->size ||
      target->ptr[0] < 'A' || target->ptr[0] > 'Z') {
    err_puts("sym_target_to_pointer_type: invalid target type");
    return nullptr;
  }
  Str text;
  if (! str_init_alloc(&text, Uw(target->size) + 1))
    return nullptr;
  char *bytes = static_cast<char *>(text.free);
  memcpy(bytes, target->ptr, target->size);
  bytes[target->size] = '*';
  const Sym *sym = str_to_sym(&text);
  str_clean(&text);
  return sym;
}
