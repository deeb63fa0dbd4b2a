// Printing raw typed data: the data is viewed as the payload of a cell
// of its type (the layouts are the same) and printed by the printer of
// that type, so that a member or an element prints as the value would.
#include <cstring>
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/value/data.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

namespace {

struct Row {
  const Sym *sym;
  TagType code;
};

const Row g_rows[] = {
  {&g_sym_Block, TAG_DO_BLOCK}, {&g_sym_Bool, TAG_BOOL},
  {&g_sym_Call, TAG_PCALL}, {&g_sym_Callable, TAG_PCALLABLE},
  {&g_sym_Cfn, TAG_PCALLABLE}, {&g_sym_Fn, TAG_PCALLABLE},
  {&g_sym_Character, TAG_CHARACTER}, {&g_sym_Complex, TAG_PCOMPLEX},
  {&g_sym_Cow, TAG_PCOW}, {&g_sym_F32, TAG_F32}, {&g_sym_F64, TAG_F64},
  {&g_sym_Fact, TAG_FACT}, {&g_sym_Ident, TAG_IDENT},
  {&g_sym_Integer, TAG_INTEGER}, {&g_sym_List, TAG_PLIST},
  {&g_sym_Map, TAG_MAP}, {&g_sym_Ptag, TAG_PTAG}, {&g_sym_Ptr, TAG_PTR},
  {&g_sym_PtrFree, TAG_PTR_FREE}, {&g_sym_Quote, TAG_QUOTE},
  {&g_sym_Ratio, TAG_RATIO}, {&g_sym_S8, TAG_S8}, {&g_sym_S16, TAG_S16},
  {&g_sym_S32, TAG_S32}, {&g_sym_S64, TAG_S64}, {&g_sym_Sw, TAG_SW},
  {&g_sym_U8, TAG_U8}, {&g_sym_U16, TAG_U16}, {&g_sym_U32, TAG_U32},
  {&g_sym_U64, TAG_U64}, {&g_sym_Uw, TAG_UW}, {&g_sym_Str, TAG_STR},
  {&g_sym_Struct, TAG_PSTRUCT}, {&g_sym_StructType, TAG_PSTRUCT_TYPE},
  {&g_sym_Sym, TAG_PSYM}, {&g_sym_Time, TAG_TIME},
  {&g_sym_Tuple, TAG_TUPLE}, {&g_sym_Var, TAG_PVAR},
};

// The code of a type symbol that has a row; arrays and pointers by
// their form.
bool row_code (const Sym *type, TagType *code)
{
  if (type == &g_sym_Array || sym_is_array_type(type)) {
    *code = TAG_ARRAY;
    return true;
  }
  for (const Row &row : g_rows)
    if (row.sym == type) {
      *code = row.code;
      return true;
    }
  if (type == &g_sym_Pointer || sym_is_pointer_type(type, nullptr)) {
    *code = TAG_POINTER;
    return true;
  }
  return false;
}

// Prints a cell that views the data; -1 for a type that is not known.
Sw inspect (Sink &s, const Sym *type, const void *data)
{
  if (type == &g_sym_Tag)
    return inspect_tag(s, static_cast<const Tag *>(data));
  Tag view;
  memset(&view, 0, sizeof(view));
  if (type == &g_sym_Void)
    return inspect_tag(s, &view);
  if (row_code(type, &view.type)) {
    Uw size;
    if (! sym_type_size(type, &size) || size > sizeof(view.data))
      return -1;
    memcpy(&view.data, data, size);
    return inspect_tag(s, &view);
  }
  StructType *st;
  if (! pstruct_type_find(type, &st))
    return -1;
  if (! st) {
    err_write_1(s.counting() ? "data_buf_inspect_size" : "data_buf_inspect");
    err_write_1(": unknown type: ");
    err_write_sym(type);
    err_write_u8('\n');
    err_flush();
    return -1;
  }
  // A struct on the stack over the data, which it does not own.
  Struct over;
  memset(&over, 0, sizeof(over));
  over.pstruct_type = st;
  over.data = const_cast<void *>(data);
  over.ref_count = 1;
  view.type = TAG_PSTRUCT;
  view.data.pstruct = &over;
  return inspect_tag(s, &view);
}

} // namespace

TYX_TWINS(data_buf_inspect, inspect(s, type, data),
          const Sym *type, const void *data)
