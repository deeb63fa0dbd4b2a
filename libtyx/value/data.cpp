// Raw typed data: values stored outside a cell, handled through their
// type symbol.
#include <cstring>
#include "libtyx/compound/array.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/value/bool.h"
#include "libtyx/text/character.h"
#include "libtyx/value/character_cast.h"
#include "libtyx/arith/compare.h"
#include "libtyx/value/data.h"
#include "libtyx/env/env.h"
#include "libtyx/number/complex.h"
#include "libtyx/number/f32.h"
#include "libtyx/number/f64.h"
#include "libtyx/facts/fact.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/arith/hash.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/plist.h"
#include "libtyx/compound/map.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/cell/ptr.h"
#include "libtyx/cell/ptr_free.h"
#include "libtyx/cell/ptag.h"
#include "libtyx/value/psym.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/cell/pcow.h"
#include "libtyx/value/ident.h"
#include "libtyx/cell/quote.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/print/str_cast.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_internal.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/value/value_internal.h"

namespace {

// Cleans, compares, hashes, casts and copies values that lie in raw memory without a tag, choosing
// the routine by the type symbol passed beside the pointer. Built-in types are told by the
// symbol's address, array and pointer forms by its name, and what remains is looked up through
// find() as a struct type whose members lie inline. The data pointer addresses the storage itself,
// so for a type held by pointer, such as List, it points to a pointer. The operations share this
// layout, so a change to how one type is stored must reach each of them.
void report_unknown (const char *op, const Sym *type)
{
  err_write_1(op);
  err_write_1(": unknown type: ");
  err_write_sym(type);
  err_write_u8('\n');
  err_flush();
}

// A lookup that failed is kept apart from one that found no struct type, since only the second is
// reported as an unknown type.
enum class Found { YES, NO, FAILED };

// The call reports failure through its result and an unknown name through a null *st, so both are
// checked here. Callers may use *st only after YES.
Found find (const Sym *type, StructType **st)
{
  if (! pstruct_type_find(type, st))
    return Found::FAILED;
  return *st ? Found::YES : Found::NO;
}

// Reads the stored value in place. T must be the exact stored type, pointer level included: a list
// is at<List *>, and at<List> would read the pointer's own bytes as a list.
template <typename T>
const T & at (const void *p)
{
  return *static_cast<const T *>(p);
}

// The writable counterpart of at(): T is what lies in the storage, so as<List *>(data) yields a
// List **.
template <typename T>
T * as (void *p)
{
  return static_cast<T *>(p);
}

} // namespace

// Each operation tests the named types first and the derived names
// after them: no named type's name is an array form ("T[...]") or a
// pointer form ("T*"), and telling those takes a scan of the name.
// An array form is tested before a pointer form.

// Fixed-width rows: print, compare, hash, cast and copy by name.
#define TYX_DATA_WIDTHS(X)                                      \
  X(S8, s8) X(S16, s16) X(S32, s32) X(S64, s64) X(Sw, sw)       \
  X(U8, u8) X(U16, u16) X(U32, u32) X(U64, u64) X(Uw, uw)       \
  X(F32, f32) X(F64, f64)

