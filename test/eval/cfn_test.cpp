// Native functions bound by name: C library functions and functions of
// this test program (exported: the test links with its symbols
// dynamic), called through libffi with the argument and result
// conversions.
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>
#include "capture.h"
#include "values.h"

namespace {

NamedBlock *g_block;
List *g_seen_trace;

} // namespace

extern "C" {

// The Result convention: fills dest and returns it.
__attribute__((visibility("default")))
Tag * cfn_test_add (Tag *a, Tag *b, Tag *dest)
{
  return tag_add(a, b, dest);
}

// A Result function with the result first, filling a Str.
__attribute__((visibility("default")))
Str * cfn_test_greet (Str *dest, Str *name)
{
  std::string text = "hi " + std::string(name->ptr, name->size);
  return str_init_1_alloc(dest, text.c_str());
}

// A Result function that fails.
__attribute__((visibility("default")))
Tag * cfn_test_fail (Tag *a, Tag *dest)
{
  (void) a;
  (void) dest;
  return nullptr;
}

// Returns a pointer that a declared Str result without Result ignores.
__attribute__((visibility("default")))
void * cfn_test_pointer (void)
{
  return reinterpret_cast<void *>(&g_block);
}

__attribute__((visibility("default")))
U8 cfn_test_u8 (U8 x, Bool b, Character c, F32 f)
{
  return static_cast<U8>(x + (b ? 1 : 0) + c + static_cast<U8>(f));
}

// Six arguments of every integer width and sign, none a pointer.
__attribute__((visibility("default")))
S64 cfn_test_words (S8 a, U16 b, S32 c, Bool d, Sw e, U32 f)
{
  return a * 100000 + b * 1000 + c * 10 + (d ? 1 : 0) + e + f;
}

// A small signed result.
__attribute__((visibility("default")))
S8 cfn_test_negate (S8 a)
{
  return static_cast<S8>(-a);
}

// Reads the stack trace while the call runs.
__attribute__((visibility("default")))
Sw cfn_test_trace (Sw x)
{
  g_seen_trace = list_new_copy_all(env_global()->stacktrace);
  return x;
}

// Leaves the call by a return to a block outside it.
__attribute__((visibility("default")))
void cfn_test_escape (Tag *value)
{
  Tag copy;
  tag_init_copy(&copy, value);
  block_return(g_block, &copy);
}

} // extern "C"

namespace {

class CfnTest : public Captured {
protected:
  void TearDown () override
  {
    for (Cfn *c : cfns_)
      cfn_clean(c), delete c;
    Captured::TearDown();
  }

  // A declaration: the C name, the result type and the argument types.
  Cfn * make (const char *c_name, const char *result,
              std::vector<const char *> types)
  {
    List *list = nullptr;
    for (auto i = types.rbegin(); i != types.rend(); ++i)
      list = list_new_psym(sym_1(*i), list);
    Cfn *c = new Cfn();
    EXPECT_TRUE(cfn_init(c, sym_1(c_name), list, sym_1(result)));
    cfns_.push_back(c);
    return c;
  }

  Cfn * ready (const char *c_name, const char *result,
               std::vector<const char *> types)
  {
    Cfn *c = make(c_name, result, types);
    EXPECT_TRUE(cfn_eval(c)) << err();
    return c;
  }

  // Calls with the given argument cells (taken over and released).
  Tag * call (Cfn *c, std::initializer_list<Tag> args, Tag *dest)
  {
    Tag l = list(args);
    Tag *r = cfn_apply(c, l.data.plist, dest);
    tag_clean(&l);
    return r;
  }

