// The language's definition, module, library and counter builtins,
// called as the language calls them, in an environment started over
// the language's own module library.
#include <dlfcn.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include "number_test.h"
#include "started.h"

namespace {

namespace fs = std::filesystem;

// Checks the definition builtins from two sides: a test parses program text into a form, hands the
// part a builtin takes to the native function, then reads the effect back by evaluating more text
// in the same env_. form(), eval() and print() carry text in and out, so most results are compared
// as printed strings. Reading err() also empties it, which is why a test can expect the same
// report twice in a row and why an unchecked report is still read. Raising the security level
// lasts for the process, so those cases run in child processes.
class DefBuiltins : public Started {
protected:
  // The base class is already constructed when this runs, so the flag takes effect only in what
  // follows, such as SetUp.
  DefBuiltins () { module_library_ = true; }

  // A form read as program text with the library's operators.
  Tag form (const char *text)
  {
    // Zeroed so that a failed parse still returns a defined Tag. The check is an EXPECT because
    // ASSERT cannot be used in a function that returns a value. The caller owns the result and
    // cleans it.
    Tag t{};
    EXPECT_TRUE(tag_init_1(&t, text)) << err();
    return t;
  }

  std::string print (const Tag &t)
  {
    // The text is copied into a std::string before the buffer that holds it is cleaned.
    Buf buf;
    buf_init_alloc(&buf, 1024);
    buf_inspect_tag(&buf, &t);
    std::string s = buf_text(&buf);
    buf_clean(&buf);
    return s;
  }

  // The value of a program text evaluated in the environment, printed.
  std::string eval (const char *text)
  {
    Tag f = form(text);
    // Starts zeroed because it is cleaned below whether or not the evaluation filled it.
    Tag v{};
    std::string s = env_eval_tag(env_, &f, &v) ? print(v) : "<failed>";
    tag_clean(&v);
    tag_clean(&f);
    return s;
  }