// Releases what the value at data holds. The result is false only when the struct lookup fails or
// finds nothing; null data counts as already clean.
bool data_clean (const Sym *type, void *data)
{
  if (! data)
    return true;
  if (type == &g_sym_Array) {
    array_clean(as<Array>(data));
    return true;
  }
  if (type == &g_sym_Complex) { pcomplex_clean(as<Complex *>(data)); return true; }
  if (type == &g_sym_Callable) {
    pcallable_clean(as<Callable *>(data));
    return true;
  }
  if (type == &g_sym_Integer) { integer_clean(as<Integer>(data)); return true; }
  if (type == &g_sym_List)    { list_f_clean(as<List *>(data));   return true; }
  if (type == &g_sym_Map)     { map_clean(as<Map>(data));         return true; }
  // A PtrFree has a clean routine of its own, whereas a plain Ptr is in the list further down for
  // which nothing is done.
  if (type == &g_sym_PtrFree) { ptr_free_clean(as<void *>(data)); return true; }
  if (type == &g_sym_Quote)   { quote_clean(as<Quote>(data));     return true; }
  if (type == &g_sym_Ratio)   { ratio_clean(as<Ratio>(data));     return true; }
  if (type == &g_sym_Str)     { str_clean(as<Str>(data));         return true; }
  if (type == &g_sym_Struct)  { pstruct_clean(as<Struct *>(data)); return true; }
  if (type == &g_sym_StructType) {
    pstruct_type_clean(as<StructType *>(data));
    return true;
  }
  if (type == &g_sym_Tag)     { tag_clean(as<Tag>(data));         return true; }
  if (type == &g_sym_Time)    { time_clean(as<Time>(data));       return true; }
  if (type == &g_sym_Tuple)   { tuple_clean(as<Tuple>(data));     return true; }
  if (type == &g_sym_Var)     { pvar_clean(as<Var *>(data));      return true; }
// Expands to one test for each fixed-width row. T forms the symbol's name, so the S8 row compares
// with g_sym_S8; t is unused here, as plain numbers own nothing.
#define X(T, t) if (type == &g_sym_ ## T) return true;
  TYX_DATA_WIDTHS(X)
#undef X
  if (type == &g_sym_Bool || type == &g_sym_Character ||
      type == &g_sym_Fact || type == &g_sym_Ident || type == &g_sym_Ptag ||
      type == &g_sym_Ptr || type == &g_sym_Sym || type == &g_sym_Void ||
      type == &g_sym_Pointer)
    return true;
  // A named form such as "U8[4]" is stored as the same Array record as the plain Array type, so
  // the same routine serves both.
  if (sym_is_array_type(type)) {
    array_clean(as<Array>(data));
    return true;
  }
  // A typed pointer does not own its target, which is left alone.
  if (sym_is_pointer_type(type, nullptr))
    return true;
  StructType *st;
  switch (find(type, &st)) {
  case Found::FAILED: return false;
  case Found::NO:     report_unknown("data_clean", type); return false;
  case Found::YES:    break;
  }
  // The storage holds the bare members and no Struct record, so the struct type has to be passed
  // along to tell what lies where.
  struct_type_clean_data(st, data);
  return true;
}

// Compares two values of the same type, both stored as type says. A result of -2 from this
// function means that there is no order to give, because the lookup failed or the type is unknown;
// callers must not take it for "less".
S8 data_compare (const Sym *type, const void *a, const void *b)
{
// Here t picks the routine: the U16 row calls compare_u16 with both numbers passed by value.
#define X(T, t) if (type == &g_sym_ ## T) return compare_ ## t(at<T>(a), at<T>(b));
  TYX_DATA_WIDTHS(X)
#undef X
  if (type == &g_sym_Bool)      return compare_bool(at<Bool>(a), at<Bool>(b));
  if (type == &g_sym_Character)
    return compare_character(at<Character>(a), at<Character>(b));
  // as() takes a pointer to non-const, hence the const_cast; T being const Fact puts the const
  // back at once.
  if (type == &g_sym_Fact)      return compare_fact(as<const Fact>(const_cast<void *>(a)), &at<Fact>(b));
  if (type == &g_sym_Ident)     return compare_ident(&at<Ident>(a), &at<Ident>(b));
  if (type == &g_sym_Integer)   return compare_integer(&at<Integer>(a), &at<Integer>(b));
  if (type == &g_sym_List)
    return compare_plist(&at<List *>(a), &at<List *>(b));
  if (type == &g_sym_Map)       return compare_map(&at<Map>(a), &at<Map>(b));
  // Pointer forms are settled here, ahead of the struct lookup, while array forms wait until after
  // it.
  if (type == &g_sym_Pointer || sym_is_pointer_type(type, nullptr))
    return compare_pointer(&at<Pointer>(a), &at<Pointer>(b));
  if (type == &g_sym_Ptr || type == &g_sym_PtrFree)
    return compare_ptr(at<void *>(a), at<void *>(b));
  if (type == &g_sym_Ratio)     return compare_ratio(&at<Ratio>(a), &at<Ratio>(b));
  if (type == &g_sym_Str)       return compare_str(&at<Str>(a), &at<Str>(b));
  if (type == &g_sym_Sym)
    return compare_psym(&at<const Sym *>(a), &at<const Sym *>(b));
  if (type == &g_sym_Tag)       return compare_tag(&at<Tag>(a), &at<Tag>(b));
  if (type == &g_sym_Tuple)     return compare_tuple(&at<Tuple>(a), &at<Tuple>(b));
  // Void has no value to read, so two of them are equal and neither pointer is followed.
  if (type == &g_sym_Void)      return 0;
  if (type == &g_sym_Complex)
    return compare_pcomplex(&at<Complex *>(a), &at<Complex *>(b));
  if (type == &g_sym_Ptag)      return compare_ptag(at<Tag *>(a), at<Tag *>(b));
  if (type == &g_sym_Quote)     return compare_quote(&at<Quote>(a), &at<Quote>(b));
  if (type == &g_sym_Time)      return compare_time(&at<Time>(a), &at<Time>(b));
  if (type == &g_sym_Var)       return compare_var(at<Var *>(a), at<Var *>(b));
  if (type == &g_sym_Struct) {
    Struct *x = at<Struct *>(a), *y = at<Struct *>(b);
    // With a null on either side the pointers themselves are compared, so compare_struct is given
    // two real structs.
    if (! x || ! y)
      return compare_ptr(x, y);
    return compare_struct(x, y);
  }
  if (type == &g_sym_StructType)
    return compare_struct_type(at<StructType *>(a), at<StructType *>(b));
  // Struct types are looked up only once the global environment is loaded. Before that, a type not
  // matched above goes straight on to the array test.
  if (env_global()->loaded) {
    StructType *st;
    switch (find(type, &st)) {
    case Found::FAILED: return -2;
    case Found::YES:    return struct_type_compare_data(st, a, b);
    // Not yet an error, since the name may still be an array form; the report comes after that
    // test.
    case Found::NO:     break;
    }
  }
  if (type == &g_sym_Array || sym_is_array_type(type))
    return compare_array(&at<Array>(a), &at<Array>(b));
  report_unknown("data_compare", type);
  return -2;
}