  std::vector<Cfn *> cfns_;
};

Tag s32 (S32 v) { Tag t{}; t.type = TAG_S32; t.data.s32 = v; return t; }

TEST_F(CfnTest, CLibraryFunctions)
{
  Tag r;
  ASSERT_TRUE(call(ready("strlen", "Uw", {"Char*"}), {str("hello")}, &r));
  EXPECT_EQ(r.type, TAG_UW);
  EXPECT_EQ(r.data.uw, 5u);
  // A symbol passes its name bytes.
  ASSERT_TRUE(call(ready("strlen", "Uw", {"Char*"}), {sym("abc")}, &r));
  EXPECT_EQ(r.data.uw, 3u);
  ASSERT_TRUE(call(ready("abs", "S32", {"S32"}), {s32(-7)}, &r));
  EXPECT_EQ(r.type, TAG_S32);
  EXPECT_EQ(r.data.s32, 7);
  ASSERT_TRUE(call(ready("ldexp", "F64", {"F64", "S32"}),
                   {f64(1.5), s32(3)}, &r));
  EXPECT_EQ(r.type, TAG_F64);
  EXPECT_EQ(r.data.f64, 12.0);
  ASSERT_TRUE(call(ready("sqrt", "F64", {"F64"}), {f64(2.25)}, &r));
  EXPECT_EQ(r.data.f64, 1.5);
  EXPECT_EQ(err(), "");
}

TEST_F(CfnTest, CharStarAndStrParameters)
{
  // A Str that does not own a terminated copy is given one for C.
  Tag s{};
  s.type = TAG_STR;
  str_init(&s.data.str, nullptr, 3, "abcdef");
  Tag r;
  Tag l = list({s});
  ASSERT_TRUE(cfn_apply(ready("strlen", "Uw", {"Char*"}), l.data.plist, &r));
  EXPECT_EQ(r.data.uw, 3u);
  tag_clean(&l);
  // The same value as a Str parameter gives the Str record.
  ASSERT_TRUE(call(ready("cfn_test_greet", "Str", {"Result", "Str"}),
                   {str("bob")}, &r));
  ASSERT_EQ(r.type, TAG_STR);
  EXPECT_EQ(std::string(r.data.str.ptr, r.data.str.size), "hi bob");
  tag_clean(&r);
}

TEST_F(CfnTest, ResultConvention)
{
  Cfn *add = ready("cfn_test_add", "Tag", {"Tag", "Tag", "Result"});
  EXPECT_TRUE(add->arg_result);
  EXPECT_EQ(add->arity, 3);
  EXPECT_EQ(cfn_arity(add), 2);
  Tag r;
  ASSERT_TRUE(call(add, {u8(40), u8(2)}, &r));
  EXPECT_EQ(r.type, TAG_U8);
  EXPECT_EQ(r.data.u8, 42);
  // A Result function that answers none fails with the pointers.
  Cfn *fail = ready("cfn_test_fail", "Tag", {"Tag", "Result"});
  Tag before = u8(99);
  r = before;
  EXPECT_FALSE(call(fail, {u8(1)}, &r));
  EXPECT_EQ(r.type, TAG_U8);  // dest untouched
  EXPECT_TRUE(std::regex_match(err(), std::regex(
    "cfn_apply: \"cfn_test_fail\" \\[1\\]: 0x0 != 0x[0-9a-f]+\n")));
  EXPECT_EQ(env_->stacktrace, nullptr);
}

TEST_F(CfnTest, DirectResults)
{
  Tag r;
  // Numbers of every width and kind pass by value.
  Tag c{};
  c.type = TAG_CHARACTER;
  c.data.character = 3;
  Tag f{};
  f.type = TAG_F32;
  f.data.f32 = 4.0f;
  Tag b{};
  b.type = TAG_BOOL;
  b.data.bool_ = true;
  ASSERT_TRUE(call(ready("cfn_test_u8", "U8", {"U8", "Bool", "Character",
                                               "F32"}),
                   {u8(250), b, c, f}, &r));
  EXPECT_EQ(r.type, TAG_U8);
  EXPECT_EQ(r.data.u8, 2);  // 250 + 1 + 3 + 4 wraps
  // A Ptr result holds the address returned.
  ASSERT_TRUE(call(ready("cfn_test_pointer", "Ptr", {}), {}, &r));
  EXPECT_EQ(r.type, TAG_PTR);
  EXPECT_EQ(r.data.ptr, reinterpret_cast<void *>(&g_block));
  // A Str or Tag result without Result is the type's zero value.
  ASSERT_TRUE(call(ready("cfn_test_pointer", "Str", {}), {}, &r));
  EXPECT_EQ(r.type, TAG_STR);
  EXPECT_EQ(r.data.str.size, 0u);
  tag_clean(&r);
  ASSERT_TRUE(call(ready("cfn_test_pointer", "Tag", {}), {}, &r));
  EXPECT_EQ(r.type, TAG_VOID);
  // A Void function gives void.
  ASSERT_TRUE(call(ready("srand", "Void", {"U32"}),
                   {[] { Tag t{}; t.type = TAG_U32; t.data.u32 = 1;
                         return t; }()}, &r));
  EXPECT_EQ(r.type, TAG_VOID);
  EXPECT_EQ(err(), "");
}

// Each argument takes the conversion its declared type plans for it,
// or the general one when the cell is not of the type planned for.
TEST_F(CfnTest, PlannedAndGeneralConversions)
{
  Tag r;
  auto cell = [] (TagType type, U64 payload) {
    Tag t{};
    t.type = type;
    t.data.u64 = payload;
    return t;
  };
  // Only the declared width of a cell is read: the bytes above it in
  // the payload are not part of the value.
  Cfn *words = ready("cfn_test_words", "S64",
                     {"S8", "U16", "S32", "Bool", "Sw", "U32"});
  ASSERT_TRUE(call(words, {cell(TAG_S8, 0xABCDEF00000000FEu),
                           cell(TAG_U16, 0xFFFF000000030002u),
                           cell(TAG_S32, 0x12345678FFFFFFFFu),
                           cell(TAG_BOOL, 0xFF00000000000001u),
                           cell(TAG_SW, 40),
                           cell(TAG_U32, 0x0000000700000005u)}, &r));
  EXPECT_EQ(r.type, TAG_S64);
  EXPECT_EQ(r.data.s64, -2 * 100000 + 2 * 1000 - 10 + 1 + 40 + 5);
  ASSERT_TRUE(call(ready("cfn_test_negate", "S8", {"S8"}),
                   {cell(TAG_S8, 5)}, &r));
  EXPECT_EQ(r.type, TAG_S8);
  EXPECT_EQ(r.data.s64, -5);  // widened as libffi widens
  // A symbol declared Str is not the planned Str cell: it passes as
  // its name, through the general conversion.
  Cfn *starts = ready("str_starts_with_case_insensitive", "Bool",
                      {"Str", "Str", "Result"});
  ASSERT_TRUE(call(starts, {str("Content-Type"), sym("content")}, &r));
  EXPECT_EQ(r.type, TAG_BOOL);
  EXPECT_TRUE(r.data.bool_);
  ASSERT_TRUE(call(starts, {str("Host"), str("content")}, &r));
  EXPECT_FALSE(r.data.bool_);
  // A bound variable declared Tag gives its value.
  Tag v{};
  v.type = TAG_PVAR;
  v.data.pvar = var_new(&g_sym_Tag);
  Tag two = u8(2);
  ASSERT_TRUE(var_set(v.data.pvar, &two));
  ASSERT_TRUE(call(ready("cfn_test_add", "Tag", {"Tag", "Tag", "Result"}),
                   {u8(40), v}, &r));
  EXPECT_EQ(r.type, TAG_U8);
  EXPECT_EQ(r.data.u8, 42);
  // A cell of another width is refused as before.
  EXPECT_FALSE(call(words, {u8(1), u8(2), u8(3), u8(4), u8(5), u8(6)},
                    &r));
  EXPECT_EQ(err().rfind("tag_to_ffi_pointer: cannot cast U8 to S8\n", 0),
            0u) << err();
  EXPECT_EQ(err(), "");
}

TEST_F(CfnTest, ArgumentCount)
{
  Tag r;
  Cfn *getpid_ = ready("getpid", "S32", {});
  EXPECT_EQ(getpid_->cif.arg_types, nullptr);
  ASSERT_TRUE(call(getpid_, {}, &r));
  EXPECT_EQ(r.data.s32, getpid());
  EXPECT_FALSE(call(getpid_, {u8(1)}, &r));
  EXPECT_EQ(err(), "cfn_apply: \"getpid\": invalid number of arguments,"
            " expected 0, have 1\n");
  Cfn *add = ready("cfn_test_add", "Tag", {"Tag", "Tag", "Result"});
  EXPECT_FALSE(call(add, {u8(1), u8(2), u8(3)}, &r));
  EXPECT_EQ(err(), "cfn_apply: \"cfn_test_add\": invalid number of"
            " arguments, expected 2, have 3\n");
}

TEST_F(CfnTest, ArgumentConversionRefused)
{
  Tag r;
  EXPECT_FALSE(call(ready("abs", "S32", {"S32"}), {str("x")}, &r));
  EXPECT_EQ(err(), "tag_to_ffi_pointer: cannot cast Str to S32\n"
            "cfn_apply: \"abs\" [\"x\"]: tag_to_ffi_pointer 5\n");
  EXPECT_FALSE(call(ready("strlen", "Uw", {"Char*"}), {u8(1)}, &r));
  EXPECT_EQ(err(), "tag_to_ffi_pointer: cannot cast U8 to Char*\n"
            "cfn_apply: tag_to_ffi_pointer 4\n");
}

// Addresses reach native code only as C pointers, or as a scalar read
// from a non-null address, and only at security level 0; never as a
// record. A cell whose record pointer is null gives no record.
TEST_F(CfnTest, AddressesAndNullRecords)
{
  static char text[] = "abc";
  S32 n = -9;
  auto ptr = [] (void *p) {
    Tag t{};
    t.type = TAG_PTR;
    t.data.ptr = p;
    return t;
  };
  auto pointer = [] (const char *type, void *p) {
    Tag t{};
    t.type = TAG_POINTER;
    pointer_init(&t.data.pointer, sym_1(type), nullptr, p);
    return t;
  };
  Cfn *strlen_ = ready("strlen", "Uw", {"Char*"});
  Cfn *abs_ = ready("abs", "S32", {"S32"});
  Cfn *greet = ready("cfn_test_greet", "Str", {"Result", "Str"});
  Tag r;
  ASSERT_TRUE(call(strlen_, {ptr(text)}, &r)) << err();
  EXPECT_EQ(r.data.uw, 3u);
  ASSERT_TRUE(call(strlen_, {pointer("Char*", text)}, &r)) << err();
  EXPECT_EQ(r.data.uw, 3u);
  ASSERT_TRUE(call(abs_, {ptr(&n)}, &r)) << err();
  EXPECT_EQ(r.data.s32, 9);
  const struct {
    Cfn *cfn;
    Tag arg;
    const char *report;
  } refused[] = {
    {abs_, ptr(nullptr), "tag_to_ffi_pointer: cannot cast Ptr to S32\n"},
    {greet, ptr(text), "tag_to_ffi_pointer: cannot cast Ptr to Str\n"},
    // A native record (a handle) is given its address, but never null.
    {make("abs", "S32", {"Mutex"}), ptr(nullptr),
     "tag_to_ffi_pointer: cannot cast Ptr to Mutex\n"},
    {greet, pointer("U8*", text),
     "tag_to_ffi_pointer: cannot cast Pointer to Str\n"},
    {strlen_, pointer("U8*", text),
     "tag_to_ffi_pointer: cannot cast Pointer to Char*\n"},
    {make("abs", "S32", {"Sym"}), [] { Tag t{}; t.type = TAG_PSYM;
                                       return t; }(),
     "cfn_apply: \"abs\": NULL Sym\n"},
  };
  for (const auto &c : refused) {
    EXPECT_FALSE(call(c.cfn, {c.arg}, &r));
    EXPECT_EQ(err().rfind(c.report, 0), 0u) << c.report;
  }
  // Above level 0 an address is refused even where a pointer is
  // declared.
  EXPECT_EXIT({
      securelevel(1);
      bool refused = ! call(strlen_, {ptr(text)}, &r) &&
        err().rfind("tag_to_ffi_pointer: cannot pass an address with"
                    " securelevel > 0\n", 0) == 0;
      _exit(refused ? 0 : 1);
    }, testing::ExitedWithCode(0), "");
  // There a Ptr still passes as a native record, the handle native code
  // made, while no number becomes an address.
  EXPECT_EXIT({
      Cfn *takes_record = ready("abs", "S32", {"Mutex"});
      securelevel(1);
      bool handle = call(takes_record, {ptr(text)}, &r);
      Tag n = u8(1);
      void *address = nullptr;
      const Sym *ptr_type = &g_sym_Ptr;
      bool forged = ptr_init_cast(&address, &ptr_type, &n);
      _exit(handle && ! forged ? 0 : 1);
    }, testing::ExitedWithCode(0), "");
}

TEST_F(CfnTest, NoAddressFails)
{
  // Prepared but never linked: no call can happen, so no result.
  Cfn *c = make("abs", "S32", {"S32"});
  ASSERT_TRUE(cfn_prep_cif(c));
  Tag r = u8(5);
  EXPECT_EQ(call(c, {s32(-1)}, &r), nullptr);
  EXPECT_EQ(err(), "cfn_apply: NULL function pointer\n");
  EXPECT_EQ(r.type, TAG_U8);
  EXPECT_EQ(env_->stacktrace, nullptr);
}

TEST_F(CfnTest, Preparation)
{
  // The result type Result is refused.
  EXPECT_FALSE(cfn_eval(make("abs", "Result", {"S32"})));
  EXPECT_EQ(err(), "sym_to_ffi_type: invalid result type: Result\n");
  // An argument type that is not a symbol.
  Cfn *c = make("abs", "S32", {"S32"});
  tag_clean(&c->arg_types->tag);
  c->arg_types->tag = u8(1);
  EXPECT_FALSE(cfn_prep_cif(c));
  EXPECT_EQ(err(), "cfn_prep_cif: invalid type: U8\n");
  // A name no loaded image exports.
  Cfn *missing = make("cfn_test_no_such_function", "S32", {});
  EXPECT_FALSE(cfn_eval(missing));
  EXPECT_FALSE(missing->ready);
  std::string e = err();
  EXPECT_EQ(e.rfind("cfn_link: cfn_test_no_such_function: ", 0), 0u) << e;
  EXPECT_NE(e.find("cfn_test_no_such_function"), std::string::npos);
  // Once ready, preparing again changes nothing.
  Cfn *abs_ = ready("abs", "S32", {"S32"});
  void (*p) (void) = abs_->ptr;
  EXPECT_TRUE(cfn_eval(abs_));
  EXPECT_EQ(cfn_prep_cif(abs_), abs_);
  EXPECT_EQ(abs_->ptr, p);
}

TEST_F(CfnTest, ArityLimits)
{
  std::vector<const char *> types(255, "U8");
  Cfn *c = make("abs", "U8", types);
  EXPECT_EQ(c->arity, 255);
  EXPECT_EQ(cfn_arity(c), -1);
  EXPECT_EQ(err(), "fn_arity: invalid arity\n");
  List *list = nullptr;
  for (int i = 0; i < 256; i++)
    list = list_new_psym(&g_sym_U8, list);
  Cfn d = {};
  EXPECT_EQ(cfn_init(&d, sym_1("abs"), list, &g_sym_U8), nullptr);
  EXPECT_EQ(err(), "cfn_init: arity > 255\n");
  list_delete_all(list);
  EXPECT_EQ(cfn_arity(make("getpid", "S32", {})), 0);
}

TEST_F(CfnTest, CopyAndName)
{
  Cfn *src = ready("ldexp", "F64", {"F64", "S32"});
  // Its interface is made at its first call, or here, so that there is
  // one to copy.
  ASSERT_FALSE(src->cif.arg_types);
  ASSERT_TRUE(cfn_prep_cif(src));
  Ident name = {sym_1("M"), sym_1("scale")};
  cfn_set_name_if_null(src, &name);
  Ident other = {nullptr, sym_1("other")};
  cfn_set_name_if_null(src, &other);
  EXPECT_EQ(src->name.sym, name.sym);
  Cfn *copy = cfn_new_copy(src);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->ready);
  EXPECT_EQ(copy->ptr, src->ptr);
  EXPECT_EQ(copy->name.module, name.module);
  EXPECT_NE(copy->arg_types, src->arg_types);
  EXPECT_EQ(list_length(copy->arg_types), 2);
  EXPECT_NE(copy->cif.arg_types, src->cif.arg_types);
  // A copy prepares itself again and calls the same function.
  ASSERT_TRUE(cfn_eval(copy));
  Tag r;
  Tag l = list({f64(1.0), s32(2)});
  ASSERT_TRUE(cfn_apply(copy, l.data.plist, &r));
  EXPECT_EQ(r.data.f64, 4.0);
  tag_clean(&l);
  cfn_set_name(copy, &other);
  EXPECT_EQ(copy->name.sym, other.sym);
  EXPECT_EQ(copy->name.module, nullptr);
  cfn_delete(copy);
}

