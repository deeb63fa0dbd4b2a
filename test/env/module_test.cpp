// Module loading, reloading and definitions as facts of their module,
// in a started environment over a library directory of its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>
#include "started.h"

namespace {

class Modules : public Started {
protected:
  // A function value of one empty clause of this arity.
  static Tag function_of (Uw arity)
  {
    Callable *c = callable_new();
    c->type = CALLABLE_FN;
    fn_init(&c->data.fn, nullptr);
    c->data.fn.clauses = fn_clause_new(arity);
    Tag t;
    t.type = TAG_PCALLABLE;
    t.data.pcallable = c;
    return t;
  }
  bool has (const Tag &s, const Sym *p, const Tag &o)
  {
    Tag pt;
    tag_init_psym(&pt, p);
    Fact *fact = nullptr;
    EXPECT_TRUE(facts_find_fact_by_tags(env_->facts, &s, &pt, &o, &fact));
    return fact != nullptr;
  }
  bool loading (const char *module)
  {
    bool dest = true;
    EXPECT_TRUE(env_module_is_loading(env_, sym_1(module), &dest));
    return dest;
  }
  const Time * load_time (const char *module)
  {
    const Time *t = nullptr;
    EXPECT_TRUE(env_module_load_time(env_, sym_1(module), &t));
    return t;
  }
  // Moves a file's modification time by some seconds.
  void touch (const std::string &path, time_t shift)
  {
    struct timespec ts[2];
    clock_gettime(CLOCK_REALTIME, &ts[0]);
    ts[0].tv_sec += shift;
    ts[1] = ts[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), ts, 0), 0);
  }
};

TEST_F(Modules, StartUpLoadsTYXAndInit)
{
  EXPECT_TRUE(env_->loaded);
  EXPECT_NE(load_time("TYX"), nullptr);
  EXPECT_NE(load_time("Init"), nullptr);
  EXPECT_FALSE(loading("TYX"));
  EXPECT_FALSE(loading("Init"));
}

TEST_F(Modules, AModuleIsReadFromTheFileItsNameGivesAndRecordsItsLoadTime)
{
  write_lib("http/request.tyx", "1\n\"two\"\n");
  env_->trace = true;
  EXPECT_TRUE(env_module_load(env_, sym_1("HTTP.Request")));
  env_->trace = false;
  std::string file = lib_path("http/request.tyx");
  // The module path found at start-up is the one written in reports.
  std::string shown = std::string(env_->module_path->ptr,
                                   env_->module_path->size) +
    "http/request.tyx";
  EXPECT_EQ(err(), "env_module_load: HTTP.Request:\n"
            "env_load: \"" + shown + "\"\n"
            "env_load: \"" + shown + "\": OK\n"
            "env_module_load: HTTP.Request: OK\n");
  EXPECT_FALSE(loading("HTTP.Request"));
  EXPECT_NE(load_time("HTTP.Request"), nullptr);
  // A module with no file at all does not load.
  env_->trace = true;
  EXPECT_FALSE(env_module_load(env_, sym_1("No.Such")));
  env_->trace = false;
  EXPECT_EQ(err(), "env_module_load: No.Such:\nenv_module_load: No.Such: KO\n");
  EXPECT_FALSE(loading("No.Such"));
}

TEST_F(Modules, AModuleThatIsLoadingIsNotReadAgain)
{
  ASSERT_TRUE(env_module_is_loading_set(env_, sym_1("Loop"), true));
  write_lib("loop.tyx", ")");
  EXPECT_TRUE(env_module_load(env_, sym_1("Loop")));
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(env_module_is_loading_set(env_, sym_1("Loop"), false));
  EXPECT_FALSE(env_module_is_loading_set(env_, sym_1("Loop"), false));
}

