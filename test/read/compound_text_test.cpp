// Lists, maps, tuples, structs, arrays, pointers, variables, cells and
// times: read from text and printed back.
#include <string>
#include "capture.h"
#include "values.h"

namespace {

// Values go through parse() and print(), which also check that no buffer save is left over and
// that the size twin agrees with the printer. round() chains them twice, and define() stores the
// struct types that "%Name{...}" texts need.
class CompoundText : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    // Struct types are looked up as facts, so the store must exist before define() runs. TearDown
    // deletes it before the base fixture goes.
    env_->facts = facts_new();
  }
  void TearDown () override
  {
    facts_delete(env_->facts);
    Captured::TearDown();
  }

  Sw parse (const std::string &text, Tag *tag)
  {
    // The buffer is gone when this returns, so the tag must not depend on the text it was read
    // from. The caller cleans the tag after a positive answer.
    Buf buf;
    buf_init_alloc(&buf, text.size() + 1);
    buf_write_1(&buf, text.c_str());
    Sw r = buf_parse_tag(&buf, tag);
    // Readers save their position to be able to go back. A save still linked here, after success
    // or failure, was not undone by its reader.
    EXPECT_EQ(buf.save, nullptr);
    buf_clean(&buf);
    return r;
  }

  // The printed text at a starting column; the twin must agree.
  std::string print (const Tag *tag, Sw column = 0)
  {
    Buf buf;
    buf_init_alloc(&buf, 1 << 14);
    buf.pretty.column = column;
    // The twin starts from the same column as the buffer, because the indentation after each line
    // break, and with it the size, depends on the column.
    Pretty pretty = {0, column};
    Sw r = buf_inspect_tag(&buf, tag);
    std::string text = buf_text(&buf);
    EXPECT_EQ(buf_inspect_tag_size(&pretty, tag), r) << text;
    EXPECT_EQ(static_cast<Uw>(r), text.size()) << text;
    // Printing nested values moves the base column, which must be back at 0 at the end.
    EXPECT_EQ(buf.pretty.base_column, 0);
    buf_clean(&buf);
    return text;
  }

  // Reads the text whole and prints it; the printed text reads back
  // to the same text again.
  std::string round (const std::string &text)
  {
    Tag tag = {};
    Sw r = parse(text, &tag);
    EXPECT_EQ(r, static_cast<Sw>(text.size())) << text << "\n" << err();
    // Nothing was read, so there is no value to print; the expectation above has already recorded
    // the failure.
    if (r <= 0)
      return "";
    std::string printed = print(&tag);
    tag_clean(&tag);
    Tag again = {};
    // The printed form must be stable even where it differs from the source: "(U8*) 0" prints as
    // "(U8*) 0x0", and that text prints as itself.
    EXPECT_EQ(parse(printed, &again), static_cast<Sw>(printed.size()))
      << printed << "\n" << err();
    EXPECT_EQ(print(&again), printed);
    tag_clean(&again);
    return printed;
  }

  // A struct type for module M from "{key, default}" pairs, stored as
  // the fact (M, :struct_type, type).
  void define (const char *module, const char *spec)
  {
    List *list = list_new_1(spec);
    // A failed ASSERT returns from this helper only; the calling test goes on and fails at its
    // first use of the type.
    ASSERT_TRUE(list) << err();
    Tag type = {};
    ASSERT_TRUE(tag_init_pstruct_type(&type, sym_1(module), list)) << err();
    // The list can go as soon as the type is built, and the type's tag once the fact is added:
    // neither is needed for later lookups.
    list_delete_all(list);
    Tag s = {}, p = {};
    tag_init_psym(&s, sym_1(module));
    tag_init_psym(&p, sym_1("struct_type"));
    ASSERT_TRUE(facts_add_tags(env_->facts, &s, &p, &type)) << err();
    tag_clean(&type);
  }
};