  // A null module gives an unqualified name. With "TYX" as the current module, both (null, "hits")
  // and ("TYX", "hits") lead to the same counter.
  Ident ident (const char *module, const char *name)
  {
    return Ident{module ? sym_1(module) : nullptr, sym_1(name)};
  }
};

// The language's struct types mirror the runtime's native records.
TEST_F(DefBuiltins, CounterStructTypeMatchesTheRecord)
{
  StructType *st = nullptr;
  ASSERT_TRUE(env_pstruct_type_find(env_, &g_sym_Counter, &st)) << err();
  ASSERT_TRUE(st);
  // Must hold before the offsets are indexed. They are compared by position, so reordering the
  // members on either side fails the test as surely as resizing one.
  ASSERT_EQ(st->map.count, 3u);
  EXPECT_EQ(st->offset[0], offsetof(Counter, ident));
  EXPECT_EQ(st->offset[1], offsetof(Counter, reserved));
  EXPECT_EQ(st->offset[2], offsetof(Counter, value));
  EXPECT_EQ(st->size, sizeof(Counter));
  EXPECT_EQ(st->align, alignof(Counter));
}

TEST_F(DefBuiltins, DefEvaluatesAndDefinesInTheCurrentModule)
{
  Tag f = form("x = 1 + 2");
  // An assignment parses as a call of the = operator; the type is checked before the pcall member
  // of the union is read.
  ASSERT_EQ(f.type, TAG_PCALL);
  Tag r{};
  ASSERT_TRUE(tyx_def(&f.data.pcall, &r)) << err();
  ASSERT_EQ(r.type, TAG_IDENT);
  // Symbols are compared by address, which works because the same name gives the same Sym.
  EXPECT_EQ(r.data.ident.module, &g_sym_TYX);
  EXPECT_EQ(r.data.ident.sym, sym_1("x"));
  EXPECT_EQ(eval("x"), "3");
  tag_clean(&r);
  tag_clean(&f);
  // Through the language, bound by the library.
  EXPECT_EQ(eval("def y = x * 2"), "y");
  // x is 3 from the native call, so y = x * 2 gives 6: both ways of defining work on one module.
  EXPECT_EQ(eval("y"), "6");
  EXPECT_EQ(err(), "");
}

// The definition builtins read the forms of a call in place: a function
// that defines with each of them runs again and again on forms that
// stay as written, and each run defines afresh.
TEST_F(DefBuiltins, DefinitionsReadTheirFormsInPlace)
{
  ASSERT_EQ(eval("def definer = fn (n) {\n"
                 "  defmodule DefForms do\n"
                 "    defstruct [a: n, b: \"s\"]\n"
                 "    def x = cfn Tag \"tyx_identity\" (Tag, Result)\n"
                 "    def y = n\n"
                 "  end\n"
                 "  defspecial_operator DefForms.q = cfn Tag \"tyx_identity\""
                 " (Tag, Result)\n"
                 "  defoperator %TYX.Op{sym: :+++, arity: (U8) 2,"
                 " precedence: (U8) 10, associativity: (U8) 1,"
                 " callable: cfn Tag \"tag_add\" (Tag, Tag, Result)}\n"
                 "  DefForms.x(n)\n"
                 "}"), "definer") << err();
  // Taken before the first run, so that a run which wrote a value over one of its forms would show
  // as a difference below.
  std::string written = eval("definer");
  // The second round is the telling one: had the first run left 1 in place of n, DefForms.y and
  // the default of a would still be 1 when 2 is expected.
  for (const char *n : {"1", "2"}) {
    EXPECT_EQ(eval((std::string("definer(") + n + ")").c_str()), n) << err();
    EXPECT_EQ(eval("DefForms.y"), n);
    EXPECT_EQ(eval("access(%DefForms{}, [:a])"), n);
    EXPECT_EQ(eval("definer"), written);
  }
  // The operator was added while definer ran, and text parsed afterwards already knows it: tag_add
  // gives 2 + 3 = 5.
  EXPECT_EQ(eval("2 +++ 3"), "5");
  EXPECT_EQ(err(), "");
}

TEST_F(DefBuiltins, ModulesSpecialOperatorsAndFilesAreForwarded)
{
  const Sym *shapes = sym_1("Shapes");
  Tag body = form("do\n  def sides = 4\nend");
  ASSERT_EQ(body.type, TAG_DO_BLOCK);
  Tag r{};
  ASSERT_TRUE(tyx_defmodule(&shapes, &body.data.do_block, &r)) << err();
  EXPECT_EQ(print(r), "Shapes");
  // Defining Shapes makes it current only for its body; afterwards later definitions must go to
  // TYX again.
  EXPECT_EQ(env_->current_defmodule, &g_sym_TYX);
  EXPECT_EQ(eval("Shapes.sides"), "4");
  tag_clean(&body);

  // Its argument reaches it as written.
  Tag special = form("as_written = cfn Tag \"tag_paren\" (Tag, Result)");
  ASSERT_TRUE(tyx_defspecial_operator(&special, &r)) << err();
  ASSERT_EQ(r.type, TAG_IDENT);
  // Starts false so that only a value written by the call can satisfy the check.
  bool is = false;
  ASSERT_TRUE(env_ident_is_special_operator(env_, &r.data.ident, &is));
  EXPECT_TRUE(is);
  // Had the argument been evaluated first, the operator would have received 3 and the printed
  // result would be 3.
  EXPECT_EQ(eval("as_written(1 + 2)"), "1 + 2");
  tag_clean(&r);
  tag_clean(&special);

  write_lib("extra.tyx", "def loaded = 7\n");
  std::string file = lib_path("extra.tyx");
  Str path;
  str_init_1(&path, nullptr, file.c_str());
  EXPECT_TRUE(tyx_load(&path)) << err();
  EXPECT_EQ(eval("loaded"), "7");
  EXPECT_TRUE(tyx_maybe_reload(&path)) << err();
  EXPECT_EQ(err(), "");
  std::string gone = lib_path("gone.tyx");
  str_init_1(&path, nullptr, gone.c_str());
  EXPECT_FALSE(tyx_load(&path));
  // Empties the report of the failed load; its wording is not checked here.
  err();
}

TEST_F(DefBuiltins, DefoperatorTakesOnlyOperatorRecords)
{
  // A struct, but of another type: being a struct is not enough. The number after it covers a
  // value that is no struct at all.
  Tag other = form("%Counter{reserved: (U64) 1}");
  Tag r{};
  EXPECT_FALSE(tyx_defoperator(&other, &r));
  EXPECT_EQ(err(), "tyx_defoperator: not a %TYX.Op{}\n");
  Tag number = form("1");
  EXPECT_FALSE(tyx_defoperator(&number, &r));
  EXPECT_EQ(err(), "tyx_defoperator: not a %TYX.Op{}\n");
  Tag got{};
  // Neither refusal may have left a two-operand <> behind, or the definition below would prove
  // nothing.
  EXPECT_FALSE(ops_get_tag(env_->ops, sym_1("<>"), 2, &got));
  err();
  tag_clean(&other);

  // The members are forms, evaluated before the operator is added.
  Tag op = form("%TYX.Op{sym: :<>, arity: (U8) 2, special: 1 == 2,"
                " precedence: (U8) 9, associativity: (U8) 1,"
                " callable: cfn Tag \"tag_add\" (Tag, Tag, Result)}");
  ASSERT_TRUE(tyx_defoperator(&op, &r)) << err();
  ASSERT_EQ(r.type, TAG_PSTRUCT);
  const Op *o = static_cast<const Op *>(r.data.pstruct->data);
  EXPECT_EQ(o->sym, sym_1("<>"));
  // special was given as 1 == 2, so false here shows that the expression was evaluated rather than
  // stored as a form.
  EXPECT_FALSE(o->special);
  EXPECT_EQ(o->precedence, 9);
  // The conditional keeps a null callable from being dereferenced; it then fails the comparison as
  // CALLABLE_VOID.
  ASSERT_EQ(o->callable ? o->callable->type : CALLABLE_VOID, CALLABLE_CFN);
  ASSERT_TRUE(ops_get_tag(env_->ops, sym_1("<>"), 2, &got)) << err();
  tag_clean(&got);
  tag_clean(&r);
  tag_clean(&op);
  EXPECT_EQ(eval("3 <> 4"), "7");
}

TEST_F(DefBuiltins, DefstructEvaluatesTheDefaultsForTheCurrentModule)
{
  Tag spec = form("[a: 1 + 2, b: \"b\"]");
  ASSERT_EQ(spec.type, TAG_PLIST);
  const Sym *saved = env_->current_defmodule;
  // The struct takes its name from the current module. No defmodule surrounds this native call, so
  // the module is set by hand and put back before anything else is evaluated.
  env_->current_defmodule = sym_1("Point");
  Tag r{};
  ASSERT_TRUE(tyx_defstruct(&spec.data.plist, &r)) << err();
  env_->current_defmodule = saved;
  EXPECT_EQ(print(r), "Point");
  // The default of a prints as 3, not 1 + 2: it was evaluated when the struct was defined.
  EXPECT_EQ(eval("%Point{}"), "%Point{a: 3,\n       b: \"b\"}");
  tag_clean(&spec);
  // A spec that is not a property list defines nothing.
  spec = form("[1, 2]");
  env_->current_defmodule = sym_1("Bad");
  EXPECT_FALSE(tyx_defstruct(&spec.data.plist, &r));
  env_->current_defmodule = saved;
  err();
  // Starts true, so the expected false has to come from the lookup.
  bool exists = true;
  ASSERT_TRUE(env_struct_type_exists(env_, sym_1("Bad"), &exists));
  EXPECT_FALSE(exists);
  tag_clean(&spec);
}

TEST_F(DefBuiltins, RequireLoadsOnceAndNamesTheModule)
{
  // The module is found by its file name: Greeting is read from greeting.tyx in the library
  // directory.
  write_lib("greeting.tyx",
            "defmodule Greeting do\n  def hello = 42\nend\n");
  const Sym *m = sym_1("Greeting");
  Tag r{};
  ASSERT_TRUE(tyx_require(&m, &r)) << err();
  EXPECT_EQ(print(r), "Greeting");
  const Time *first = nullptr;
  ASSERT_TRUE(env_module_load_time(env_, m, &first));
  ASSERT_TRUE(first);
  // Copied by value, since a reload could change the time behind the pointer and the comparison
  // would then be of a time with itself.
  Time before = *first;
  // Already loaded and unchanged: not read again.
  ASSERT_TRUE(tyx_require(&m, &r));
  const Time *second = nullptr;
  ASSERT_TRUE(env_module_load_time(env_, m, &second));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tv_sec, before.tv_sec);
  // Seconds alone would miss a reload within the same second.
  EXPECT_EQ(second->tv_nsec, before.tv_nsec);
  EXPECT_EQ(eval("Greeting.hello"), "42");
  EXPECT_EQ(err(), "");

