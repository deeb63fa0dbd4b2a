// The value access and conversion builtins, called as the module
// library binds them.
#include <unistd.h>
#include "control_fixture.h"

namespace {

// Each test calls the C builtins straight with cells it builds here, or goes through run, and then
// compares both the printed value and the captured error text.
class TyxValue : public ControlTest {
protected:
  // The value at a key path, both read from text, printed; "<failed>"
  // when the access fails.
  std::string access (const char *value, const char *path)
  {
    // The path must read as a list, since its plist member is passed on with no check of the
    // cell's type.
    Tag v = {}, p = form(path), out = {};
    EXPECT_TRUE(eval(value, &v)) << value << "\n" << err();
    std::string s = "<failed>";
    // The result is printed and released after a success only; a failed access leaves the marker
    // text in s. The value and the path are released either way.
    if (tyx_access(&v, &p.data.plist, &out)) {
      s = print(out);
      tag_clean(&out);
    }
    tag_clean(&v);
    tag_clean(&p);
    return s;
  }
};

TEST_F(TyxValue, AccessFollowsTheKeyPath)
{
  struct Case {
    const char *value, *path, *result;
  };
  // Each key is applied to what the key before it gave. For [1, 1, 0], position 1 gives [3, [4,
  // 5]], position 1 of that gives [4, 5], and position 0 gives 4. In a list of pairs, :b picks the
  // paired value while 1 picks the whole tuple. An empty path gives the value itself.
  const Case cases[] = {
    {"%{a: [1, 2]}", "[:a, 0]", "1"},
    {"%{a: %{b: %{c: 3}}}", "[:a, :b, :c]", "3"},
    {"%{a: 1}", "[:z]", "void"},
    {"[[1, 2], [3, [4, 5]]]", "[1, 1, 0]", "4"},
    {"[{:a, 1}, {:b, [7, 8]}]", "[:b, 1]", "8"},
    {"[{:a, 1}, {:b, 2}]", "[1]", "{:b, 2}"},
    {"[1, 2]", "[:x]", "void"},
    // A fraction is cut to its position.
    {"[:a, :b, :c]", "[1.5]", ":b"},
    {"\"héllo\"", "[1]", "'é'"},
    {"(U8[]) {{1, 2}, {3, 4}}", "[1, 0]", "3"},
    {"12", "[:a]", "void"},
    {"[1, 2]", "[]", "[1,\n 2]"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(access(c.value, c.path), c.result) << c.value << c.path;
  // A last key that is not found counts as an answer, void, so the cases above must leave no
  // report.
  EXPECT_EQ(err(), "");
}

TEST_F(TyxValue, AccessReportsWhatAContainerRefuses)
{
  // A deeper key after a missing one is reported, then positions are
  // tried: the key is no number, so void.
  EXPECT_EQ(access("[{:a, [{:b, 2}]}]", "[:c, :b]"), "void");
  EXPECT_EQ(err(), "alist_access: alist_get(List, :c)\n");
  EXPECT_EQ(access("[1, 2]", "[5]"), "<failed>");
  EXPECT_EQ(err(), "list_at: position exceeds list length\n");
  // The missing :z gave void when it was the last key; here :y is still to be looked up in it, so
  // the access fails.
  EXPECT_EQ(access("%{a: 1}", "[:z, :y]"), "<failed>");
  EXPECT_EQ(err(), "map_access: map_get(Map, :z)\n");
}

TEST_F(TyxValue, StructsByMember)
{
  // The type has to exist before the literals below are evaluated. Its members give one default
  // without a cast, one of a fixed wider type and one Tag that can hold a value of another type.
  ASSERT_NE(run("defmodule Point do\n"
                "  defstruct [x: 0, y: (U16) 0, m: (Tag) ?]\n"
                "end"), "<failed>") << err();
  EXPECT_EQ(access("%Point{x: 1, y: (U16) 2}", "[:y]"), "(U16) 2");
  // The path leaves the struct through m and goes on in the map, then in the list: %{k: [5]}, [5],
  // 5.
  EXPECT_EQ(access("%Point{m: %{k: [5]}}", "[:m, :k, 0]"), "5");
  EXPECT_EQ(access("%Point{}", "[1]"), "<failed>");
  EXPECT_EQ(err(), "struct_access: key is not a Sym: (Point, 1)\n");
  // A member the type lacks, and a struct literal not yet evaluated,
  // which has no data block.
  EXPECT_EQ(access("%Point{}", "[:z]"), "<failed>");
  EXPECT_EQ(err(), "map_get_var_type: key not found in Map:\n:z\n"
                   "struct_access: struct_access_sym(Point, :z)\n");
  EXPECT_EQ(access("quote %Point{x: 1}", "[:x]"), "<failed>");
  EXPECT_EQ(err(), "struct_get_w: struct is not allocated\n"
                   "struct_access: struct_access_sym(Point, :x)\n");

  Tag p, put = {};
  ASSERT_TRUE(eval("%Point{x: 1}", &p));
  const Sym *x = sym_1("x");
  Tag seven;
  tag_init_u8(&seven, 7);
  // The put gives a new struct and leaves p as it was, so both are printed, and both are released
  // at the end.
  ASSERT_EQ(tyx_struct_put(&p, &x, &seven, &put), &put);
  EXPECT_EQ(print(put), "%Point{x: 7,\n       y: (U16) 0,\n       m: ?}");
  EXPECT_EQ(print(p), "%Point{x: 1,\n       y: (U16) 0,\n       m: ?}");
  EXPECT_EQ(tyx_struct_put(&seven, &x, &seven, &put), nullptr);
  EXPECT_EQ(err(), "tyx_struct_put: not a struct\n");
  Uw offset;
  const Sym *point = sym_1("Point"), *y = sym_1("y"), *z = sym_1("z");
  ASSERT_EQ(tyx_offsetof(&point, &y, &offset), &offset);
  // The one-byte x fills offset 0, and the two-byte y needs an even offset, so it starts at 2.
  EXPECT_EQ(offset, 2u);
  // A member that does not exist gives null here without a report, unlike the access above.
  EXPECT_EQ(tyx_offsetof(&point, &z, &offset), nullptr);
  EXPECT_EQ(err(), "");
  tag_clean(&p);
  tag_clean(&put);
}

TEST_F(TyxValue, ArraysListsAndNumbers)
{
  Tag a = {}, out = {};
  ASSERT_TRUE(eval("(U8[]) {{1, 2, 3}, {4, 5, 6}}", &a));
  Tag index;
  tag_init_u8(&index, 1);
  // Dimensions are numbered from zero. The array has 2 rows of 3, so index 1 gives 3 and index 2
  // is already past the end.
  ASSERT_EQ(tyx_array_dimension(&a.data.array, &index, &out), &out);
  EXPECT_EQ(print(out), "(Uw) 3");
  tag_init_u8(&index, 2);
  EXPECT_EQ(tyx_array_dimension(&a.data.array, &index, &out), nullptr);
  EXPECT_EQ(err(), "tyx_array_dimension: index out of bounds\n");
  tag_clean(&a);

  // The empty list is a null pointer, and its length is a real answer, 0 in a U8 cell, not a
  // failure.
  List *empty = nullptr;
  ASSERT_EQ(tyx_plist_length(&empty, &out), &out);
  EXPECT_EQ(out.type, TAG_U8);
  EXPECT_EQ(out.data.u8, 0);
  EXPECT_EQ(run("List.length([1, 2, 3])"), "3");
  // After the reduction 300 prints without a type, whereas the Uw 3 above kept its prefix.
  EXPECT_EQ(run("integer_reduce((Uw) 300)"), "300");
  EXPECT_EQ(run("tag_type([])"), "(U32) 22");
  // A Str may own memory that has to be released; a U8 is just its number.
  EXPECT_EQ(run("must_clean(Str)"), "true");
  EXPECT_EQ(run("must_clean(U8)"), "false");
}

TEST_F(TyxValue, Puts)
{
  Tag a, ten;
  tag_init_str_1(&a, nullptr, "a");
  tag_init_u8(&ten, 10);
  // The returned size counts the newline too: one character and its end give 2, two and their end
  // give 3.
  EXPECT_EQ(tyx_puts(&a), 2);
  EXPECT_EQ(tyx_puts(&ten), 3);
  EXPECT_EQ(out(), "a\n10\n");
}

TEST_F(TyxValue, ParseTagReadsExactlyOneValue)
{
  Str text;
  Tag t = {};
  str_init_1(&text, nullptr, "12");
  ASSERT_EQ(tyx_parse_tag(&t, &text), &t);
  EXPECT_EQ(print(t), "12");
  str_init_1(&text, nullptr, "1 2");
  // The 9 is a mark: it must still be there after the failure and after the empty text, which
  // shows that neither wrote to t.
  tag_init_u8(&t, 9);
  EXPECT_EQ(tyx_parse_tag(&t, &text), nullptr);
  // Reading stops after the first value, having used 1 of the 3 bytes, and a rest makes the whole
  // call fail.
  EXPECT_EQ(err(), "tyx_parse_tag: invalid tag: 1 != 3\n");
  EXPECT_EQ(t.data.u8, 9);
  // Nothing to read: success, and dest is not written.
  str_init_1(&text, nullptr, "");
  ASSERT_EQ(tyx_parse_tag(&t, &text), &t);
  EXPECT_EQ(t.data.u8, 9);
}

TEST_F(TyxValue, BufReaders)
{
  Buf *buf = buf_new_alloc(64);
  // One complete line and the start of another, so that the line reader and the read-everything
  // call each have something to take.
  buf_write_1(buf, "ab\ncd");
  Str line = {};
  ASSERT_EQ(tyx_buf_read_line(buf, &line), &line);
  EXPECT_EQ(std::string(line.ptr, line.size), "ab");
  str_clean(&line);
  // No complete line: success, nothing read, dest not written.
  Str rest = {};
  ASSERT_EQ(tyx_buf_read_line(buf, &rest), &rest);
  EXPECT_EQ(rest.ptr, nullptr);
  ASSERT_EQ(tyx_buf_read_to_str(buf, &rest), &rest);
  EXPECT_EQ(std::string(rest.ptr, rest.size), "cd");
  str_clean(&rest);

  // Over a source that has ended: the last line without its end, then
  // the end, told as a failure (none) and as void.
  for (bool as_tag : {false, true}) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // The four bytes fit in the pipe without a reader. Closing the write end afterwards lets the
    // reader meet the end of the source; with it open, the last read would wait forever.
    ASSERT_EQ(write(fds[1], "a\n\nb", 4), 4);
    close(fds[1]);
    Buf in;
    buf_init_alloc(&in, 16);
    buf_fd_open_r(&in, fds[0]);
    std::string lines;
    // Three lines and one read beyond them: a, the blank line, b, then the end. The blank line
    // must come as an empty string and not be taken for the end.
    for (int i = 0; i < 4; i++) {
      if (as_tag) {
        Tag t = {};
        ASSERT_EQ(tyx_buf_read_line_tag(&in, &t), &t);
        lines += t.type == TAG_STR ? std::string(t.data.str.ptr, t.data.str.size)
          + "|" : "<void>";
        tag_clean(&t);
      }
      else {
        // Zeroed first, because str_clean runs on it even when the read gave nothing.
        Str l = {};
        if (tyx_buf_read_line(&in, &l) != &l)
          lines += "<none>";
        else
          lines += std::string(l.ptr, l.size) + "|";
        str_clean(&l);
      }
    }
    EXPECT_EQ(lines, as_tag ? "a||b|<void>" : "a||b|<none>");
    buf_fd_close(&in);
    buf_clean(&in);
    close(fds[0]);
  }

  // Here text after the value is no error, unlike with tyx_parse_tag: the reader takes [1] and
  // leaves the rest in the Buf.
  buf_write_1(buf, "[1] x");
  Tag t = {};
  ASSERT_EQ(tyx_buf_parse_tag(buf, &t), &t);
  EXPECT_EQ(print(t), "[1]");
  tag_clean(&t);
  buf_delete(buf);
}

} // namespace