TEST_F(CompoundText, ReadAndPrintBack)
{
  // Continuation lines align under the first element, so in "[a: [1, 2]]" the 2 stands below the
  // 1, after five spaces. Maps print in key order, not source order: 3 comes before the symbol "x
  // y". A tail that is itself a list joins the list, and the cast before a cow is not printed.
  struct { const char *text, *printed; } cases[] = {
    {"[]", "[]"},
    {"[1, 2, 3]", "[1,\n 2,\n 3]"},
    {"[1, 2 | 3]", "[1,\n 2 | 3]"},
    {"[1 | [2, 3]]", "[1,\n 2,\n 3]"},
    {"[a: 1, b: 2]", "[a: 1,\n b: 2]"},
    {"[\"a b\": 1]", "[\"a b\": 1]"},
    {"[a: [1, 2]]", "[a: [1,\n     2]]"},
    {"[{:a, :b, :c}]", "[{:a, :b, :c}]"},
    {"%{}", "%{}"},
    {"%{a: 1, \"b\" => 2}", "%{a: 1,\n  \"b\" => 2}"},
    {"%{\"x y\": 1, 3 => 4}", "%{3 => 4,\n  \"x y\": 1}"},
    {"{1, 2}", "{1, 2}"},
    {"{:a, [1, 2], %{b: 1}}", "{:a, [1,\n      2], %{b: 1}}"},
    {"(U8[]) {}", "(U8[]) {}"},
    {"(U8[]) {1, 2, 3}", "(U8[]) {1, 2, 3}"},
    {"(U8[]) {{1, 2}, {3, 4}}", "(U8[]) {{1, 2},\n        {3, 4}}"},
    {"(U8[]) {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}",
     "(U8[]) {{{1, 2},\n         {3, 4}},\n        {{5, 6},\n         {7, 8}}}"},
    {"(U16[]) {1, 2}", "(U16[]) {1, 2}"},
    {"(U8) ?", "(U8) ?"},
    {"?", "?"},
    {"cow 1", "cow 1"},
    {"(U8) cow 1", "cow 1"},
    {"(U8*) 0", "(U8*) 0x0"},
    {"(U8**) 0x0", "(U8**) 0x0"},
    {"(Ptr) 0", "(Ptr) 0x0"},
    {"(PtrFree) 0", "(PtrFree) 0x0"},
    {"%Time{}", "%Time{}"},
    {"%Time{tv_sec: 1, tv_nsec: 2}", "%Time{tv_sec: 1, tv_nsec: 2}"},
    {"%Time{tv_nsec: 2 tv_sec: 1}", "%Time{tv_sec: 1, tv_nsec: 2}"},
    {"%Time{tv_sec: [1]}", "%Time{tv_sec: [1]}"},
  };
  for (auto &c : cases)
    EXPECT_EQ(round(c.text), c.printed) << c.text;
  EXPECT_EQ(err(), "");
}

TEST_F(CompoundText, ValuesRead)
{
  Tag t = {};
  ASSERT_EQ(parse("[1, 2 | 3]", &t), 10);
  ASSERT_EQ(t.type, TAG_PLIST);
  const List *second = list_next(t.data.plist);
  ASSERT_TRUE(second);
  // The element after the bar is kept as the last node's next tag, here a number instead of a
  // list.
  EXPECT_EQ(second->next.type, TAG_U8);
  tag_clean(&t);

  ASSERT_EQ(parse("[a: 1, b: 2]", &t), 12);
  // "a: 1" is shorthand for the tuple {:a, 1}. The reference points into t and ends with the
  // tag_clean below.
  const Tag &pair = t.data.plist->tag;
  ASSERT_EQ(pair.type, TAG_TUPLE);
  EXPECT_EQ(pair.data.tuple.tag[0].data.psym, sym_1("a"));
  tag_clean(&t);

  // Keys are held in the order of values, duplicates kept.
  ASSERT_EQ(parse("%{a: 1, a: 2}", &t), 13);
  EXPECT_EQ(t.data.map.count, 2u);
  tag_clean(&t);

  ASSERT_EQ(parse("(U8[]) {{1, 2, 3}, {4, 5, 6}}", &t), 29);
  const Array &a = t.data.array;
  ASSERT_EQ(a.dimension_count, 2u);
  // The outer dimension has 2 rows of 3 bytes each, the inner one items of 1 byte, so the count
  // and the size are both 2 * 3 = 6.
  EXPECT_EQ(a.dimensions[0].count, 2u);
  EXPECT_EQ(a.dimensions[0].item_size, 3u);
  EXPECT_EQ(a.dimensions[1].item_size, 1u);
  EXPECT_EQ(a.count, 6u);
  EXPECT_EQ(a.size, 6u);
  EXPECT_EQ(a.tag[5].data.u8, 6);
  tag_clean(&t);

  ASSERT_EQ(parse("(U8*) 0x0", &t), 9);
  // Types are compared by address: reading "U8" must yield the global symbol itself and not an
  // equal copy.
  EXPECT_EQ(t.data.pointer.target_type, &g_sym_U8);
  tag_clean(&t);

  ASSERT_EQ(parse("(U8) cow 1", &t), 10);
  EXPECT_EQ(t.data.pcow->type, &g_sym_U8);
  tag_clean(&t);
  EXPECT_EQ(err(), "");
}