  const Sym *missing = sym_1("Missing");
  EXPECT_FALSE(tyx_require(&missing, &r));
  std::string e = err();
  // Only the last line of the report is fixed; the lines before it may vary.
  EXPECT_TRUE(e.ends_with("tyx_require: Missing: env_module_ensure_loaded\n"))
    << e;
}

TEST_F(DefBuiltins, Counters)
{
  Tag f = form("hits = 0");
  Tag r{};
  ASSERT_TRUE(tyx_defcounter(&f.data.pcall, &r)) << err();
  EXPECT_EQ(print(r), "0");
  tag_clean(&f);
  Ident id = ident(nullptr, "hits");
  ASSERT_TRUE(tyx_counter_get(&id, &r));
  EXPECT_EQ(print(r), "0");
  // The amount is a form, evaluated by the builtin.
  Tag amount = form("2 * 3");
  // 0 + 2 * 3 gives 6, and the decrease by 10 below gives 6 - 10 = -4, so a counter may go below
  // zero.
  ASSERT_TRUE(tyx_counter_increase(&id, &amount, &r)) << err();
  EXPECT_EQ(print(r), "6");
  tag_clean(&amount);
  amount = form("10");
  ASSERT_TRUE(tyx_counter_decrease(&id, &amount, &r)) << err();
  EXPECT_EQ(print(r), "-4");
  Ident full = ident("TYX", "hits");
  ASSERT_TRUE(tyx_counter_get(&full, &r));
  EXPECT_EQ(print(r), "-4");
  EXPECT_EQ(err(), "");

  // An unknown counter: reported, and the amount is not evaluated.
  Ident unknown = ident(nullptr, "misses");
  // Evaluating this form would print 1, so the empty out() further down proves it was never run.
  Tag loud = form("puts(1)");
  EXPECT_FALSE(tyx_counter_get(&unknown, &r));
  EXPECT_FALSE(tyx_counter_increase(&unknown, &loud, &r));
  EXPECT_FALSE(tyx_counter_decrease(&unknown, &loud, &r));
  EXPECT_EQ(err(), "tyx_counter_get: counter_find\n"
                   "tyx_counter_increase: counter_find\n"
                   "tyx_counter_decrease: counter_find\n");
  EXPECT_EQ(out(), "");
  tag_clean(&loud);

  // An amount that is not positive leaves the counter as it was.
  if (! debug_build()) {
    // Evaluates to 0, the largest amount that must be refused.
    Tag zero = form("1 - 1");
    EXPECT_FALSE(tyx_counter_increase(&id, &zero, &r));
    EXPECT_EQ(err(), "counter_increase: tag_is_positive_integer: 0\n"
                     "tyx_counter_increase: counter_increase\n");
    EXPECT_FALSE(tyx_counter_decrease(&id, &zero, &r));
    EXPECT_EQ(err(), "counter_decrease: tag_is_positive_integer\n"
                     "tyx_counter_decrease: counter_decrease\n");
    ASSERT_TRUE(tyx_counter_get(&id, &r));
    EXPECT_EQ(print(r), "-4");
    tag_clean(&zero);
  }
  // Still holds the form 10, which the builtins read without taking ownership.
  tag_clean(&amount);
}