// Feeds the value into hash. False means that nothing could be hashed because the type is unknown
// or its lookup failed, or it is passed on from the type's own routine.
bool data_hash_update (const Sym *type, Hash *hash, const void *data)
{
  if (type == &g_sym_Array)
    return hash_update_array(hash, &at<Array>(data));
#define X(T, t) if (type == &g_sym_ ## T) return hash_update_ ## t(hash, at<T>(data));
  TYX_DATA_WIDTHS(X)
#undef X
  if (type == &g_sym_Bool)      return hash_update_bool(hash, at<Bool>(data));
  if (type == &g_sym_Character)
    return hash_update_character(hash, at<Character>(data));
  if (type == &g_sym_Fact)      return hash_update_fact(hash, &at<Fact>(data));
  if (type == &g_sym_Ident)     return hash_update_ident(hash, &at<Ident>(data));
  if (type == &g_sym_Integer)
    return hash_update_integer(hash, &at<Integer>(data));
  if (type == &g_sym_List)      return hash_update_plist(hash, &at<List *>(data));
  if (type == &g_sym_Map)       return hash_update_map(hash, &at<Map>(data));
  if (type == &g_sym_Pointer)
    return hash_update_pointer(hash, &at<Pointer>(data));
  if (type == &g_sym_Ptr)       return hash_update_ptr(hash, at<void *>(data));
  if (type == &g_sym_PtrFree)
    return hash_update_ptr_free(hash, at<void *>(data));
  if (type == &g_sym_Ratio)     return hash_update_ratio(hash, &at<Ratio>(data));
  if (type == &g_sym_Str)       return hash_update_str(hash, &at<Str>(data));
  if (type == &g_sym_Sym)
    return hash_update_psym(hash, &at<const Sym *>(data));
  if (type == &g_sym_Tag)       return hash_update_tag(hash, &at<Tag>(data));
  if (type == &g_sym_Tuple)     return hash_update_tuple(hash, &at<Tuple>(data));
  // Void has no bytes, so data is not passed on and may point at nothing.
  if (type == &g_sym_Void)      return hash_update_void(hash);
  if (type == &g_sym_Complex)
    return hash_update_pcomplex(hash, &at<Complex *>(data));
  if (type == &g_sym_Ptag)      return hash_update_ptag(hash, at<Tag *>(data));
  if (type == &g_sym_Quote)     return hash_update_quote(hash, &at<Quote>(data));
  if (type == &g_sym_Time)      return hash_update_time(hash, &at<Time>(data));
  if (type == &g_sym_Var)       return hash_update_var(hash, at<Var *>(data));
  if (type == &g_sym_Struct) {
    Struct *s = at<Struct *>(data);
    // A null struct is hashed as a null pointer, much as data_compare falls back to comparing
    // pointers; StructType below does the same.
    return s ? hash_update_struct(hash, s) : hash_update_ptr(hash, nullptr);
  }
  if (type == &g_sym_StructType) {
    StructType *st = at<StructType *>(data);
    return st ? hash_update_struct_type(hash, st)
      : hash_update_ptr(hash, nullptr);
  }
  if (sym_is_array_type(type))
    return hash_update_array(hash, &at<Array>(data));
  if (sym_is_pointer_type(type, nullptr))
    return hash_update_pointer(hash, &at<Pointer>(data));
  StructType *st;
  switch (find(type, &st)) {
  case Found::FAILED: return false;
  case Found::NO:     report_unknown("data_hash_update", type); return false;
  case Found::YES:    break;
  }
  return struct_type_hash_data(st, hash, data);
}

