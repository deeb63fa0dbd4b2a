// Caught errors printed with their stack trace, the module operations
// on the current environment, and values read and evaluated from text.
#include "control_fixture.h"

namespace {

// Checks error printing on a handler filled in by hand, and the calls that take no environment
// argument and so act on the current one. The other tests evaluate source text with run(), which
// gives "<failed>" on failure, and then compare what err() has gathered.
class ErrorModule : public ControlTest {
protected:
  // Takes ownership: the buffer is deleted once its text is copied, so each buffer passes through
  // here once.
  static std::string written (Buf *buf)
  {
    std::string s = buf_text(buf);
    buf_delete(buf);
    return s;
  }
};

TEST_F(ErrorModule, ErrorPrint)
{
  ErrorHandler h = {};
  tag_init_u8(&h.value, 12);
  h.stacktrace = list_new_1("[f(1), g(), h(x)]");
  Buf *buf = buf_new_alloc(1024);
  error_print(buf, &h);
  EXPECT_EQ(written(buf), "error: 12\nStacktrace:\nf(1)\ng()\nh(x)\n");
  buf = buf_new_alloc(64);
  error_print_stacktrace(buf, nullptr);
  EXPECT_EQ(written(buf), "");
  list_delete_all(h.stacktrace);
  fact_action_delete_all(nullptr);
}

TEST_F(ErrorModule, ModulesOfTheCurrentEnvironment)
{
  // Starts true so that the false expected below must come from the call.
  bool b = true;
  ASSERT_EQ(module_is_loading(&g_sym_TYX, &b), &b);
  EXPECT_FALSE(b);
  ASSERT_EQ(module_has_symbol(&g_sym_TYX, sym_1("puts"), &b), &b);
  EXPECT_TRUE(b);
  Ident nothing = {nullptr, sym_1("no_such_name")};
  ASSERT_EQ(module_has_ident(&g_sym_TYX, &nothing, &b), &b);
  EXPECT_FALSE(b);
  const Sym *found = nullptr;
  ASSERT_TRUE(sym_search_modules(sym_1("puts"), &found));
  EXPECT_EQ(found, &g_sym_TYX);
  // found still holds TYX from the search before. A name that is not found is no failure: the call
  // succeeds and resets it to null.
  ASSERT_TRUE(sym_search_modules(sym_1("no_such_name"), &found));
  EXPECT_EQ(found, nullptr);
  Ident puts = {nullptr, sym_1("puts")}, resolved;
  ASSERT_EQ(ident_resolve_module(&puts, &resolved), &resolved);
  EXPECT_EQ(resolved.module, &g_sym_TYX);
  const Time *t = nullptr;
  ASSERT_EQ(module_load_time(&g_sym_TYX, &t), &t);
  EXPECT_TRUE(module_ensure_loaded(&g_sym_TYX));
  EXPECT_TRUE(module_maybe_reload(sym_1("Init")));
  EXPECT_EQ(err(), "");
}

TEST_F(ErrorModule, StructsAndArraysFromText)
{
  ASSERT_NE(run("defmodule Point do\n  defstruct [x: 0, y: 0]\nend"),
            "<failed>") << err();
  Struct *s = nullptr;
  ASSERT_EQ(pstruct_init_1(&s, "%Point{x: 1 + 2}"), &s) << err();
  EXPECT_EQ(struct_get_u8(s, sym_1("x")), 3);
  pstruct_clean(&s);
  // A marker address that is never read through: it shows that failed calls leave the destination
  // untouched.
  s = reinterpret_cast<Struct *>(1);
  for (const char *bad : {"", "%Point{x: 1} ", "%NoSuch{x: 1}"}) {
    EXPECT_EQ(pstruct_init_1(&s, bad), nullptr) << bad;
    EXPECT_NE(err(), "") << bad;
  }
  EXPECT_EQ(s, reinterpret_cast<Struct *>(1));

  Array a;
  ASSERT_EQ(array_init_1(&a, "(U8[]) {{1, 2}, {3, 4}}"), &a) << err();
  // The elements lie row after row: index 3 is row 1, column 1 of a 2 by 2 array.
  EXPECT_EQ(static_cast<U8 *>(a.data)[3], 4);
  array_clean(&a);
  // Text left over after a complete array is refused as well.
  EXPECT_EQ(array_init_1(&a, "(U8[]) {1} x"), nullptr);
  EXPECT_EQ(err(), "array_init_1: invalid array\n");

  List *l = list_new_1("[1, :a]");
  Buf *buf = buf_new_alloc(64);
  ASSERT_GT(buf_inspect_plist_paren(buf, &l), 0);
  EXPECT_EQ(written(buf), "(1, :a)");
  list_delete_all(l);
}

TEST_F(ErrorModule, ARefusedAdditionShowsTheCallsUnderWay)
{
  ASSERT_NE(run("def f = fn (x) { x + 1 }"), "<failed>") << err();
  EXPECT_EQ(run("f(\"a\")"), "<failed>");
  std::string e = err();
  // 58 is the length of the three expected lines, 36 + 12 + 10; whatever follows them is not
  // compared.
  EXPECT_EQ(e.compare(0, 58, "tag_add: invalid tag type: Str + U8\nStacktrace:\n"
                              "1: f(\"a\")\n"), 0) << e;
}

} // namespace
