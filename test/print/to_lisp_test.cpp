// Calls as lists: the called identifier first, then the arguments,
// through lists and tuples; everything else copied whole.
#include "control_fixture.h"

namespace {

class ToLisp : public ControlTest {};

TEST_F(ToLisp, CallsBecomeLists)
{
  struct Case {
    const char *form, *result;
  };
  const Case cases[] = {
    {"12", "12"},
    {"\"s\"", "\"s\""},
    {":a", ":a"},
    {"f(a, g(b))", "[f,\n a,\n [g,\n  b]]"},
    {"f()", "[f]"},
    {"M.f(1)", "[M.f,\n 1]"},
    {"{a, f(x)}", "{a, [f,\n     x]}"},
    {"[]", "[]"},
    {"[1, f(2) | t]", "[1,\n [f,\n  2]]"},
    // Maps and blocks are copied whole, calls and all.
    {"%{a: f(x)}", "%{a: f(x)}"},
  };
  for (const Case &c : cases) {
    // Forms as read, never evaluated.
    Tag f = form(c.form);
    const Tag *src = &f;
    std::string before = print(*src);
    Tag a = {}, b = {};
    ASSERT_EQ(to_lisp(src, &a), &a) << c.form;
    ASSERT_EQ(to_lisp(src, &b), &b) << c.form;
    EXPECT_EQ(print(a), c.result) << c.form;
    EXPECT_EQ(compare_tag(&a, &b), 0) << c.form;
    EXPECT_EQ(print(*src), before) << c.form;
    tag_clean(&a);
    tag_clean(&b);
    tag_clean(&f);
  }
  EXPECT_EQ(err(), "");
}

} // namespace