TEST_F(CfnTest, StackTraceDuringTheCall)
{
  Tag r;
  ASSERT_TRUE(call(ready("cfn_test_trace", "Sw", {"Sw"}),
                   {[] { Tag t{}; t.type = TAG_SW; t.data.sw = 7;
                         return t; }()}, &r));
  EXPECT_EQ(r.data.sw, 7);
  ASSERT_TRUE(g_seen_trace);
  Tag entry = g_seen_trace->tag;
  ASSERT_EQ(entry.type, TAG_PLIST);
  const List *frame = entry.data.plist;
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->tag.type, TAG_PSYM);
  EXPECT_EQ(frame->tag.data.psym, sym_1("cfn_test_trace"));
  const List *arg = list_next(frame);
  ASSERT_TRUE(arg);
  EXPECT_EQ(arg->tag.type, TAG_SW);
  EXPECT_EQ(arg->tag.data.sw, 7);
  EXPECT_EQ(list_next(arg), nullptr);
  EXPECT_EQ(list_next(g_seen_trace), nullptr);
  list_delete_all(g_seen_trace);
  g_seen_trace = nullptr;
  EXPECT_EQ(env_->stacktrace, nullptr);
}

// A return through the native call to a block outside it.
bool escape (Env *env, Cfn *c, Tag *arg, Tag *result)
{
  NamedBlock block;
  block_init(&block, sym_1("outside"));
  // The arguments are the caller's: the jump skips the release after
  // the call, so the landing releases them.
  List * volatile args = nullptr;
  if (setjmp(block.jump_buf)) {
    list_delete_all(args);
    *result = block.value;
    block_clean(&block);
    return true;
  }
  g_block = &block;
  args = list_new_tag_copy(arg, nullptr);
  Tag r;
  cfn_apply(c, args, &r);
  list_delete_all(args);
  (void) env;
  block_clean(&block);
  return false;
}