// Converts src to the type and writes it to data, giving null on failure. Nothing already in the
// storage is cleaned first, so a caller that reuses it must call data_clean before. The symbol
// comes by address because the cast routines take it that way.
void * data_init_cast (void *data, const Sym * const *ptype,
                       const Tag *src)
{
  const Sym *type = *ptype;
  if (type == &g_sym_Array)
    return array_init_cast(as<Array>(data), ptype, src);
#define X(T, t) if (type == &g_sym_ ## T) return t ## _init_cast(as<T>(data), ptype, src);
  TYX_DATA_WIDTHS(X)
#undef X
  if (type == &g_sym_Bool) {
    // bool_init_cast wants a pointer to a symbol pointer that may be changed, which ptype does not
    // allow, so it gets the address of a local copy.
    const Sym *t = type;
    return bool_init_cast(as<Bool>(data), &t, src);
  }
  if (type == &g_sym_Character)
    return character_init_cast(as<Character>(data), ptype, src);
  if (type == &g_sym_Fact)    return fact_init_cast(as<Fact>(data), ptype, src);
  if (type == &g_sym_Integer)
    return integer_init_cast(as<Integer>(data), ptype, src);
  if (type == &g_sym_Map)     return map_init_cast(as<Map>(data), ptype, src);
  if (type == &g_sym_Pointer)
    return pointer_init_cast(as<Pointer>(data), ptype, src);
  if (type == &g_sym_Ptr)     return ptr_init_cast(as<void *>(data), ptype, src);
  if (type == &g_sym_PtrFree)
    return ptr_free_init_cast(as<void *>(data), ptype, src);
  if (type == &g_sym_Ratio)   return ratio_init_cast(as<Ratio>(data), ptype, src);
  if (type == &g_sym_Str)   return str_init_cast(as<Str>(data), ptype, src);
  if (type == &g_sym_Struct)
    return pstruct_init_cast(as<Struct *>(data), ptype, src);
  if (type == &g_sym_StructType)
    return pstruct_type_init_cast(as<StructType *>(data), ptype, src);
  // A Tag can hold a value of any type, so there is nothing to convert and src is copied as it is.
  if (type == &g_sym_Tag)     return tag_init_copy(as<Tag>(data), src);
  if (type == &g_sym_Time)    return time_init_cast(as<Time>(data), ptype, src);
  if (type == &g_sym_Tuple)   return tuple_init_cast(as<Tuple>(data), ptype, src);
  // Nothing is written; data is returned only as the sign of success.
  if (type == &g_sym_Void)    return data;
  if (type == &g_sym_Complex)
    return pcomplex_init_cast(as<Complex *>(data), ptype, src);
  if (type == &g_sym_Ident)   return ident_init_cast(as<Ident>(data), ptype, src);
  if (type == &g_sym_Call)    return pcall_init_cast(as<Call *>(data), ptype, src);
  if (type == &g_sym_List)    return plist_init_cast(as<List *>(data), ptype, src);
  if (type == &g_sym_Ptag)    return ptag_init_cast(as<Tag *>(data), ptype, src);
  if (type == &g_sym_Sym)     return psym_init_cast(as<const Sym *>(data), ptype, src);
  if (type == &g_sym_Var)     return pvar_init_cast(as<Var *>(data), ptype, src);
  if (sym_is_array_type(type))
    return array_init_cast(as<Array>(data), ptype, src);
  if (sym_is_pointer_type(type, nullptr))
    return pointer_init_cast(as<Pointer>(data), ptype, src);
  StructType *st;
  switch (find(type, &st)) {
  case Found::FAILED: return nullptr;
  case Found::NO:     report_unknown("data_init_cast", type); return nullptr;
  case Found::YES:    break;
  }
  // The struct's members are copied inline into the destination.
  Struct *s = nullptr;
  // The cast yields a separate Struct, not bare members, so it goes into a temporary first and its
  // members are copied from there.
  if (! pstruct_init_cast(&s, ptype, src))
    return nullptr;
  void *r = nullptr;
  // Only a struct with data set and tag null has members to copy in the raw layout. For the rest r
  // stays null, so the cast fails after the message.
  if (s->data && ! s->tag)
    r = struct_type_copy_data(st, data, s->data);
  else
    err_puts("data_init_cast: struct is not allocated");
  // Reached on both paths, so the temporary is released whether or not the copy worked.
  pstruct_clean(&s);
  return r;
}

