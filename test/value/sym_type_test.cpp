// Type symbols: the type table, array and pointer type names.
#include "capture.h"

namespace {

class SymType : public Captured {};

TEST_F(SymType, Table)
{
  // One row holds the answers of five separate look-ups for a type, so a type added to one of them
  // but not to the others shows up here.
  struct Case {
    const Sym *sym;
    TagType code; Uw size; U8 align; int clean; ffi_type *ffi;
  };
  // Types whose slot holds a bare pointer have size 8, while Str, Map or Tuple are stored whole
  // and have the size of their struct. The 8 given for Sw, Uw and the pointers ties the table to
  // 64-bit platforms. Sym, Ident and Facts* need no cleaning although they hold pointers. Tag
  // shares the code of Void but has a size of its own.
  const Case cases[] = {
    {&g_sym_Void,       TAG_VOID,         0,               1, 0, &ffi_type_void},
    {&g_sym_Tag,        TAG_VOID,         sizeof(Tag),     8, 1, &ffi_type_pointer},
    {&g_sym_Bool,       TAG_BOOL,         1,               1, 0, &ffi_type_uint8},
    {&g_sym_Character,  TAG_CHARACTER,    4,               4, 0, &ffi_type_uint32},
    {&g_sym_F32,        TAG_F32,          4,               4, 0, &ffi_type_float},
    {&g_sym_F64,        TAG_F64,          8,               8, 0, &ffi_type_double},
    {&g_sym_S8,         TAG_S8,           1,               1, 0, &ffi_type_sint8},
    {&g_sym_S16,        TAG_S16,          2,               2, 0, &ffi_type_sint16},
    {&g_sym_S32,        TAG_S32,          4,               4, 0, &ffi_type_sint32},
    {&g_sym_S64,        TAG_S64,          8,               8, 0, &ffi_type_sint64},
    {&g_sym_Sw,         TAG_SW,           8,               8, 0, &ffi_type_sint64},
    {&g_sym_U8,         TAG_U8,           1,               1, 0, &ffi_type_uint8},
    {&g_sym_U16,        TAG_U16,          2,               2, 0, &ffi_type_uint16},
    {&g_sym_U32,        TAG_U32,          4,               4, 0, &ffi_type_uint32},
    {&g_sym_U64,        TAG_U64,          8,               8, 0, &ffi_type_uint64},
    {&g_sym_Uw,         TAG_UW,           8,               8, 0, &ffi_type_uint64},
    {&g_sym_Str,        TAG_STR,          sizeof(Str),     8, 1, &ffi_type_pointer},
    {&g_sym_Sym,        TAG_PSYM,         8,               8, 0, &ffi_type_pointer},
    {&g_sym_List,       TAG_PLIST,        8,               8, 1, &ffi_type_pointer},
    {&g_sym_Map,        TAG_MAP,          sizeof(Map),     8, 1, &ffi_type_pointer},
    {&g_sym_Block,      TAG_DO_BLOCK,     sizeof(Block),   8, 1, &ffi_type_pointer},
    {&g_sym_Call,       TAG_PCALL,        8,               8, 1, &ffi_type_pointer},
    {&g_sym_Callable,   TAG_PCALLABLE,    8,               8, 1, &ffi_type_pointer},
    {&g_sym_Complex,    TAG_PCOMPLEX,     sizeof(Complex), 8, 1, &ffi_type_pointer},
    {&g_sym_Cow,        TAG_PCOW,         sizeof(Cow),     8, 1, &ffi_type_pointer},
    {&g_sym_Facts_star, TAG_PFACTS,       8,               8, 0, &ffi_type_pointer},
    {&g_sym_Ident,      TAG_IDENT,        sizeof(Ident),   8, 0, &ffi_type_pointer},
    {&g_sym_Integer,    TAG_INTEGER,      sizeof(Integer), 8, 1, &ffi_type_pointer},
    {&g_sym_Ratio,      TAG_RATIO,        sizeof(Ratio),   8, 1, &ffi_type_pointer},
    {&g_sym_Pointer,    TAG_POINTER,      sizeof(Pointer), 8, 0, &ffi_type_pointer},
    {&g_sym_Char__star, TAG_POINTER,      sizeof(Pointer), 8, 0, &ffi_type_pointer},
    {&g_sym_Pointer__star, TAG_POINTER,   sizeof(Pointer), 8, 0, &ffi_type_pointer},
    {&g_sym_Ptr,        TAG_PTR,          8,               8, 1, &ffi_type_pointer},
    {&g_sym_PtrFree,    TAG_PTR_FREE,     8,               8, 1, &ffi_type_pointer},
    {&g_sym_Quote,      TAG_QUOTE,        8,               8, 1, &ffi_type_pointer},
    {&g_sym_Struct,     TAG_PSTRUCT,      8,               8, 1, &ffi_type_pointer},
    {&g_sym_StructType, TAG_PSTRUCT_TYPE, 8,               8, 1, &ffi_type_pointer},
    {&g_sym_Time,       TAG_TIME,         sizeof(Time),    8, 1, &ffi_type_pointer},
    {&g_sym_Tuple,      TAG_TUPLE,        sizeof(Tuple),   8, 1, &ffi_type_pointer},
    {&g_sym_Var,        TAG_PVAR,         8,               8, 1, &ffi_type_pointer},
  };
  for (const Case &c : cases) {
    std::string name(c.sym->ptr, c.sym->size);
    TagType code = 99;
    EXPECT_TRUE(sym_to_tag_type(c.sym, &code)) << name;
    EXPECT_EQ(code, c.code) << name;
    Uw size = 99;
    // These look-ups return the address they were given on success and null on failure, so
    // comparing with that address checks both the outcome and the pointer.
    EXPECT_EQ(sym_type_size(c.sym, &size), &size) << name;
    EXPECT_EQ(size, c.size) << name;
    // No row has an alignment of 99, so a call that returned without storing would be noticed.
    U8 align = 99;
    EXPECT_EQ(sym_type_alignment(c.sym, &align), &align) << name;
    EXPECT_EQ(align, c.align) << name;
    Bool clean = 7;
    EXPECT_EQ(sym_must_clean(c.sym, &clean), &clean) << name;
    EXPECT_EQ(clean, c.clean) << name;
    ffi_type *ffi = nullptr;
    // The second argument is the type to use for Result, so it may be null for the types in this
    // table.
    EXPECT_TRUE(sym_to_ffi_type(c.sym, nullptr, &ffi)) << name;
    EXPECT_EQ(ffi, c.ffi) << name;
  }
  EXPECT_EQ(err(), "");
}

TEST_F(SymType, ArrayTypes)
{
  const Sym *u8_array = sym_1("U8[]");
  EXPECT_TRUE(sym_is_array_type(&g_sym_Uw_brackets));
  EXPECT_EQ(sym_array_type(&g_sym_Uw_brackets), &g_sym_Uw);
  EXPECT_EQ(sym_array_type(sym_1("HTTP.Request[]")), sym_1("HTTP.Request"));
  // All the brackets go at once: U8[2][3] gives U8 and not U8[2].
  EXPECT_EQ(sym_array_type(sym_1("U8[2][3]")), &g_sym_U8);
  EXPECT_EQ(sym_array_type(&g_sym_Uw), nullptr);
  // Any upper-case letter opens a name part.
  EXPECT_EQ(sym_array_type(sym_1("\xc3\x89t\xc3\xa9.A[]")),
            sym_1("\xc3\x89t\xc3\xa9.A"));
  // A name part that starts in ASCII may go on in any script; one that
  // starts with a lower-case letter of another script is no type.
  EXPECT_EQ(sym_array_type(sym_1("HTTP.Caf\xc3\xa9[2]")),
            sym_1("HTTP.Caf\xc3\xa9"));
  // Each part between dots has to open with an upper-case letter, so a lower-case second part
  // spoils the whole name even after a good first one.
  EXPECT_FALSE(sym_is_array_type(sym_1("HTTP.\xc3\xa9t\xc3\xa9[]")));
  EXPECT_FALSE(sym_is_array_type(sym_1("HTTP.request[]")));
  EXPECT_FALSE(sym_is_array_type(sym_1("u8[]")));
  // Brackets need a name before them, and the next line shows that a part left empty after a dot
  // is refused too.
  EXPECT_FALSE(sym_is_array_type(sym_1("[]")));
  EXPECT_FALSE(sym_is_array_type(sym_1("A.[]")));
  EXPECT_FALSE(sym_is_array_type(sym_1("")));

  Uw size;
  // The size is that of the Array record, whatever the element type is. The result is dereferenced
  // at once, so these calls must succeed.
  EXPECT_EQ(*sym_type_size(&g_sym_Uw_brackets, &size), sizeof(Array));
  EXPECT_EQ(*sym_type_size(u8_array, &size), sizeof(Array));
  TagType code;
  EXPECT_TRUE(sym_to_tag_type(&g_sym_Uw_brackets, &code));
  EXPECT_EQ(code, TAG_ARRAY);
  ffi_type *ffi;
  EXPECT_TRUE(sym_to_ffi_type(u8_array, nullptr, &ffi));
  EXPECT_EQ(ffi, &ffi_type_pointer);
  // Whether to clean follows the element type.
  Bool clean;
  // U8 needs no cleaning and Str does, and their arrays answer the same way.
  EXPECT_EQ(*sym_must_clean(u8_array, &clean), false);
  EXPECT_EQ(*sym_must_clean(sym_1("Str[]"), &clean), true);
  EXPECT_EQ(err(), "");
  // The alignment of an array is the cell's to settle.
  U8 align = 99;
  // A null result comes with a report here, unlike the other look-ups, which do answer for array
  // types.
  EXPECT_EQ(sym_type_alignment(u8_array, &align), nullptr);
  EXPECT_EQ(err(), "sym_type_alignment: not implemented: U8[]\n");
}

TEST_F(SymType, PointerTypes)
{
  // A null target accepts a pointer to anything; the text must still be a pointer type, so the
  // empty symbol fails.
  EXPECT_TRUE(sym_is_pointer_type(&g_sym_Char__star, nullptr));
  EXPECT_FALSE(sym_is_pointer_type(sym_1(""), nullptr));
  EXPECT_FALSE(sym_is_pointer_type(&g_sym_Uw_brackets, nullptr));
  // Targets are matched by name: Char* points to Char, which is another symbol than Character.
  EXPECT_TRUE(sym_is_pointer_type(&g_sym_Char__star, &g_sym_Character) ==
              false);
  // This test looks through more than one star, so U8** counts as a pointer to U8. Stepping to the
  // target with sym_pointer_to_target_type takes off a single star and gives U8*.
  EXPECT_TRUE(sym_is_pointer_type(sym_1("U8**"), &g_sym_U8));
  EXPECT_FALSE(sym_is_pointer_type(sym_1("U8*"), sym_1("")));
  EXPECT_FALSE(sym_is_pointer_type(sym_1("U8*"), &g_sym_U16));
  EXPECT_EQ(sym_pointer_to_target_type(&g_sym_Pointer__star),
            &g_sym_Pointer);
  EXPECT_EQ(sym_pointer_to_target_type(sym_1("U8**")), sym_1("U8*"));
  EXPECT_EQ(sym_target_to_pointer_type(sym_1("Char")), &g_sym_Char__star);
  // The pointer name is the target name with a star added, interned like any other text, so the
  // same symbol comes back as from sym_1.
  EXPECT_EQ(sym_target_to_pointer_type(&g_sym_U8), sym_1("U8*"));
  EXPECT_EQ(err(), "");

  // The target must open with an ASCII capital. An accented capital is refused here, although
  // array type names accept it.
  for (const char *bad : {"char", "\xc3\x89t", ""}) {
    EXPECT_EQ(sym_target_to_pointer_type(sym_1(bad)), nullptr) << bad;
    EXPECT_EQ(err(), "sym_target_to_pointer_type: invalid target type\n");
  }
  // Null is reported in the same way as a bad name, so callers may pass on the null of an earlier
  // failed look-up.
  EXPECT_EQ(sym_target_to_pointer_type(nullptr), nullptr);
  EXPECT_EQ(err(), "sym_target_to_pointer_type: invalid target type\n");

  // Facts* has rows of its own; other pointer types are Pointers.
  Uw size;
  EXPECT_EQ(*sym_type_size(&g_sym_Facts_star, &size), 8u);
  EXPECT_EQ(*sym_type_size(sym_1("Foo.Bar*"), &size), sizeof(Pointer));
}

TEST_F(SymType, UnknownTypesAndResult)
{
  // The name has the form of a module but stands for no known type, so the look-ups must fail by
  // the table and not by the spelling.
  const Sym *unknown = sym_1("Nothing.Here");
  Uw size = 5;
  EXPECT_EQ(sym_type_size(unknown, &size), nullptr);
  // A failed look-up leaves the caller's value as it was.
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(err(), "sym_type_size: unknown type: Nothing.Here\n");
  TagType code;
  EXPECT_FALSE(sym_to_tag_type(sym_1("lower"), &code));
  // The report writes the symbol as source text would: lower gets a colon in front, while
  // Nothing.Here above stands bare.
  EXPECT_EQ(err(), "sym_to_tag_type: unknown type: :lower\n");
  Bool clean;
  // Being a predefined symbol is not enough: Fact has no answer in this look-up.
  EXPECT_EQ(sym_must_clean(&g_sym_Fact, &clean), nullptr);
  EXPECT_EQ(err(), "sym_must_clean: unknown type: Fact\n");
  U8 align;
  EXPECT_EQ(sym_type_alignment(&g_sym_F128, &align), nullptr);
  EXPECT_EQ(err(), "sym_type_alignment: not implemented: F128\n");
  // Fn gets a report and a result together: the call succeeds with 8. Text on err does not by
  // itself mean that the call failed, so the returned pointer has to be checked.
  EXPECT_EQ(sym_type_alignment(&g_sym_Fn, &align), &align);
  EXPECT_EQ(align, 8);
  EXPECT_EQ(err(), "sym_type_alignment: not implemented: Fn\n");
  EXPECT_FALSE(sym_to_tag_type(&g_sym_F128, &code));
  EXPECT_EQ(err(), "sym_to_tag_type: unknown type: F128\n");

  // Everything the table gives no other libffi type goes by address.
  ffi_type *ffi = nullptr;
  EXPECT_TRUE(sym_to_ffi_type(unknown, nullptr, &ffi));
  EXPECT_EQ(ffi, &ffi_type_pointer);
  // Result has no libffi type of its own. It stands for the type handed in, here a 32-bit integer,
  // and without one the call fails.
  EXPECT_TRUE(sym_to_ffi_type(&g_sym_Result, &ffi_type_sint32, &ffi));
  EXPECT_EQ(ffi, &ffi_type_sint32);
  EXPECT_FALSE(sym_to_ffi_type(&g_sym_Result, nullptr, &ffi));
  EXPECT_EQ(err(), "sym_to_ffi_type: invalid result type: Result\n");
}

TEST_F(SymType, IntegerTypes)
{
  for (const Sym *s : {&g_sym_Integer, &g_sym_S8, &g_sym_S16, &g_sym_S32,
                       &g_sym_S64, &g_sym_Sw, &g_sym_U8, &g_sym_U16,
                       &g_sym_U32, &g_sym_U64, &g_sym_Uw})
    EXPECT_TRUE(sym_type_is_integer(s));
  // Bool and Character travel through libffi as unsigned integers but do not count as integer
  // types, and neither does an array of integers.
  for (const Sym *s : {&g_sym_Ratio, &g_sym_F64, &g_sym_Bool,
                       &g_sym_Character, &g_sym_Uw_brackets})
    EXPECT_FALSE(sym_type_is_integer(s));
}

} // namespace