// Reading stops at text no reader takes and at a form that does not
// complete: the load fails with the file, line and an excerpt, and the
// module is left unmarked so that a later load tries again.
TEST_F(Modules, UnreadableTextFailsTheLoadAndLeavesTheModuleUnmarked)
{
  struct Case { const char *text; const char *report; };
  const Case cases[] = {
    {"1\n2 ) 3\n", "line 2: no form can be read: \") 3\""},
    // An unterminated string at the end reads as over memory: no form.
    {"1\n\"open\n", "line 2: no form can be read: \"\\\"open\""},
    {"1\nx = \"open\n", "line 2: form does not complete: \"x = \\\"open\""},
  };
  for (const Case &c : cases) {
    write_lib("broken.tyx", c.text);
    std::string shown = std::string(env_->module_path->ptr,
                                    env_->module_path->size) + "broken.tyx";
    EXPECT_FALSE(env_module_load(env_, sym_1("Broken")));
    EXPECT_EQ(err(), "env_load: \"" + shown + "\": " + c.report + "\n"
              "env_load: \"" + shown + "\": KO\n" +
              shown + ":2: the failing form starts here\n"
              "env_module_load: Broken: env_load\n");
    EXPECT_FALSE(loading("Broken"));
    EXPECT_EQ(load_time("Broken"), nullptr);
  }
  write_lib("broken.tyx", "1\n");
  EXPECT_TRUE(env_module_load(env_, sym_1("Broken")));
  EXPECT_NE(load_time("Broken"), nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(Modules, AChangedFileIsReloadedAndAnUnchangedOneIsNot)
{
  write_lib("again.tyx", "1\n");
  ASSERT_TRUE(env_module_load(env_, sym_1("Again")));
  Time first = *load_time("Again");
  touch(lib_path("again.tyx"), -100);
  EXPECT_TRUE(env_module_maybe_reload(env_, sym_1("Again")));
  EXPECT_EQ(compare_time(load_time("Again"), &first), 0);
  touch(lib_path("again.tyx"), 100);
  EXPECT_TRUE(env_module_maybe_reload(env_, sym_1("Again")));
  EXPECT_GT(compare_time(load_time("Again"), &first), 0);
  // A module without a file has nothing to reload.
  EXPECT_TRUE(env_module_maybe_reload(env_, sym_1("Nowhere")));
  // A source file: its load time is recorded under its path.
  Str path;
  std::string file = lib_path("again.tyx");
  str_init_1(&path, nullptr, file.c_str());
  EXPECT_FALSE(env_maybe_reload(env_, &path));
  EXPECT_EQ(err(), "env_maybe_reload: no load time for \"" + file + "\"\n");
  ASSERT_TRUE(env_load(env_, &path));
  EXPECT_TRUE(env_maybe_reload(env_, &path));
  EXPECT_EQ(err(), "");
}

TEST_F(Modules, LoadingAFileBindsItsDirectoryAndNameWhileItIsRead)
{
  write_lib("where.tyx", "");
  Str path;
  std::string file = lib_path("where.tyx");
  str_init_1(&path, nullptr, file.c_str());
  ASSERT_TRUE(env_load(env_, &path));
  const Tag *name = frame_get(env_->global_frame, &g_sym___FILE__);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name->data.str.ptr, name->data.str.size), "stdin");
}

