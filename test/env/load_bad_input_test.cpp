// Loading source files that hold bad input: forms longer than the
// loader's first block, nesting past the reader's limit, forms that
// stop part-way on their line, and files that cannot be read. The
// load fails whole, with the file and line, and evaluates no part of a
// form that does not complete.
#include <string>
#include "started.h"

namespace {

class LoadBadInput : public Started {
protected:
  LoadBadInput () { module_library_ = true; }

  bool load (const std::string &name)
  {
    std::string path = lib_path(name);
    Str s;
    str_init_1(&s, nullptr, path.c_str());
    return env_load(env_, &s);
  }
  // The value bound to a name, printed, or "<unbound>".
  std::string bound (const char *name)
  {
    const Tag *t = frame_get(env_->frame, sym_1(name));
    if (! t)
      return "<unbound>";
    Buf buf;
    buf_init_alloc(&buf, 1 << 20);
    buf_inspect_tag(&buf, t);
    std::string s = buf_text(&buf);
    buf_clean(&buf);
    return s;
  }
  // The report of a load that stops at a line.
  std::string stopped (const std::string &name, int line,
                       const std::string &what, const std::string &excerpt)
  {
    std::string shown = lib_path(name);
    return "env_load: \"" + shown + "\": line " + std::to_string(line) +
      ": " + what + ": \"" + excerpt + "\"\n"
      "env_load: \"" + shown + "\": KO\n";
  }
};

// A string of 70,000 bytes, on one line and over 700 lines: the block
// of 64 KiB grows and the form reads whole.
TEST_F(LoadBadInput, AFormLongerThanTheBlockReads)
{
  std::string line(70000, 'a');
  std::string lines;
  for (int i = 0; i < 700; i++)
    lines += std::string(99, 'b') + "\n";
  write_lib("long.tyx", "s = \"" + line + "\"\nt = \"" + lines +
            "\"\nu = 1\n");
  ASSERT_TRUE(load("long.tyx")) << err();
  EXPECT_EQ(bound("s"), "\"" + line + "\"");
  EXPECT_EQ(bound("t").size(), 2 + 700 * 101u);
  EXPECT_EQ(bound("u"), "1");
  EXPECT_EQ(err(), "");
}

// Past the longest form allowed, the form fails whole with the limit
// named, and nothing of it is bound.
TEST_F(LoadBadInput, AFormLongerThanTheLimitFailsWhole)
{
  std::string body;
  for (int i = 0; i < 170000; i++)
    body += std::string(99, 'c') + "\n";
  write_lib("huge.tyx", "u = 1\ns = \"" + body + "\"\n");
  EXPECT_FALSE(load("huge.tyx"));
  std::string e = err();
  EXPECT_EQ(e.substr(0, 47),
            "env_load: a form is longer than 16777216 bytes\n");
  EXPECT_NE(e.find("line 2: form does not complete: \"s = \\\"ccc"),
            std::string::npos);
  EXPECT_EQ(bound("u"), "1");
  EXPECT_EQ(bound("s"), "<unbound>");
}

// Ten thousand nested brackets: the reader refuses them and the load
// fails, at securelevel 0 and at 2.
TEST_F(LoadBadInput, NestingPastTheLimitFailsTheLoad)
{
  write_lib("deep.tyx", "x = 1\ny = " + std::string(10000, '[') + "1" +
            std::string(10000, ']') + "\nz = 2\n");
  EXPECT_FALSE(load("deep.tyx"));
  std::string e = err();
  EXPECT_EQ(e.find("buf_parse_tag_primary: depth > 5000\n"), 0u);
  EXPECT_EQ(bound("x"), "1");
  EXPECT_EQ(bound("y"), "<unbound>");
  EXPECT_EQ(bound("z"), "<unbound>");
  EXPECT_EXIT({
      securelevel(2);
      bool failed = ! load("deep.tyx");
      exit(failed && err().find("depth > 5000") != std::string::npos &&
           bound("y") == "<unbound>" ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

// A form that stops part-way on its line (a list, a map or a call that
// does not close) is reported at the line where it starts; neither its
// first operand nor what follows it is evaluated.
TEST_F(LoadBadInput, AFormCutShortIsNotEvaluatedInPart)
{
  const struct { const char *text; int line; const char *excerpt; } cases[] = {
    {"l = [1]\nl = [1, 2,\nl = 3\n", 2, "l = [1, 2,"},
    {"l = [1]\nm = %{a: 1, b: 2\nl = 3\n", 2, "m = %{a: 1, b: 2"},
    {"l = [1]\nl = f(1,\nl = 3\n", 2, "l = f(1,"},
    {"l = [1]\nf = fn (x) {\n  if x then\n    1\n}\nl = 3\n", 2,
     "f = fn (x) {"},
  };
  for (const auto &c : cases) {
    write_lib("cut.tyx", c.text);
    EXPECT_FALSE(load("cut.tyx")) << c.text;
    std::string e = err();
    EXPECT_NE(e.find(stopped("cut.tyx", c.line, "form does not complete",
                             c.excerpt)), std::string::npos) << e;
    EXPECT_EQ(e.find("unbound"), std::string::npos) << e;
    EXPECT_EQ(bound("l"), "[1]") << c.text;
  }
}

// A path that names a directory fails the load at once, with one
// report.
TEST_F(LoadBadInput, ADirectoryFailsTheLoad)
{
  write_lib("dir/inside.tyx", "1\n");
  EXPECT_FALSE(load("dir"));
  EXPECT_EQ(err(), "env_load: \"" + lib_path("dir") + "\": is a directory\n");
}

} // namespace