// A library beside the module library: a link to the runtime's own,
// which is loaded already.
class DlopenTest : public DefBuiltins {
protected:
  void link_runtime (const char *name)
  {
    Dl_info info{};
    // dladdr names the shared object that contains env_dlopen, so the test needs no fixed path to
    // the runtime. The name is made canonical because a relative link target would be resolved
    // from the directory of the link.
    ASSERT_TRUE(dladdr(reinterpret_cast<void *>(&env_dlopen), &info));
    fs::create_symlink(fs::canonical(info.dli_fname),
                       dir_ / "lib/tyx/0.1" / name);
  }
  std::vector<std::string> opened ()
  {
    std::vector<std::string> v;
    // An entry that is not a Str becomes "?", so it fails the comparison instead of being read
    // through the wrong union member.
    for (const List *l = env_->dlopen_list; l; l = list_next(l))
      v.push_back(l->tag.type == TAG_STR ?
                  std::string(l->tag.data.str.ptr, l->tag.data.str.size) :
                  "?");
    return v;
  }
  // The library directory as start-up found it.
  std::string module_path ()
  {
    // The expected messages append the file name directly, so this path has to end in its own
    // separator.
    return std::string(env_->module_path->ptr, env_->module_path->size);
  }
  static Str str (const char *text)
  {
    Str s;
    str_init_1(&s, nullptr, text);
    return s;
  }
};

