// A Str cut into a List of Strs: at a separator, at any of several,
// and into words.
#include <string>
#include <vector>
#include "capture.h"

namespace {

class StrSplit : public Captured {};

// The tests do not clean the Str made here; they pass literals or table texts that outlive its
// use.
Str lit (const char *t)
{
  Str s;
  str_init_1(&s, nullptr, t);
  return s;
}

// The elements' texts; deletes the list.
std::vector<std::string> texts (List *list)
{
  std::vector<std::string> r;
  for (List *l = list; l; l = list_next(l)) {
    EXPECT_EQ(l->tag.type, TAG_STR);
    // Built from pointer and size, with a stand-by text for a null pointer.
    r.emplace_back(l->tag.data.str.ptr ? l->tag.data.str.ptr : "",
                   l->tag.data.str.size);
  }
  list_delete_all(list);
  return r;
}

using Pieces = std::vector<std::string>;

TEST_F(StrSplit, AtASeparator)
{
  // Each separator found adds one piece: three commas in "a,b,,c" give four pieces, and a
  // separator at the end adds an empty one. Without a match the whole text is the only piece.
  struct { const char *src, *sep; Pieces want; } cases[] = {
    {"a,b,,c", ",", {"a", "b", "", "c"}},
    {"a,", ",", {"a", ""}},
    {"", ",", {""}},
    {"k=v", "=", {"k", "v"}},
    {"k=v", ";", {"k=v"}},
    {"a::b::", "::", {"a", "b", ""}},
    {"a,b", "", {"a,b"}},
  };
  for (auto &c : cases) {
    Str src = lit(c.src), sep = lit(c.sep);
    List *list = nullptr;
    ASSERT_TRUE(str_split(&src, &sep, &list)) << c.src;
    EXPECT_EQ(texts(list), c.want) << c.src;
  }
  EXPECT_EQ(err(), "");
}

// An empty piece ends the cutting, as documented.
TEST_F(StrSplit, AtAnyOfSeparators)
{
  Tag seps = {};
  ASSERT_TRUE(tag_init_1(&seps, "[\";\", \", \"]"));
  // In "a;;b" the first cut leaves ";b". The next piece would be empty, so the cutting stops there
  // and ";b" is kept whole as the last piece.
  struct { const char *src; Pieces want; } cases[] = {
    {"a;b", {"a", "b"}},
    {"a, b;c", {"a", "b", "c"}},
    {"a;;b", {"a", ";b"}},
  };
  for (auto &c : cases) {
    Str src = lit(c.src);
    List *list = nullptr;
    ASSERT_TRUE(str_split_list(&src, &seps.data.plist, &list)) << c.src;
    EXPECT_EQ(texts(list), c.want) << c.src;
  }
  // The single report comes from "a;;b", which still succeeds.
  EXPECT_EQ(err(), "buf_read_until_list_into_str: buf_read_to_str\n");
  // Unlike str_split, a text that ends in a separator fails here, and the list stays null.
  for (const char *none : {"", "a;"}) {
    Str src = lit(none);
    List *list = nullptr;
    EXPECT_EQ(str_split_list(&src, &seps.data.plist, &list), nullptr);
    EXPECT_EQ(list, nullptr);
  }
  tag_clean(&seps);
}

TEST_F(StrSplit, Words)
{
  // Runs of spaces and punctuation count as one cut. Leading blanks stay with the first word,
  // trailing ones are dropped, and accented letters do not end a word.
  struct { const char *src; Pieces want; } cases[] = {
    {"one two  three", {"one", "two", "three"}},
    {"  hi, there", {"  hi", "there"}},
    {"hi there!", {"hi", "there"}},
    {"hi  ", {"hi"}},
    {"...", {"..."}},
    {"", {}},
    {"été à", {"été", "à"}},
  };
  for (auto &c : cases) {
    Str src = lit(c.src);
    List *list = nullptr;
    ASSERT_TRUE(str_split_words(&src, &list)) << c.src;
    EXPECT_EQ(texts(list), c.want) << c.src;
  }
}

} // namespace