TEST_F(Modules, DefinitionsAreFactsOfTheirModule)
{
  Ident x = {nullptr, sym_1("x")};
  const Sym *saved = env_->current_defmodule;
  env_->current_defmodule = sym_1("M");
  Tag one = u8(1), two = u8(2);
  ASSERT_TRUE(env_def(env_, &x, &one));
  ASSERT_TRUE(env_def(env_, &x, &two));
  env_->current_defmodule = saved;
  Tag m = sym("M"), mx = mident("M", "x");
  EXPECT_TRUE(has(m, &g_sym_symbol, mx));
  EXPECT_FALSE(has(mx, &g_sym_symbol_value, one));
  EXPECT_TRUE(has(mx, &g_sym_symbol_value, two));
  // Found qualified; unqualified only through the search modules.
  Tag value;
  ASSERT_TRUE(env_ident_get(env_, &mx.data.ident, &value));
  EXPECT_EQ(value.data.u8, 2);
  EXPECT_FALSE(env_ident_get(env_, &x, &value));
  EXPECT_EQ(err(), "env_ident_get: symbol not found: x\n");
  EXPECT_TRUE(env_tag_ident_is_bound(env_, &mx));
  EXPECT_FALSE(env_tag_ident_is_bound(env_, &one));
  // Inside defmodule M, M comes first in the search modules.
  List *search = nullptr;
  ASSERT_TRUE(env_module_search_modules(env_, sym_1("M"), &search));
  EXPECT_EQ(list_length(search), 2);
  EXPECT_EQ(search->tag.data.psym, sym_1("M"));
  list_delete_all(search);
  ASSERT_TRUE(env_module_search_modules(env_, &g_sym_TYX, &search));
  EXPECT_EQ(list_length(search), 1);
  list_delete_all(search);
  EXPECT_EQ(err(), "");
}

TEST_F(Modules, DefIsTheAssignmentOfAnEvaluatedValue)
{
  bind("v", u8(3));
  // x = v, in module M.
  List *args = list_new(list_new(nullptr));
  args->tag = ident("x");
  list_next(args)->tag = ident("v");
  Call call = {};
  call.ident.sym = &g_sym__equal;
  call.arguments = args;
  call.ref_count = 1;
  const Sym *saved = env_->current_defmodule;
  env_->current_defmodule = sym_1("M");
  Tag dest;
  ASSERT_TRUE(env_tyx_def(env_, &call, &dest));
  env_->current_defmodule = saved;
  EXPECT_EQ(dest.data.ident.module, sym_1("M"));
  EXPECT_EQ(dest.data.ident.sym, sym_1("x"));
  Tag value;
  ASSERT_TRUE(env_ident_get(env_, &dest.data.ident, &value));
  EXPECT_EQ(value.data.u8, 3);
  // The first operand must be an identifier.
  args->tag = u8(1);
  EXPECT_FALSE(env_tyx_def(env_, &call, &dest));
  EXPECT_EQ(err(), "env_tyx_def: invalid assignment: expected Ident = value\n");
  list_delete_all(args);
}

TEST_F(Modules, ACallIsCompletedFromItsModuleAndSpecialOperatorsAreMarked)
{
  Tag f = function_of(2);
  Callable *c = f.data.pcallable;
  Ident mf = {sym_1("M"), sym_1("f")};
  ASSERT_TRUE(env_def(env_, &mf, &f));
  Call call = {};
  call.ident = mf;
  call.ref_count = 1;
  ASSERT_TRUE(env_call_get(env_, &call));
  ASSERT_EQ(call.callable, c);
  EXPECT_EQ(c->data.fn.name.sym, sym_1("f"));
  EXPECT_FALSE(c->data.fn.special_operator);
  callable_delete(call.callable);
  call.callable = nullptr;
  Ident mg = {sym_1("M"), sym_1("g")};
  call.ident = mg;
  EXPECT_FALSE(env_call_get(env_, &call));
  EXPECT_EQ(err(), "env_call_get: symbol g not found in module M\n");

  // M.s = f as a special operator: arity 2, marked, found as such.
  List *args = list_new(list_new(nullptr));
  args->tag = mident("M", "s");
  list_next(args)->tag = f;
  Call def = {};
  def.ident.sym = &g_sym__equal;
  def.arguments = args;
  def.ref_count = 1;
  Tag form;
  form.type = TAG_PCALL;
  form.data.pcall = &def;
  Tag dest;
  ASSERT_TRUE(env_defspecial_operator(env_, &form, &dest));
  Tag ms = mident("M", "s");
  EXPECT_EQ(env_special_operator_arity(env_, &ms.data.ident), 2);
  bool special = false;
  ASSERT_TRUE(env_ident_is_special_operator(env_, &ms.data.ident,
                                            &special));
  EXPECT_TRUE(special);
  EXPECT_EQ(env_special_operator_arity(env_, &mf), -1);
  EXPECT_EQ(err(), "env_special_operator_arity: arity not found for special"
            " operator M.f\n");
  list_next(args)->tag = Tag{};
  list_delete_all(args);
  tag_clean(&f);
}