TEST_F(DlopenTest, OpensRelativeToTheLibraryDirectoryAndRecordsEachLoad)
{
  link_runtime("libruntime.so");
  Str path = str("libruntime.so");
  void *handle = nullptr;
  // On success the builtin returns the destination pointer it was given.
  ASSERT_EQ(tyx_dlopen(&path, &handle), &handle) << err();
  EXPECT_NE(handle, nullptr);
  Str other = str("./libruntime.so");
  // Tracing is on for this one call, so err() holds a single trace line.
  env_->trace = true;
  ASSERT_TRUE(env_dlopen(env_, &other, &handle)) << err();
  env_->trace = false;
  EXPECT_EQ(err(), "tyx_dlopen: \"" + module_path() + "./libruntime.so" + "\"\n");
  ASSERT_TRUE(tyx_dlopen(&path, &handle));
  // Loads are not merged: opening one library three times leaves three entries, each spelled as it
  // was asked for.
  EXPECT_EQ(opened(), (std::vector<std::string>{
        "libruntime.so", "./libruntime.so", "libruntime.so"}));
}

TEST_F(DlopenTest, AMissingLibraryIsReportedAndNotRecorded)
{
  Str path = str("nowhere.so");
  void *handle = nullptr;
  EXPECT_FALSE(tyx_dlopen(&path, &handle));
  // Kept in a variable because several checks need the text and a second err() would come back
  // empty.
  std::string e = err();
  std::string start = "tyx_dlopen: \"" + module_path() + "nowhere.so" +
    "\": dlopen: ";
  EXPECT_EQ(e.substr(0, start.size()), start);
  EXPECT_NE(e.find("nowhere.so: cannot open shared object file"),
            std::string::npos) << e;
  // One newline means the failure is reported once, not again by each caller.
  EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
  EXPECT_EQ(env_->dlopen_list, nullptr);
  EXPECT_EQ(handle, nullptr);
}

// The child process reports on its standard error.
void to_stderr (Env *env)
{
  // Death tests match what the child writes to descriptor 2, while the environment's errors
  // otherwise go where err() reads them.
  Buf *buf = buf_new_alloc(1024);
  buf_fd_open_w(buf, 2);
  env->err = buf;
}

// Above their level the builtins show the stack trace, then their
// refusal, and end the process.
TEST_F(DefBuiltins, RefusedAboveTheirSecurityLevel)
{
  // Parsed in the parent at the starting level, so each child meets only the refusal of the
  // builtin itself.
  Tag def = form("z = 1"), op = form("%TYX.Op{}"), spec = form("[a: 1]");
  const Sym *module = sym_1("Elsewhere");
  Tag r{};
  const struct {
    U8 level;
    // Deferred so that the call runs inside the child, after the level is raised. The null body
    // given to tyx_defmodule relies on the refusal coming before the body is used.
    std::function<void ()> call;
    const char *refusal;
  } cases[] = {
    {2, [&] { tyx_def(&def.data.pcall, &r); },
     "tyx_def: cannot use def with securelevel > 1"},
    {2, [&] { tyx_defcounter(&def.data.pcall, &r); },
     "tyx_def: cannot use defcounter with securelevel > 1"},
    {2, [&] { tyx_defmodule(&module, nullptr, &r); },
     "tyx_defmodule: cannot use def with securelevel > 1"},
    {2, [&] { tyx_defoperator(&op, &r); },
     "tyx_defoperator: cannot use defoperator with securelevel > 1"},
    {2, [&] { tyx_defspecial_operator(&def, &r); },
     "tyx_defspecial_operator: cannot use defspecial_operator with"
     " securelevel > 1"},
    {2, [&] { tyx_defstruct(&spec.data.plist, &r); },
     "tyx_defstruct: cannot use defstruct with securelevel > 1"},
    {1, [&] { Str p; str_init_1(&p, nullptr, "x.so"); void *h;
              tyx_dlopen(&p, &h); },
     "tyx_dlopen: cannot dlopen with securelevel > 0"},
  };
  // The caller on the stack, as when a language function calls the
  // builtin.
  auto called = [&] {
    to_stderr(env_);
    // Pushes a frame with a name and no arguments, which the trace prints as "0: :caller()".
    env_->stacktrace = list_new_plist(list_new_psym(sym_1("caller"), nullptr),
                                      env_->stacktrace);
  };
  // Each statement runs in its own child, so the redirected errors, the extra frame and the raised
  // level do not reach the next case. The pattern is anchored at both ends: trace and refusal must
  // be the whole output.
  for (const auto &c : cases)
    EXPECT_DEATH({ called(); securelevel(c.level); c.call(); },
                 std::string("^Stacktrace:\n0: :caller\\(\\)\n") + c.refusal +
                 "\n$") << c.refusal;
  // The environment's own gate writes no stack trace.
  EXPECT_DEATH({ called(); securelevel(1); Str p;
                 str_init_1(&p, nullptr, "x.so"); void *h;
                 env_dlopen(env_, &p, &h); },
               "^env_dlopen: cannot dlopen with securelevel > 0\n$");
  for (Tag *t : {&def, &op, &spec})
    tag_clean(t);
}

} // namespace

