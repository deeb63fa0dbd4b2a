// Markdown: HTML as md4c's renderer gives it with raw HTML read as
// text, and the outline-numbered heading list.
#include <string>
#include <vector>
#include <md4c-html.h>
#include "capture.h"
#include "markdown/markdown.h"

namespace {

class Markdown : public Captured {
protected:
  static Str text (const std::string &s)
  {
    Str str;
    str_init(&str, nullptr, s.size(), s.data());
    return str;
  }

  std::vector<std::string> titles (const std::string &markdown)
  {
    Str md = text(markdown);
    List *list = reinterpret_cast<List *>(1);
    EXPECT_EQ(markdown_titles(&md, &list), &list);
    std::vector<std::string> result;
    for (const List *l = list; l; l = list_next(l)) {
      EXPECT_EQ(l->tag.type, TAG_STR);
      result.emplace_back(l->tag.data.str.ptr, l->tag.data.str.size);
    }
    list_delete_all(list);
    return result;
  }

  static void append (const MD_CHAR *text, MD_SIZE size, void *out)
  {
    static_cast<std::string *>(out)->append(text, size);
  }
};

using Titles = std::vector<std::string>;

TEST_F(Markdown, TitlesAreNumberedByOutline)
{
  struct Case { const char *markdown; Titles titles; };
  const Case cases[] = {
    {"# A\n## B\n## C\n# D\n### E\n",
     {"1. A", "1.1. B", "1.2. C", "2. D", "2.0.1. E"}},
    {"## B\n", {"0.1. B"}},
    // A title is the heading's first text run, its blank kept.
    {"# Hello *world*\n", {"1. Hello "}},
    {"Setext\n======\n\ntext *between*\n\n- item\n\nSub\n---\n",
     {"1. Setext", "1.1. Sub"}},
    // A heading without text ends the list.
    {"# A\n#\n# C\n", {"1. A"}},
    {"", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(titles(c.markdown), c.titles) << c.markdown;
  EXPECT_EQ(err(), "markdown_titles_leave_block: tuple_str is not a Str\n");
}

TEST_F(Markdown, LevelCountersWrapAtAByte)
{
  std::string md = "# A\n";
  for (int i = 0; i < 256; i++)
    md += "## x\n";
  Titles t = titles(md);
  ASSERT_EQ(t.size(), 257u);
  EXPECT_EQ(t[255], "1.255. x");
  EXPECT_EQ(t[256], "1.0. x");
}

TEST_F(Markdown, CallbacksRefuseAnotherState)
{
  Tuple small;
  ASSERT_TRUE(tuple_init(&small, 2));
  MD_BLOCK_H_DETAIL h = {1};
  EXPECT_EQ(markdown_titles_enter_block(MD_BLOCK_H, &h, &small), -1);
  EXPECT_EQ(markdown_titles_leave_block(MD_BLOCK_H, &h, &small), -1);
  EXPECT_EQ(markdown_titles_text(MD_TEXT_NORMAL, "x", 1, &small), -1);
  tuple_clean(&small);
  EXPECT_EQ(err(), "markdown_titles_enter_block: invalid tuple\n"
                   "markdown_titles_leave_block: invalid tuple\n"
                   "markdown_titles_text: invalid tuple\n");
}

// CommonMark without extensions; raw HTML comes out as text. The
// expected texts are md4c's own, recorded from its renderer with the
// same flags, and checked against it again here.
TEST_F(Markdown, RendersAsMd4c)
{
  struct Case { const char *markdown; const char *html; };
  const Case cases[] = {
    {"", ""},
    {"# A\n", "<h1>A</h1>\n"},
    {"*em* and **strong**\n",
     "<p><em>em</em> and <strong>strong</strong></p>\n"},
    {"- a\n- b\n", "<ul>\n<li>a</li>\n<li>b</li>\n</ul>\n"},
    {"1. a\n2. b\n", "<ol>\n<li>a</li>\n<li>b</li>\n</ol>\n"},
    {"    code\n", "<pre><code>code\n</code></pre>\n"},
    {"```\nx < y\n```\n", "<pre><code>x &lt; y\n</code></pre>\n"},
    {"> q\n", "<blockquote>\n<p>q</p>\n</blockquote>\n"},
    {"`c`\n", "<p><code>c</code></p>\n"},
    {"a  \nb\n", "<p>a<br>\nb</p>\n"},
    {"***\n", "<hr>\n"},
    {"[x](http://e.org \"t\")\n",
     "<p><a href=\"http://e.org\" title=\"t\">x</a></p>\n"},
    {"a & b < c &amp;\n", "<p>a &amp; b &lt; c &amp;</p>\n"},
    // No extensions: tables and strike-through stay text.
    {"| a |\n|---|\n| b |\n", "<p>| a |\n|---|\n| b |</p>\n"},
    {"~~s~~\n", "<p>~~s~~</p>\n"},
    // Raw HTML, as a block and as a span, is escaped.
    {"<script>alert(1)</script>\n",
     "<p>&lt;script&gt;alert(1)&lt;/script&gt;</p>\n"},
    {"x <img src=x onerror=alert(1)> y\n",
     "<p>x &lt;img src=x onerror=alert(1)&gt; y</p>\n"},
  };
  for (const Case &c : cases) {
    std::string source = c.markdown;
    Str md = text(source);
    Str html;
    ASSERT_EQ(markdown_to_html_str(&md, &html), &html) << c.markdown;
    std::string got(html.ptr, html.size);
    str_clean(&html);
    EXPECT_EQ(got, c.html) << c.markdown;
    std::string md4c;
    ASSERT_EQ(md_html(md.ptr, md.size, append, &md4c, MD_FLAG_NOHTML, 0), 0);
    EXPECT_EQ(got, md4c) << c.markdown;
  }
  EXPECT_EQ(err(), "");
}

} // namespace