TEST_F(CompoundText, NotThisConstruct)
{
  // Each text breaks one rule of a compound form, such as a comma before the closing bracket, a
  // missing comma or a tuple of one element.
  const char *texts[] = {"%{a: 1,}", "%{a: 1 b: 2}", "{1}", "{1, 2,}",
                         "(U8)?", "cowboy", "% Point{}", "(U8) {1, 2}",
                         "(U8 *) 0x10", "(PtrFree) 0x1f"};
  for (const char *text : texts) {
    Tag t = {};
    Sw r = parse(text, &t);
    // A failed read passes, and so does one that stops early, for instance after a name; only a
    // tag read from the whole text has its type checked.
    if (r > 0) {
      // The whole text may still read as another form: a call, a
      // name or a block, never as the compound value.
      if (r == static_cast<Sw>(strlen(text)))
        EXPECT_TRUE(t.type == TAG_PCALL || t.type == TAG_IDENT ||
                    t.type == TAG_DO_BLOCK) << text;
      tag_clean(&t);
    }
  }
}

TEST_F(CompoundText, Failures)
{
  Tag t = {};
  // After a comma another element is owed, so this is an error and not merely a text that is no
  // list.
  EXPECT_EQ(parse("[1, ]", &t), -1);
  // err() empties what it returns, so the text is kept for the two searches.
  std::string e = err();
  EXPECT_EQ(e.find("buf_parse_list_tag: buf_parse_tag\n"), 0u) << e;
  EXPECT_NE(e.find("buf_parse_list: buf_parse_list_tag < 0\n"),
            std::string::npos) << e;

  EXPECT_EQ(parse("[1 2]", &t), -1);
  EXPECT_EQ(err().find("buf_parse_list: invalid list:\n"), 0u);

  // The first row fixes the length at 2, and the second has 1, the number in the message. Each
  // level reports as it unwinds, innermost first.
  EXPECT_EQ(parse("(U8[]) {{1, 2}, {3}}", &t), -1);
  EXPECT_EQ(err(),
            "buf_parse_array_dimensions_rec: dimension mismatch: (Uw) 1\n"
            "buf_parse_array_dimensions_rec: restore\n"
            "buf_parse_array_dimensions_rec: buf_parse_array_dimensions_rec\n"
            "buf_parse_array_dimensions_rec: restore\n"
            "buf_parse_array_dimensions: buf_parse_array_dimensions_rec: -1\n");

  // The literal 1 reads as a U8 and is not converted to the type in the cast.
  EXPECT_EQ(parse("(S32) cow 1", &t), -1);
  EXPECT_EQ(err(), "buf_parse_cow: type mismatch: S32 != U8");

  // The text is read whole, but the address is dropped: the value is null and only a warning is
  // left.
  EXPECT_EQ(parse("(Ptr) 0x1f", &t), 10);
  EXPECT_EQ(t.data.ptr, nullptr);
  // The operator reader tries the text first and then gives it back,
  // so the warning may come more than once.
  EXPECT_EQ(err().find("buf_parse_ptr: non-null Ptr 0x1f\n"), 0u);

  EXPECT_EQ(parse("%Time{seconds: 1}", &t), -1);

  // No struct type Point is defined in this test, and that answers -2, not -1. The message is
  // searched for anywhere because reports of the read above may still stand before it.
  EXPECT_EQ(parse("%Point{}", &t), -2);
  EXPECT_NE(err().find("buf_parse_struct: struct_init(Point)\n"),
            std::string::npos);
}