TEST_F(CfnTest, LongJumpThroughTheCall)
{
  Cfn *c = ready("cfn_test_escape", "Void", {"Tag"});
  Tag arg = str("away");
  Tag result{};
  ASSERT_TRUE(escape(env_, c, &arg, &result));
  ASSERT_EQ(result.type, TAG_STR);
  EXPECT_EQ(std::string(result.data.str.ptr, result.data.str.size), "away");
  EXPECT_EQ(env_->stacktrace, nullptr);
  EXPECT_EQ(env_->unwind_protect, nullptr);
  tag_clean(&result);
  tag_clean(&arg);
}

// The child process reports on its standard error.
void to_stderr (Env *env)
{
  Buf *buf = buf_new_alloc(1024);
  buf_fd_open_w(buf, 2);
  env->err = buf;
}

TEST_F(CfnTest, RefusedAboveSecurityLevelZero)
{
  Cfn *c = make("abs", "S32", {"S32"});
  EXPECT_DEATH({ to_stderr(env_); securelevel(1); cfn_eval(c); },
               "cfn_eval: cannot eval Cfn with securelevel > 0");
  EXPECT_DEATH({ to_stderr(env_); securelevel(1); cfn_prep_cif(c); },
               "cfn_prep_cif: cannot eval Cfn with securelevel > 0");
  EXPECT_DEATH({ to_stderr(env_); securelevel(1); cfn_link(c); },
               "cfn_link: cannot eval Cfn or call dlsym with securelevel > 0");
}

} // namespace

namespace {

TEST_F(CfnTest, CallableArgumentsByKind)
{
  Callable *c = callable_new();
  ASSERT_TRUE(c);
  c->type = CALLABLE_CFN;
  Tag t{};
  t.type = TAG_PCALLABLE;
  t.data.pcallable = c;
  void *p = nullptr;
  EXPECT_TRUE(tag_to_ffi_pointer(&t, &g_sym_Callable, &p));
  EXPECT_EQ(p, &t.data);
  EXPECT_TRUE(tag_to_ffi_pointer(&t, &g_sym_Cfn, &p));
  EXPECT_FALSE(tag_to_ffi_pointer(&t, &g_sym_Fn, &p));
  EXPECT_EQ(err(), "tag_to_ffi_pointer: cannot cast Callable to Fn\n");
  c->type = CALLABLE_FN;
  EXPECT_TRUE(tag_to_ffi_pointer(&t, &g_sym_Fn, &p));
  EXPECT_FALSE(tag_to_ffi_pointer(&t, &g_sym_Cfn, &p));
  err();
  c->type = CALLABLE_VOID;
  callable_delete(c);
}

} // namespace
