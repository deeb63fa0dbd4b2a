// Templates compiled into functions and rendered with values bound,
// the templates refused, the older template form, and HTML escaping
// under the module library's own HTML.escapes.
#include <filesystem>
#include <fstream>
#include <string>
#include "control_fixture.h"
#include "etyx/etyx.h"

namespace fs = std::filesystem;

namespace {

class Etyx : public ControlTest {
protected:
  // The module library's HTML and ETYX files, over the built library
  // reached where an installation has it.
  void SetUp () override
  {
    ControlTest::SetUp();
    fs::path source = fs::path(TYX_TEST_DIR) / "../lib/tyx/0.1";
    for (const char *name : {"html.tyx", "etyx.tyx"})
      fs::copy_file(source / name, dir_ / "lib/tyx/0.1" / name);
    for (const char *lib : {"libetyx.so", "libetyx_debug.so"})
      fs::create_symlink(fs::path(TYX_BUILD_DIR) / "lib" / lib,
                         dir_ / "lib" / lib);
    Tag value;
    ASSERT_TRUE(eval("require(ETYX)", &value)) << err();
    tag_clean(&value);
  }

  // The compiled template printed, or "<NULL>" when it is refused.
  std::string compiled (const std::string &text)
  {
    Str str;
    str_init(&str, nullptr, text.size(), text.data());
    Tag tag = {};
    if (! embed_parse_template_str(&str, &tag))
      return "<NULL>";
    std::string s = print(tag);
    tag_clean(&tag);
    return s;
  }

  // The program text read and printed, to compare with a template.
  std::string program (const std::string &text)
  {
    Tag tag = {};
    EXPECT_TRUE(tag_init_1(&tag, text.c_str())) << text;
    std::string s = print(tag);
    tag_clean(&tag);
    return s;
  }

  // The page a template renders with name and body bound, or
  // "<failed>".
  std::string render (const std::string &text)
  {
    Str str;
    str_init(&str, nullptr, text.size(), text.data());
    Tag page = {};
    if (! embed_parse_template_str(&str, &page))
      return "<failed>";
    bind("page", page);
    tag_clean(&page);
    Tag value = {};
    if (! eval("page()", &value))
      return "<failed>";
    EXPECT_EQ(value.type, TAG_STR);
    std::string s(value.data.str.ptr, value.data.str.size);
    tag_clean(&value);
    return s;
  }

  std::string escaped (const Tag &value)
  {
    Str str;
    if (! html_escape(&value, &str))
      return "<NULL>";
    std::string s(str.ptr, str.size);
    str_clean(&str);
    return s;
  }