// Comment lines stand wherever white space may inside brackets.
TEST_F(CompoundText, CommentLinesInsideBrackets)
{
  // A comment runs to the end of its line, so in these texts the closing bracket follows on a
  // later line.
  struct { const char *text, *printed; } cases[] = {
    {"[\n  1, # one\n  2\n]", "[1,\n 2]"},
    {"[\n  1\n  # c\n]", "[1]"},
    {"[ \n# c\n ]", "[]"},
    {"%{a: 1,\n  # c\n  b: 2}", "%{a: 1,\n  b: 2}"},
    {"{1,\n# c\n2}", "{1, 2}"},
  };
  for (auto &c : cases) {
    Tag t = {};
    ASSERT_EQ(parse(c.text, &t), static_cast<Sw>(strlen(c.text)))
      << c.text << "\n" << err();
    EXPECT_EQ(print(&t), c.printed);
    tag_clean(&t);
  }
}

TEST_F(CompoundText, NestedLayoutAtAColumn)
{
  Tag t = {};
  ASSERT_GT(parse("[:a, :b, :c]", &t), 0);
  // Starting at column 5, the elements begin at column 6, after the bracket, and the following
  // lines are indented by six spaces.
  EXPECT_EQ(print(&t, 5), "[:a,\n      :b,\n      :c]");
  tag_clean(&t);
  ASSERT_GT(parse("%{a: [1, 2], b: {1, 2}}", &t), 0);
  EXPECT_EQ(print(&t), "%{a: [1,\n      2],\n  b: {1, 2}}");
  tag_clean(&t);
}

TEST_F(CompoundText, Structs)
{
  // The defaults are plain 0, and the third key has a space, so it must be quoted when printed.
  define("Point", "[{:x, 0}, {:y, 0}, {:\"a b\", 0}]");
  EXPECT_EQ(round("%Point{}"), "%Point{}");
  // Fields print in the order of the type, not of the text, and those that were not given are left
  // out.
  EXPECT_EQ(round("%Point{y: 2, x: 1}"), "%Point{x: 1,\n       y: 2}");
  EXPECT_EQ(round("%Point{y: 2}"), "%Point{y: 2}");
  EXPECT_EQ(round("%Point{\"a b\": [1, 2]}"),
            "%Point{\"a b\": [1,\n               2]}");
  Tag t = {};
  // A key the type does not have is skipped along with its value and without a message; the err()
  // below holds only the reports of the next read.
  ASSERT_EQ(parse("%Point{z: 1}", &t), 12);
  EXPECT_EQ(print(&t), "%Point{}");
  tag_clean(&t);
  EXPECT_EQ(parse("%Point{\"x\" => 1}", &t), -2);
  EXPECT_EQ(err(), "struct_init_from_lists: key that is not a symbol: Str\n"
            "buf_parse_struct: struct_init_from_lists Point.\n");
  EXPECT_EQ(err(), "");
}

TEST_F(CompoundText, StructTypeAndArrayLayout)
{
  // The casts matter: Uw defaults make both fields 8 bytes wide, hence offsets 0 and 8 and a size
  // of 16.
  define("M", "[{:a, (Uw) 0}, {:b, (Uw) 0}]");
  StructType *st = nullptr;
  ASSERT_TRUE(pstruct_type_find(sym_1("M"), &st) && st);
  Tag t = {};
  t.type = TAG_PSTRUCT_TYPE;
  t.data.pstruct_type = st;
  EXPECT_EQ(print(&t),
            "%StructType{module: M,\n"
            "            map: %{a: (Uw) 0,\n"
            "                   b: (Uw) 0},\n"
            "            offset: (Uw[]) {0, 8},\n"
            "            size: (Uw) 16}");
}

