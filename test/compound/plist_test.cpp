// Operations on whole lists: reordering and selecting, constructors,
// changes in place, and the ones that call back into the language.
#include <string>
#include <vector>
#include "control_fixture.h"

namespace {

// Tests write their lists as program text and compare printed text, so one string comparison
// covers values, types and order. The one callable held in `fn_` lives until the next callable()
// or TearDown.
class Plist : public ControlTest {
protected:
  // A list read from program text.
  List * list (const char *text)
  {
    // Starts null, so text that does not parse is recorded as a failure and comes back as an empty
    // list. EXPECT is used because ASSERT needs a function that returns void.
    List *l = nullptr;
    EXPECT_NE(plist_init_1(&l, text), nullptr) << text << "\n" << err();
    return l;
  }

  static std::string show (List *l)
  {
    // The Tag only borrows the list and is not cleaned, so the caller still owns `l`. A null `l`
    // prints as "[]".
    Tag t = {};
    t.type = TAG_PLIST;
    t.data.plist = l;
    return print(t);
  }

  // The result of an operation, printed, or "<failed>"; releases it.
  static std::string shown (List **r)
  {
    // Null means the operation failed, while a success with an empty list gives "[]", so the two
    // stay apart.
    if (! r)
      return "<failed>";
    std::string s = show(*r);
    // Frees the nodes but leaves `*r` pointing at them, so the caller's variable must be set again
    // before it is read.
    list_delete_all(*r);
    return s;
  }

  // A function literal evaluated into a callable, kept by `fn_`.
  Callable ** callable (const char *text)
  {
    // Releases the callable of the previous call, so one test can go through many functions
    // without keeping them all.
    tag_clean(&fn_);
    fn_ = {};
    Tag f = {};
    EXPECT_TRUE(eval(text, &f)) << text << "\n" << err();
    fn_ = f;
    EXPECT_EQ(fn_.type, TAG_PCALLABLE);
    // The address is that of a fixture member and stays the same from call to call, while its
    // content changes. Tests pass `&fn_.data.pcallable` again to reuse the last function without
    // evaluating it a second time.
    return &fn_.data.pcallable;
  }

  void TearDown () override
  {
    tag_clean(&fn_);
    ControlTest::TearDown();
  }