// A definition replaces the value the name had, whether the name was
// new to the database, held by another fact only, or defined before:
// one value each time.
TEST_F(Modules, ADefinitionLeavesOneValueOfItsName)
{
  Tag p_value = sym("symbol_value");
  auto values = [&] (const Tag &name) {
    Tag var;
    tag_init_pvar(&var, &g_sym_Tag);
    FactsCursor cursor;
    Uw n = 0;
    EXPECT_TRUE(facts_with_tags(env_->facts, &cursor, const_cast<Tag *>(&name),
                                &p_value, &var));
    Fact *fact = nullptr;
    while (facts_cursor_next(&cursor, &fact) && fact)
      n++;
    facts_cursor_clean(&cursor);
    tag_clean(&var);
    return n;
  };
  Ident fresh = {sym_1("M"), sym_1("def_fresh")};
  Tag t_fresh = mident("M", "def_fresh");
  Tag v1 = u8(1), v2 = u8(2);
  ASSERT_TRUE(env_def(env_, &fresh, &v1));
  EXPECT_EQ(values(t_fresh), 1u);
  ASSERT_TRUE(env_def(env_, &fresh, &v2));
  EXPECT_EQ(values(t_fresh), 1u);
  EXPECT_TRUE(has(t_fresh, &g_sym_symbol_value, v2));
  // A name another fact holds, with no value yet.
  Ident held = {sym_1("M"), sym_1("def_held")};
  Tag t_held = mident("M", "def_held");
  Tag p_doc = sym("doc");
  Tag doc = u8(7);
  ASSERT_TRUE(facts_add_tags(env_->facts, &t_held, &p_doc, &doc));
  ASSERT_TRUE(env_def(env_, &held, &v1));
  EXPECT_EQ(values(t_held), 1u);
  EXPECT_TRUE(has(t_held, &g_sym_symbol_value, v1));
  // A value left without its :symbol fact is still replaced.
  Tag m = sym("M");
  Tag p_symbol = sym("symbol");
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(env_->facts, &m, &p_symbol, &t_held,
                                     &removed));
  EXPECT_TRUE(removed);
  ASSERT_TRUE(env_def(env_, &held, &v2));
  EXPECT_EQ(values(t_held), 1u);
  EXPECT_TRUE(has(t_held, &g_sym_symbol_value, v2));
  EXPECT_TRUE(has(m, &g_sym_symbol, t_held));
  EXPECT_EQ(err(), "");
}