  void bind_str (const char *name, const char *text)
  {
    Tag tag;
    tag_init_str_1_alloc(&tag, text);
    bind(name, tag);
    tag_clean(&tag);
  }
};

TEST_F(Etyx, CompilesToTheFunctionOfItsItems)
{
  struct { const char *tmpl; const char *text; } cases[] = {
    {"<p><%= name %></p><% x = 1 %>",
     "fn () do str([\n  \"<p>\",\n  HTML.escape( name ),\n  \"</p>\",\n"
     "  do  x = 1 \n    \"\"\n  end ])\nend"},
    {"<%= raw body %>", "fn () do str([\n (Str) body  ])\nend"},
    {"a<%= raw body %>", "fn () do str([\n  \"a\",\n (Str) body  ])\nend"},
    {"plain\ntext", "fn () do str([\n  \"plain\\ntext\" ])\nend"},
    {"", "fn () do str([ ])\nend"},
    {"a <b", "fn () do str([\n  \"a <b\" ])\nend"},
    {"<% y = \"5 % 2\" %>",
     "fn () do str([\n  do  y = \"5 % 2\" \n    \"\"\n  end ])\nend"},
    {"<%=rawx%><% %><%%>", "fn () do str([\n  HTML.escape(rawx),\n"
     "  do  \n    \"\"\n  end ])\nend"},
    {"a<", "fn () do str([\n  \"a<\" ])\nend"},
    {"a<%", "fn () do str([\n  \"a\" ])\nend"},
  };
  for (auto &c : cases)
    EXPECT_EQ(compiled(c.tmpl), program(c.text)) << c.tmpl;
  EXPECT_EQ(err(), "");
}

TEST_F(Etyx, RendersWithValuesBound)
{
  bind_str("name", "a<b");
  bind_str("body", "<i>as is</i>");
  EXPECT_EQ(render("<p><%= name %></p><% x = 1 %>"), "<p>a&lt;b</p>");
  EXPECT_EQ(render("<%= raw body %>|<%= body %>"),
            "<i>as is</i>|&lt;i&gt;as is&lt;/i&gt;");
  EXPECT_EQ(render("<% n = 40 %><%= n + 2 %>"), "42");
  EXPECT_EQ(render(""), "");
  // Template text is text: "#{" in it never becomes code.
  EXPECT_EQ(render("a#{name}b ##{x} #"), "a#{name}b ##{x} #");
  // Text longer than any fixed buffer is kept whole.
  std::string long_text(200000, 'x');
  long_text[100000] = '"';
  EXPECT_EQ(render(long_text + "<%= name %>"), long_text + "a&lt;b");
  EXPECT_EQ(err(), "");
}

TEST_F(Etyx, TemplatesThatDoNotCompileAreRefused)
{
  EXPECT_EQ(compiled("x<% y"), "<NULL>");
  EXPECT_EQ(err(), "embed_parse_template: unterminated code section\n");
  EXPECT_EQ(compiled("x<%= y %"), "<NULL>");
  EXPECT_EQ(err(), "embed_parse_template: unterminated code section\n");
  EXPECT_EQ(compiled("a\xff"), "<NULL>");
  EXPECT_EQ(err(), "embed_parse_template: invalid UTF-8 character\n");
  // Program text that does not read whole gives no value, never the
  // text itself.
  for (const char *tmpl : {"<% ) %>", "<%= ] %>", "<% end end %>"}) {
    EXPECT_EQ(compiled(tmpl), "<NULL>") << tmpl;
    EXPECT_NE(err().find("embed_parse_template: the template does not "
                         "compile: "), std::string::npos) << tmpl;
  }
  Tag tag;
  EXPECT_EQ(embed_parse_template(nullptr, &tag), nullptr);
  EXPECT_EQ(embed_parse_template_1(nullptr, &tag), nullptr);
  EXPECT_EQ(embed_parse_template_str(nullptr, &tag), nullptr);
  EXPECT_EQ(embed_parse_template_file(nullptr, &tag), nullptr);
  EXPECT_EQ(err(), "embed_parse_template: NULL argument\n"
            "embed_parse_template_1: NULL argument\n"
            "embed_parse_template_str: invalid argument\n"
            "embed_parse_template_file: invalid argument\n");
}

TEST_F(Etyx, TemplateFiles)
{
  std::string path = (dir_ / "page.html").string();
  std::string text(100000, 'y');
  std::ofstream(path) << text << "<%= name %>";
  Str str;
  str_init_1(&str, nullptr, path.c_str());
  Tag page = {};
  ASSERT_TRUE(embed_parse_template_file(&str, &page)) << err();
  bind("page", page);
  tag_clean(&page);
  bind_str("name", "&");
  Tag value = {};
  ASSERT_TRUE(eval("page()", &value));
  EXPECT_EQ(std::string(value.data.str.ptr, value.data.str.size),
            text + "&amp;");
  tag_clean(&value);

  std::string missing = (dir_ / "missing.html").string();
  str_init_1(&str, nullptr, missing.c_str());
  EXPECT_EQ(embed_parse_template_file(&str, &page), nullptr);
  EXPECT_NE(err().find("file_open: "), std::string::npos);
}

// The older form: text and values become ETYX.verbose elements, of
// which the first form read is the value; every element must hold
// something.
TEST_F(Etyx, OlderForm)
{
  Tag tag = {};
  ASSERT_TRUE(etyx_parse_template_1("a<%= x %>b", &tag)) << err();
  EXPECT_EQ(print(tag), "ETYX.verbose");
  tag_clean(&tag);
  for (const char *tmpl : {"<%= x %>", "a<%= x %>", "a<%= x %><% y %>b",
                           "a<%%>b", ""})
    EXPECT_EQ(etyx_parse_template_1(tmpl, &tag), nullptr) << tmpl;
  EXPECT_EQ(etyx_parse_template_1(nullptr, &tag), nullptr);
  EXPECT_NE(err().find("etyx_parse_template_1: invalid arguments\n"),
            std::string::npos);
}

TEST_F(Etyx, EscapesTheFiveCharactersOfTheModuleLibrary)
{
  Tag value;
  struct { const char *text; const char *html; } cases[] = {
    {"a<b&c", "a&lt;b&amp;c"},
    {"<a href=\"x\" title='y'>", "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;"},
    {"", ""},
    {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
  };
  for (auto &c : cases) {
    tag_init_str_1_alloc(&value, c.text);
    EXPECT_EQ(escaped(value), c.html) << c.text;
    tag_clean(&value);
  }
  EXPECT_EQ(escaped(*tag_init_u8(&value, 42)), "42");
  EXPECT_EQ(err(), "");
}

// The setting is read on every call; a malformed one is reported.
TEST_F(Etyx, EscapesSettingIsReadEachCall)
{
  Tag value, out;
  tag_init_str_1_alloc(&value, "<x>");
  struct { const char *escapes; const char *result; } cases[] = {
    {"[{\"<\", \"[\"}, {\"<\", \"{\"}]", "[x>"},
    {"[]", "<x>"},
    {"1", "html_escape: HTML.escapes is not an associative List\n"},
    {"[{1, \"a\"}]", "html_escape: HTML.escapes: reserved that is not a Str\n"},
    {"[{\"x\", 1}]",
     "html_escape: HTML.escapes: replacement that is not a Str\n"},
    {"[{\"x\", \"\"}]", "html_escape: buf_write_str\n"},
  };
  for (auto &c : cases) {
    std::string def = std::string("defmodule HTML do def escapes = ") +
      c.escapes + " end";
    ASSERT_TRUE(eval(def.c_str(), &out)) << def << err();
    tag_clean(&out);
    std::string s = escaped(value);
    EXPECT_EQ(s == "<NULL>" ? err() : s, c.result) << c.escapes;
  }
  tag_clean(&value);
}

// Entries name characters of any length, first match first; a
// malformed entry fails only the characters no earlier entry names;
// a value of another type is escaped as it converts to text.
TEST_F(Etyx, EscapesMatchWholeCharactersInOrder)
{
  struct { const char *escapes; const char *text; const char *result; }
  cases[] = {
    {"[{\"\u00e9\", \"&eacute;\"}, {\"ab\", \"X\"}, {\"a\", \"&a;\"}]",
     "ab\xc3\xa9.", "&a;b&eacute;."},
    {"[{\"\u00e9\", \"e\"}]", "a\xc3", "html_escape: invalid character\n"},
    {"[{\"<\", \"[\"}, {\">\", \"]\"}, {1, \"a\"}]", "<>", "[]"},
    {"[{\"<\", \"[\"}, {1, \"a\"}]", "<x", 
     "html_escape: HTML.escapes: reserved that is not a Str\n"},
    {"[{1, \"a\"}]", "", ""},
    {"[{\"x\", \"y\"}]", "xx", "yy"},
  };
  for (auto &c : cases) {
    std::string def = std::string("defmodule HTML do def escapes = ") +
      c.escapes + " end";
    Tag out, value;
    ASSERT_TRUE(eval(def.c_str(), &out)) << def << err();
    tag_clean(&out);
    tag_init_str_1_alloc(&value, c.text);
    std::string s = escaped(value);
    EXPECT_EQ(s == "<NULL>" ? err() : s, c.result) << c.escapes;
    tag_clean(&value);
  }
  Tag sym;
  ASSERT_TRUE(eval(":\"x<y\"", &sym)) << err();
  EXPECT_EQ(escaped(sym), "y<y");
  EXPECT_EQ(escaped(*tag_init_u8(&sym, 42)), "42");
}

} // namespace