namespace {

// A typed pointer, a Ptr or a PtrFree never stands for the record a
// builtin takes, null or not, at any security level: each call is
// refused at the native boundary with a report, before the builtin.
TEST_F(DefBuiltins, AddressesAreNotRecordsAtTheBoundary)
{
  const struct {
    const char *text;
    const char *report;
  } cases[] = {
    {"def (Ptr) 0", "cannot cast Ptr to Call"},
    {"defcounter (PtrFree) 0", "cannot cast PtrFree to Call"},
    {"counter_get((Ptr) 0)", "cannot cast Ptr to Ident"},
    {"counter_increase((Ptr) 0, 1)", "cannot cast Ptr to Ident"},
    {"counter_decrease((PtrFree) 0, 1)", "cannot cast PtrFree to Ident"},
    {"quote_cfn((Ptr) 0)", "cannot cast Ptr to Sym"},
    {"defmodule (Ptr) 0 do 1 end", "cannot cast Ptr to Sym"},
    {"write((U8*) 0)", "cannot cast Pointer to Str"},
    {"write((Ptr) 0)", "cannot cast Ptr to Str"},
    {"load((Char*) 0)", "cannot cast Pointer to Str"},
    {"load((Ptr) 0)", "cannot cast Ptr to Str"},
    {"maybe_reload((PtrFree) 0)", "cannot cast PtrFree to Str"},
    {"maybe_reload((Ptr) 5)", "cannot cast Ptr to Str"},
  };
  // Reports by return value and standard error rather than by EXPECT, because it also runs in
  // child processes, where a recorded failure would not reach the parent.
  auto refused = [&] (U8 level) {
    securelevel(level);
    bool ok = true;
    for (const auto &c : cases) {
      std::string got = eval(c.text);
      got += "\n" + err();
      // For (Ptr) 5 the parser adds its own line first, so that line precedes the cast report; the
      // null cases start with the cast report directly.
      std::string want = std::string("<failed>\n") +
        (strstr(c.text, "(Ptr) 5") ? "buf_parse_ptr: non-null Ptr 0x5\n"
         : "") + "tag_to_ffi_pointer: " + c.report + "\n";
      // rfind from position 0 is a prefix test: further report lines may follow the expected ones.
      if (got.rfind(want, 0) != 0) {
        fprintf(stderr, "level %d: %s: %s", level, c.text, got.c_str());
        ok = false;
      }
    }
    return ok;
  };
  // Level 0 can be checked in this process, as it does not restrict the tests that follow.
  EXPECT_TRUE(refused(0));
  // The level is raised for the rest of the process: raise it in one.
  for (U8 level : {1, 2})
    EXPECT_EXIT(_exit(refused(level) ? 0 : 1),
                testing::ExitedWithCode(0), "") << (int) level;
}

} // namespace