// A module has a name through its :symbol fact, its :op fact, or an
// operator record of the module whose :sym is the name; a name that no
// fact holds it has in none of these ways.
TEST_F(Modules, AModuleHasANameItsFactsGiveIt)
{
  const Sym *m = sym_1("HasIdentM");
  Tag tm = sym("HasIdentM");
  auto has_symbol = [&] (const char *name) {
    bool dest = true;
    EXPECT_TRUE(env_module_has_symbol(env_, m, sym_1(name), &dest));
    return dest;
  };
  EXPECT_FALSE(has_symbol("has_ident_never_held"));
  // A name held by another fact only.
  Tag elsewhere = mident("HasIdentM", "has_ident_elsewhere");
  Tag p_other = sym("has_ident_other");
  ASSERT_TRUE(facts_add_tags(env_->facts, &elsewhere, &p_other, &tm));
  EXPECT_FALSE(has_symbol("has_ident_elsewhere"));
  Tag p_symbol = sym("symbol");
  Tag by_symbol = mident("HasIdentM", "has_ident_by_symbol");
  ASSERT_TRUE(facts_add_tags(env_->facts, &tm, &p_symbol, &by_symbol));
  EXPECT_TRUE(has_symbol("has_ident_by_symbol"));
  Tag p_op = sym("op");
  Tag by_op = mident("HasIdentM", "has_ident_by_op");
  ASSERT_TRUE(facts_add_tags(env_->facts, &tm, &p_op, &by_op));
  EXPECT_TRUE(has_symbol("has_ident_by_op"));
  // An operator record X of the module, with (X, :sym, the name).
  Tag record = mident("HasIdentM", "has_ident_record");
  Tag p_sym = sym("sym");
  Tag o_sym = sym("has_ident_by_record");
  EXPECT_FALSE(has_symbol("has_ident_by_record"));
  ASSERT_TRUE(facts_add_tags(env_->facts, &tm, &p_op, &record));
  EXPECT_FALSE(has_symbol("has_ident_by_record"));
  ASSERT_TRUE(facts_add_tags(env_->facts, &record, &p_sym, &o_sym));
  EXPECT_TRUE(has_symbol("has_ident_by_record"));
  EXPECT_FALSE(has_symbol("has_ident_never_held"));
  EXPECT_EQ(err(), "");
}

// A call finds a definition through its :op fact as through its
// :symbol fact, and reading the name as a value still wants the
// :symbol fact, whichever was asked first; a new value is seen by both.
TEST_F(Modules, CallsAndValuesAnswerAlikeInEitherOrder)
{
  Tag m = sym("CallValueM");
  Tag p_op = sym("op");
  Tag p_value = sym("symbol_value");
  Ident by_op = {sym_1("CallValueM"), sym_1("call_value_by_op")};
  Tag t_by_op = mident("CallValueM", "call_value_by_op");
  Tag f = function_of(1);
  ASSERT_TRUE(facts_add_tags(env_->facts, &m, &p_op, &t_by_op));
  ASSERT_TRUE(facts_add_tags(env_->facts, &t_by_op, &p_value, &f));
  Call call = {};
  call.ident = by_op;
  call.ref_count = 1;
  for (int i = 0; i < 2; i++) {
    ASSERT_TRUE(env_call_get(env_, &call)) << i;
    EXPECT_EQ(call.callable, f.data.pcallable) << i;
    Tag value;
    EXPECT_FALSE(env_ident_get(env_, &by_op, &value)) << i;
  }
  callable_delete(call.callable);
  call.callable = nullptr;
  // By :symbol: the value first, then the call, then a new definition.
  Ident by_symbol = {sym_1("CallValueM"), sym_1("call_value_by_symbol")};
  Tag g = function_of(1);
  ASSERT_TRUE(env_def(env_, &by_symbol, &g));
  Tag value;
  ASSERT_TRUE(env_ident_get(env_, &by_symbol, &value));
  EXPECT_EQ(value.data.pcallable, g.data.pcallable);
  tag_clean(&value);
  call.ident = by_symbol;
  ASSERT_TRUE(env_call_get(env_, &call));
  EXPECT_EQ(call.callable, g.data.pcallable);
  callable_delete(call.callable);
  call.callable = nullptr;
  Tag h = function_of(1);
  ASSERT_TRUE(env_def(env_, &by_symbol, &h));
  ASSERT_TRUE(env_call_get(env_, &call));
  EXPECT_EQ(call.callable, h.data.pcallable);
  callable_delete(call.callable);
  call.callable = nullptr;
  ASSERT_TRUE(env_ident_get(env_, &by_symbol, &value));
  EXPECT_EQ(value.data.pcallable, h.data.pcallable);
  tag_clean(&value);
  tag_clean(&f);
  tag_clean(&g);
  tag_clean(&h);
  err();
}

} // namespace