  Tag fn_ = {};
};

using Unary = List ** (*) (List * const *, List **);

// One operation, its argument as program text and the printed result. Printing puts each further
// element on a new line after a comma, indented by one space.
struct Case {
  Unary op;
  const char *list;
  const char *result;
};

TEST_F(Plist, ReorderAndSelect)
{
  // Numbers compare by value whatever their type, so unique drops 1.0 after 1, and it keeps the
  // first of several equals. In mixed lists numbers sort before symbols, and symbols before
  // strings.
  const Case cases[] = {
    // Equal values go before the ones already placed: 1 and 1.0 swap.
    {plist_sort, "[2, 1.0, 1]", "[1,\n (F64) 1.0,\n 2]"},
    {plist_sort, "[:b, 3, \"a\", 1]", "[1,\n 3,\n :b,\n \"a\"]"},
    {plist_unique, "[1, 2, 1, 3, 2]", "[1,\n 2,\n 3]"},
    {plist_unique, "[1, 1.0]", "[1]"},
    {plist_reverse, "[1, 2, 3]", "[3,\n 2,\n 1]"},
    // A dotted tail is not carried over.
    {plist_reverse, "[1, 2 | 3]", "[2,\n 1]"},
  };
  for (const Case &c : cases) {
    List *l = list(c.list);
    // An address that is not null and cannot be read: an operation that forgot to set its result
    // would not pass for one that gave an empty list.
    List *r = reinterpret_cast<List *>(1);
    EXPECT_EQ(shown(c.op(&l, &r)), c.result) << c.list;
    // The source is deleted after its result, so the two must not share nodes or these would be
    // freed twice.
    list_delete_all(l);
  }
  for (Unary op : {plist_sort, plist_unique, plist_reverse}) {
    List *empty = nullptr, *r = reinterpret_cast<List *>(1);
    ASSERT_EQ(op(&empty, &r), &r);
    EXPECT_EQ(r, nullptr);
  }
  // err() answers with what was reported since the previous call, so an empty text here covers
  // everything above.
  EXPECT_EQ(err(), "");
}

TEST_F(Plist, SliceCountsPositionsFromTheFront)
{
  struct Slice {
    S8 start, end;
    const char *result;
  };
  // The start is included and the end is not: 1 to 3 takes positions 1 and 2. A start of -1 acts
  // like 0, an end of 10 stops at the last element, and a start past the end gives an empty list
  // instead of a failure.
  const Slice cases[] = {
    {1, 3, "[:b,\n :c]"},
    {-1, 2, "[:a,\n :b]"},
    {2, 10, "[:c,\n :d]"},
    {3, 1, "[]"},
  };
  List *l = list("[:a, :b, :c, :d]");
  for (const Slice &c : cases) {
    Tag start, end;
    tag_init_s8(&start, c.start);
    tag_init_s8(&end, c.end);
    List *r;
    EXPECT_EQ(shown(plist_slice(&l, &start, &end, &r)), c.result)
      << int(c.start) << " " << int(c.end);
  }
  Tag bad, end;
  tag_init_str_1(&bad, nullptr, "x");
  tag_init_u8(&end, 1);
  List *r = reinterpret_cast<List *>(1);
  // A Str is no position. The call must fail with a report and leave `r` at the marker set above.
  EXPECT_EQ(plist_slice(&l, &bad, &end, &r), nullptr);
  EXPECT_EQ(r, reinterpret_cast<List *>(1));
  EXPECT_NE(err(), "");
  list_delete_all(l);
}

TEST_F(Plist, Constructors)
{
  // The dotted 2 is lost when another list is appended: [1 | 2] and [3] give [1, 3].
  List *a = list("[1 | 2]"), *b = list("[3]"), *r;
  EXPECT_EQ(shown(plist_init_append(&r, &a, &b)), "[1,\n 3]");
  Tag four;
  tag_init_u8(&four, 4);
  EXPECT_EQ(shown(plist_init_append_one(&r, &b, &four)), "[3,\n 4]");

  Tag n;
  tag_init_u8(&n, 3);
  // Counts upwards from 1 to n, so 3 gives 1, 2, 3 and 0 gives the empty list. The assertion
  // guards the read of `r->tag` below.
  ASSERT_EQ(plist_init_count(&r, &n), &r);
  EXPECT_EQ(r->tag.type, TAG_U8);
  EXPECT_EQ(shown(&r), "[1,\n 2,\n 3]");
  tag_init_u8(&n, 0);
  EXPECT_EQ(shown(plist_init_count(&r, &n)), "[]");

  Tag s;
  tag_init_str_1(&s, nullptr, "abc");
  const Sym *type = &g_sym_List;
  r = reinterpret_cast<List *>(1);
  EXPECT_EQ(plist_init_cast(&r, &type, &s), nullptr);
  EXPECT_EQ(r, reinterpret_cast<List *>(1));
  EXPECT_EQ(err(), "plist_init_cast: cannot cast Str to List\n");
  Tag t = {};
  t.type = TAG_PLIST;
  // `t` borrows `a`, which is deleted further down, while shown() deletes the result: the cast has
  // to copy. It keeps the dotted tail, unlike append.
  t.data.plist = a;
  EXPECT_EQ(shown(plist_init_cast(&r, &type, &t)), "[1 | 2]");
  list_delete_all(a);
  list_delete_all(b);
}

TEST_F(Plist, Join)
{
  struct JoinCase {
    const char *list, *separator, *result;
  };
  // Elements are joined in their plain form, so "b" loses its quotes and :c its colon. A nested
  // list is written as it prints, with its line break.
  const JoinCase cases[] = {
    {"[]", ", ", ""},
    {"[1]", ", ", "1"},
    {"[1, \"b\", :c]", ", ", "1, b, c"},
    {"[[1, 2], 3]", "", "[1,\n 2]3"},
  };
  for (const JoinCase &c : cases) {
    List *l = list(c.list);
    Str sep, out = {};
    str_init_1(&sep, nullptr, c.separator);
    ASSERT_EQ(plist_join(&l, &sep, &out), &out) << c.list;
    // The text is taken by its size, not up to a zero byte, and a null `ptr` is replaced before
    // the string is built.
    EXPECT_EQ(std::string(out.ptr ? out.ptr : "", out.size), c.result);
    str_clean(&out);
    list_delete_all(l);
  }
  EXPECT_EQ(err(), "");
}

TEST_F(Plist, InPlaceAndQueries)
{
  // The head goes too, so the operation takes the address of the variable and has to change `l`
  // itself.
  List *l = list("[void, 1, void]");
  ASSERT_EQ(plist_remove_void(&l), &l);
  EXPECT_EQ(show(l), "[1]");
  // The last node goes with its dotted tail.
  List *d = list("[1, void | 2]");
  plist_remove_void(&d);
  EXPECT_EQ(show(d), "[1]");
  // The tail is the slot where a next node would be linked: the `next` of the last node, or the
  // list variable itself when there is no node.
  EXPECT_EQ(plist_tail(&d), &d->next.data.plist);
  List *empty = nullptr;
  EXPECT_EQ(plist_tail(&empty), &empty);

  Tag last;
  EXPECT_EQ(plist_last(&empty, &last), &last);
  EXPECT_EQ(last.type, TAG_VOID);
  List *abc = list("[:a, :b, :c]");
  ASSERT_EQ(plist_last(&abc, &last), &last);
  EXPECT_EQ(print(last), ":c");
  Bool has;
  Tag one;
  // The list holds the integer 1 and is asked for the float 1.0, which counts as present because
  // the comparison is by value.
  tag_init_f64(&one, 1.0);
  EXPECT_TRUE(*plist_has(&l, &one, &has));
  EXPECT_FALSE(*plist_has(&abc, &one, &has));
  list_delete_all(abc);
  list_delete_all(l);
  list_delete_all(d);
  EXPECT_EQ(err(), "");
}

TEST_F(Plist, CallingBack)
{
  List *l = list("[1, 2, 3]"), *r;
  EXPECT_EQ(shown(plist_filter(&l, callable("fn (x) { x > 1 }"), &r)),
            "[true,\n true]");
  // The kept values are the callback results, not the elements.
  EXPECT_EQ(shown(plist_filter(&l, callable("fn (x) { if x > 1 then x "
                                            "else false end }"), &r)),
            "[2,\n 3]");
  EXPECT_EQ(shown(plist_map(&l, callable("fn (x) { x * 10 }"), &r)),
            "[10,\n 20,\n 30]");
  Tag found;
  // For 1 the callback gives void, which is no match. For 2 it gives 10, and that value is the
  // answer, not the element 2. Without a match the answer is false.
  ASSERT_EQ(plist_find_if(&l, callable("fn (x) { if x > 1 then x * 5 "
                                       "else void end }"), &found), &found);
  EXPECT_EQ(print(found), "10");
  ASSERT_EQ(plist_find_if(&l, callable("fn (x) { x > 5 }"), &found),
            &found);
  EXPECT_EQ(print(found), "false");

  // All stops at the first false: 3 never reaches the callback, whose
  // body cannot evaluate for it.
  Bool b;
  ASSERT_NE(plist_all(&l, callable("fn { (1) { true } (2) { false } }"),
                      &b), nullptr) << err();
  EXPECT_FALSE(b);
  ASSERT_NE(plist_each(&l, callable("fn (x) { x }"), &b), nullptr);
  EXPECT_TRUE(b);
  EXPECT_EQ(err(), "");

  List *empty = nullptr;
  // `unbound` would fail if it were evaluated, so success shows that an empty list never reaches
  // the callback. The two calls below reuse the same function: all answers true and find_if
  // answers false.
  EXPECT_EQ(plist_map(&empty, callable("fn (x) { unbound }"), &r), &r);
  EXPECT_EQ(r, nullptr);
  ASSERT_EQ(plist_all(&empty, &fn_.data.pcallable, &b), &b);
  EXPECT_TRUE(b);
  ASSERT_EQ(plist_find_if(&empty, &fn_.data.pcallable, &found), &found);
  EXPECT_EQ(print(found), "false");
  EXPECT_EQ(err(), "");
  list_delete_all(l);
}

TEST_F(Plist, AFailedCallbackFailsTheOperation)
{
  // The outputs start with values that can be recognised, and the checks at the end expect them
  // unchanged after each failure.
  List *l = list("[1, 2]"), *r = reinterpret_cast<List *>(1);
  Tag found = {};
  Bool b = false;
  // find_if included: a failure is no answer of false.
  EXPECT_EQ(plist_find_if(&l, callable("fn (x) { unbound }"), &found),
            nullptr);
  EXPECT_EQ(found.type, TAG_VOID);
  EXPECT_EQ(plist_map(&l, &fn_.data.pcallable, &r), nullptr);
  EXPECT_EQ(plist_filter(&l, &fn_.data.pcallable, &r), nullptr);
  EXPECT_EQ(plist_each(&l, &fn_.data.pcallable, &b), nullptr);
  EXPECT_EQ(plist_all(&l, &fn_.data.pcallable, &b), nullptr);
  // Two elements are the least that make a sort call its comparator.
  EXPECT_EQ(plist_sort_by(&l, callable("fn (a, b) { unbound }"), &r),
            nullptr);
  EXPECT_EQ(r, reinterpret_cast<List *>(1));
  EXPECT_FALSE(b);
  EXPECT_NE(err(), "");
  list_delete_all(l);
}

TEST_F(Plist, SortByTheSignOfTheComparator)
{
  struct SortBy {
    const char *list;
    const char *compare;
    const char *result;
  };
  // Trace of the first case: 0 - 256 is negative, so 256 goes after 0. Then 0 - 1 is negative and
  // 256 - 1 is not, so 1 lands between them. The low byte of -256 is zero, so a result cut to 8
  // bits would look equal. In the same way (U8) 255 must count as positive, not as -1.
  const SortBy cases[] = {
    // Walk on while the comparator is negative for (placed, new).
    {"[0, 256, 1]", "fn (a, b) { a - b }", "[0,\n 1,\n 256]"},
    {"[3, 1, 2]", "fn (a, b) { b - a }", "[3,\n 2,\n 1]"},
    // Never negative: every element goes first.
    {"[1, 2, 3]", "fn (a, b) { 0 }", "[3,\n 2,\n 1]"},
    {"[1, 2, 3]", "fn (a, b) { (U8) 255 }", "[3,\n 2,\n 1]"},
    {"[1, 2, 3]", "fn (a, b) { -1 }", "[1,\n 2,\n 3]"},
    {"[]", "fn (a, b) { unbound }", "[]"},
  };
  for (const SortBy &c : cases) {
    List *l = list(c.list), *r;
    EXPECT_EQ(shown(plist_sort_by(&l, callable(c.compare), &r)),
              c.result) << c.list << " " << c.compare;
    list_delete_all(l);
  }
  EXPECT_EQ(err(), "");
}

// Many elements with few distinct keys, against the insertion the
// result must match: each element goes before the first placed one that
// is not less, so equal keys come out latest first. The pairs tell the
// equal keys apart.
TEST_F(Plist, SortMatchesInsertionOnManyEqualKeys)
{
  struct Pair {
    int key;
    int at;
  };
  std::vector<Pair> source;
  unsigned seed = 12345;
  for (int i = 0; i < 300; i++) {
    // Unsigned arithmetic wraps, so the fixed seed gives the same 300 pairs on each run. The keys
    // are 0 to 6, about 43 pairs to a key.
    seed = seed * 1103515245 + 12345;
    source.push_back({int((seed >> 16) % 7), i});
  }
  std::vector<Pair> placed;
  for (const Pair &p : source) {
    auto at = placed.begin();
    // Stops at an equal key as well. Keys 2, 1, 2 at positions 0, 1, 2 end as {1, 1}, {2, 2}, {2,
    // 0}.
    while (at != placed.end() && at->key < p.key)
      ++at;
    placed.insert(at, p);
  }
  auto text = [] (const std::vector<Pair> &pairs) {
    std::string t = "[";
    for (const Pair &p : pairs)
      t += (t.size() > 1 ? ", {" : "{") + std::to_string(p.key) + ", " +
        std::to_string(p.at) + "}";
    return t + "]";
  };
  List *l = list(text(source).c_str()), *r;
  List *expected = list(text(placed).c_str());
  // The comparator sees the keys only, so the order of equal keys comes from the sort alone.
  EXPECT_EQ(shown(plist_sort_by(&l, callable("fn ({a, _}, {b, _}) { a - b }"),
                                &r)), show(expected));
  list_delete_all(l);
  list_delete_all(expected);
  // A comparator that fails after many calls releases every node.
  l = list("[5, 3, 9, 1, 7, 2, 8, 4, 6, 0, 11, 10]");
  r = reinterpret_cast<List *>(1);
  EXPECT_EQ(plist_sort_by(&l, callable("fn (a, b) { if b == 0 then unbound "
                                       "else a - b end }"), &r), nullptr);
  // A sort that fails half way hands out no partial list.
  EXPECT_EQ(r, reinterpret_cast<List *>(1));
  EXPECT_NE(err(), "");
  list_delete_all(l);
}

} // namespace