// Copies the value at src into data, both stored as type says. As in data_init_cast, the old
// content of data is not cleaned. Null means failure.
void * data_init_copy (const Sym *type, void *data, const void *src)
{
  if (type == &g_sym_Array)
    return array_init_copy(as<Array>(data), &at<Array>(src));
// The numbers are passed by value, unlike the types below, whose copy routines take the address of
// the source.
#define X(T, t) if (type == &g_sym_ ## T) return t ## _init_copy(as<T>(data), at<T>(src));
  TYX_DATA_WIDTHS(X)
#undef X
  if (type == &g_sym_Bool)    return bool_init_copy(as<Bool>(data), &at<Bool>(src));
  if (type == &g_sym_Character)
    return character_init_copy(as<Character>(data), &at<Character>(src));
  if (type == &g_sym_Fact)    return fact_init_copy(as<Fact>(data), &at<Fact>(src));
  // Plain assignment is enough, in step with data_clean, which has nothing to release for an
  // Ident.
  if (type == &g_sym_Ident) {
    *as<Ident>(data) = at<Ident>(src);
    return data;
  }
  if (type == &g_sym_Callable)
    return pcallable_init_copy(as<Callable *>(data),
                               &at<Callable *>(src));
  if (type == &g_sym_Integer)
    return integer_init_copy(as<Integer>(data), &at<Integer>(src));
  if (type == &g_sym_List) {
    // A null list is copied as null without a call, so a null from list_new_copy_all can only mean
    // failure. The storage is written after that check and stays as it was if the copy fails.
    List *copy = nullptr;
    if (at<List *>(src) && ! (copy = list_new_copy_all(at<List *>(src))))
      return nullptr;
    *as<List *>(data) = copy;
    return data;
  }
  if (type == &g_sym_Map)     return map_init_copy(as<Map>(data), &at<Map>(src));
  if (type == &g_sym_Pointer)
    return pointer_init_copy(as<Pointer>(data), &at<Pointer>(src));
  if (type == &g_sym_Ptr)     return ptr_init_copy(as<void *>(data), &at<void *>(src));
  if (type == &g_sym_PtrFree)
    return ptr_free_init_copy(as<void *>(data), &at<void *>(src));
  if (type == &g_sym_Quote)
    return quote_init_copy(as<Quote>(data), &at<Quote>(src));
  if (type == &g_sym_Ratio)   return ratio_init_copy(as<Ratio>(data), &at<Ratio>(src));
  if (type == &g_sym_Str)     return str_init_copy(as<Str>(data), &at<Str>(src));
  if (type == &g_sym_Struct)
    return pstruct_init_copy(as<Struct *>(data), &at<Struct *>(src));
  if (type == &g_sym_StructType)
    return pstruct_type_init_copy(as<StructType *>(data),
                                  &at<StructType *>(src));
  // Only the pointer is copied, so both places refer to the same symbol; data_clean accordingly
  // leaves symbols alone.
  if (type == &g_sym_Sym) {
    *as<const Sym *>(data) = at<const Sym *>(src);
    return data;
  }
  if (type == &g_sym_Tag)     return tag_init_copy(as<Tag>(data), &at<Tag>(src));
  if (type == &g_sym_Time)    return time_init_copy(as<Time>(data), &at<Time>(src));
  if (type == &g_sym_Tuple)   return tuple_init_copy(as<Tuple>(data), &at<Tuple>(src));
  if (type == &g_sym_Void)    return data;
  if (type == &g_sym_Complex)
    return pcomplex_init_copy(as<Complex *>(data), &at<Complex *>(src));
  if (type == &g_sym_Cow)     return pcow_init_copy(as<Cow *>(data), &at<Cow *>(src));
  if (type == &g_sym_Ptag)    return ptag_init_copy(as<Tag *>(data), &at<Tag *>(src));
  if (type == &g_sym_Var)     return pvar_init_copy(as<Var *>(data), &at<Var *>(src));
  // No built-in symbol matched, so from here on the name decides: an array form, then a pointer
  // form, then a struct type.
  if (sym_is_array_type(type))
    return array_init_copy(as<Array>(data), &at<Array>(src));
  if (sym_is_pointer_type(type, nullptr))
    return pointer_init_copy(as<Pointer>(data), &at<Pointer>(src));
  StructType *st;
  switch (find(type, &st)) {
  case Found::FAILED: return nullptr;
  case Found::NO:     report_unknown("data_init_copy", type); return nullptr;
  case Found::YES:    break;
  }
  // Source and destination both hold bare members, so no temporary Struct is needed as it is in
  // data_init_cast.
  return struct_type_copy_data(st, data, src);
}