// Text must not turn into live addresses unless native code is
// trusted.
TEST_F(CompoundText, AddressesFromText)
{
  Tag t = {};
  // Non-null addresses are read only at securelevel 0, so this half runs only when the process is
  // still at that level.
  if (securelevel(0) == 0) {
    ASSERT_EQ(parse("(U8*) 0x10", &t), 10);
    EXPECT_EQ(t.data.pointer.ptr, reinterpret_cast<void *>(0x10));
    EXPECT_EQ(print(&t), "(U8*) 0x10");
    tag_clean(&t);
    // The z runs on from the digits, so the text is not a variable's address.
    EXPECT_EQ(parse("?0x1fz", &t), 0);
  }
  // The block runs in a child process, so the raised level ends with it and other tests keep
  // theirs. A null address still reads there, and the exit status is 0 only if the answers and
  // both messages match.
  EXPECT_EXIT({
      securelevel(1);
      Tag u = {};
      bool ok = parse("(U8*) 0x10", &u) == -1 && parse("?0x1f", &u) == -1 &&
        parse("(U8*) 0", &u) == 7;
      std::string e = err();
      exit(ok && e == "buf_parse_pointer: non-null address refused above"
           " securelevel 0\nbuf_parse_pvar: variable address refused above"
           " securelevel 0\n" ? 0 : 1);
    }, ::testing::ExitedWithCode(0), "");
}

TEST_F(CompoundText, BoolPointers)
{
  Tag t = {};
  ASSERT_GT(parse("(Ptr) 0", &t), 0);
  // With this flag a pointer prints as 0 or 1, which keeps real addresses out of the output. It is
  // consulted at printing time: the same tag prints as 0x0 once the flag is cleared.
  env_->bool_ptr = true;
  EXPECT_EQ(print(&t), "(Ptr) 0");
  void *p = &t;
  Tag u = {};
  u.type = TAG_PTR;
  u.data.ptr = p;
  EXPECT_EQ(print(&u), "(Ptr) 1");
  env_->bool_ptr = false;
  EXPECT_EQ(print(&t), "(Ptr) 0x0");
  Tag f = {};
  f.type = TAG_PFACTS;
  f.data.pfacts = env_->facts;
  // The address differs from run to run, so only the fixed 11 characters before it are compared.
  EXPECT_EQ(print(&f).substr(0, 11), "(Facts*) 0x");
}

TEST_F(CompoundText, BoundVariable)
{
  Tag t = {};
  ASSERT_GT(parse("(U8) ?", &t), 0);
  Tag three = {};
  tag_init_u8(&three, 3);
  // An unbound variable prints as "(U8) ?"; once set, its value follows the equals sign.
  ASSERT_TRUE(var_set(t.data.pvar, &three));
  EXPECT_EQ(print(&t), "(U8) ? = 3");
  tag_clean(&t);
}

TEST_F(CompoundText, FromCStrings)
{
  List *l = list_new_1("[1, 2]");
  ASSERT_TRUE(l);
  EXPECT_EQ(list_length(l), 2);
  list_delete_all(l);
  // These constructors demand that the whole string be the value: a valid list followed by
  // anything else gives null.
  EXPECT_EQ(list_new_1("[1, 2] x"), nullptr);
  EXPECT_EQ(err(), "list_new_1: invalid list\n");

  Tuple tuple;
  EXPECT_EQ(tuple_init_1(&tuple, "{1, 2} x"), nullptr);
  // The numbers are the string's length, 8, and the bytes read, 6. The map message below has them
  // the other way round, with the answer 0 before the length 8.
  EXPECT_EQ(err(), "tuple_init_1: invalid tuple: \"{1, 2} x\", 8 != 6\n");
  ASSERT_TRUE(tuple_init_1(&tuple, "{1, 2}"));
  tuple_clean(&tuple);

  Map map;
  EXPECT_EQ(map_init_1(&map, "%{a: 1,}"), nullptr);
  EXPECT_EQ(err(), "map_init_1: invalid map: \"%{a: 1,}\" => 0 != 8\n");
  Tag m = {};
  ASSERT_TRUE(tag_init_map_1(&m, "%{a: 1}"));
  tag_clean(&m);

  Var *var = nullptr;
  ASSERT_TRUE(pvar_init_1(&var, "(U8) ?"));
  EXPECT_EQ(var->type, &g_sym_U8);
  pvar_clean(&var);

  Cow cow;
  ASSERT_TRUE(cow_init_1(&cow, "cow 1"));
  cow_clean(&cow);
  EXPECT_EQ(cow_init_1(&cow, "cow"), nullptr);
  // Here 3 is the length of the string and -1 the reader's answer, an error because no value
  // follows the word.
  EXPECT_EQ(err(), "invalid cow: \"cow\", 3 != -1");
}

} // namespace
