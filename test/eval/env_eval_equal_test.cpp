// Pattern matching: bindings of identifiers and variables, values
// compared by value, lists with tails, maps, tuples, times and cells.
#include <string>
#include "capture.h"
#include "values.h"

namespace {

Tag I (const char *name, const char *module = nullptr)
{
  Tag t{};
  t.type = TAG_IDENT;
  t.data.ident.module = module ? sym_1(module) : nullptr;
  t.data.ident.sym = sym_1(name);
  return t;
}

// A list whose last node continues with `tail` (after the bar).
Tag LT (std::initializer_list<Tag> items, Tag tail)
{
  Tag l = list(items);
  List *n = l.data.plist;
  while (list_next(n))
    n = list_next(n);
  n->next = tail;
  return l;
}

Tag M (std::initializer_list<std::pair<Tag, Tag>> entries)
{
  Tag t{};
  t.type = TAG_MAP;
  if (! entries.size())
    return t;
  map_init(&t.data.map, entries.size());
  Uw i = 0;
  for (auto &e : entries) {
    t.data.map.key[i] = e.first;
    t.data.map.value[i++] = e.second;
  }
  return t;
}

Tag T (std::initializer_list<Tag> items) { return tuple(items); }
Tag L (std::initializer_list<Tag> items) { return list(items); }
Tag N (U8 v) { return u8(v); }

std::string print (const Tag *t)
{
  Buf buf;
  buf_init_alloc(&buf, 1024);
  buf_inspect_tag(&buf, t);
  std::string s = buf_text(&buf);
  buf_clean(&buf);
  return s;
}

class Match : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    env_->frame = frame_new(nullptr);
  }
  void TearDown () override
  {
    frame_delete_all(env_->frame);
    Captured::TearDown();
  }

  // Matches a against b; every cell given is released.
  ::testing::AssertionResult yields (Tag a, Tag b, Tag want,
                                     bool macro = false)
  {
    Tag r{};
    bool ok = env_eval_equal_tag(env_, macro, &a, &b, &r);
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    if (! ok)
      result = ::testing::AssertionFailure() << "no match";
    else if (r.type != want.type || compare_tag(&r, &want))
      result = ::testing::AssertionFailure() << "result type " << r.type
                                             << " differs";
    if (ok)
      tag_clean(&r);
    tag_clean(&a);
    tag_clean(&b);
    tag_clean(&want);
    return result;
  }

  bool fails (Tag a, Tag b, bool macro = false)
  {
    Tag r{};
    bool ok = env_eval_equal_tag(env_, macro, &a, &b, &r);
    if (ok)
      tag_clean(&r);
    tag_clean(&a);
    tag_clean(&b);
    return ! ok;
  }

  // Whether the name is bound to the value (released) in the frame.
  bool bound (const char *name, Tag want)
  {
    const Tag *t = frame_get(env_->frame, sym_1(name));
    bool r = t && t->type == want.type && ! compare_tag(t, &want);
    tag_clean(&want);
    return r;
  }
};

TEST_F(Match, ListsWithTails)
{
  EXPECT_TRUE(yields(LT({I("a")}, I("rest")), L({N(1), N(2), N(3)}),
                     L({N(1), N(2), N(3)})));
  EXPECT_TRUE(bound("a", N(1)));
  EXPECT_TRUE(bound("rest", L({N(2), N(3)})));
  EXPECT_TRUE(yields(LT({I("x"), I("y")}, L({})), L({N(4), N(5)}),
                     L({N(4), N(5)})));
  EXPECT_TRUE(bound("y", N(5)));
  EXPECT_TRUE(yields(L({}), L({}), L({})));
  // Lengths that differ fail without a report.
  EXPECT_TRUE(fails(L({N(1), N(2)}), L({N(1), N(2), N(3)})));
  EXPECT_TRUE(fails(L({N(1), N(2), N(3)}), L({N(1), N(2)})));
  EXPECT_TRUE(fails(L({}), L({N(1)})));
  EXPECT_EQ(err(), "");
  // Bindings made before a failure stay.
  EXPECT_TRUE(fails(L({I("b"), N(2)}), L({N(1), N(3)})));
  EXPECT_TRUE(bound("b", N(1)));
}

TEST_F(Match, Maps)
{
  Tag a = sym("a"), b = sym("b"), c = sym("c");
  EXPECT_TRUE(yields(M({{a, I("x")}}), M({{a, N(1)}, {b, N(2)}}),
                     M({{a, N(1)}, {b, N(2)}})));
  EXPECT_TRUE(bound("x", N(1)));
  EXPECT_TRUE(yields(M({}), M({{a, N(1)}}), M({{a, N(1)}})));
  EXPECT_TRUE(yields(M({{a, N(1)}}), M({}), M({{a, N(1)}})));
  // Equal counts: the right map is the result, identifiers and all.
  EXPECT_TRUE(yields(M({{a, N(1)}, {b, I("y")}}), M({{b, N(2)}, {a, N(1)}}),
                     M({{b, N(2)}, {a, N(1)}})));
  EXPECT_TRUE(bound("y", N(2)));
  EXPECT_TRUE(fails(M({{c, N(1)}}), M({{a, N(1)}, {b, N(2)}})));
  EXPECT_TRUE(fails(M({{a, N(2)}}), M({{a, N(1)}})));
  EXPECT_EQ(err(), "");
}

TEST_F(Match, Tuples)
{
  EXPECT_TRUE(yields(T({N(1), I("x")}), T({N(1), N(2)}), T({N(1), N(2)})));
  EXPECT_TRUE(bound("x", N(2)));
  EXPECT_TRUE(fails(T({N(1), N(2)}), T({N(1), N(2), N(3)})));
  EXPECT_TRUE(yields(T({N(1), T({I("a"), LT({I("b")}, I("c"))})}),
                     T({N(1), T({sym("s"), L({N(7), N(8)})})}),
                     T({N(1), T({sym("s"), L({N(7), N(8)})})})));
  EXPECT_TRUE(bound("a", sym("s")));
  EXPECT_TRUE(bound("c", L({N(8)})));
  EXPECT_EQ(err(), "");
}

TEST_F(Match, NumbersAndTypes)
{
  // Numbers of different types that compare equal: a copy of the left.
  EXPECT_TRUE(yields(N(1), f64(1.0), N(1)));
  EXPECT_TRUE(fails(N(2), f64(1.0)));
  EXPECT_TRUE(yields(str("a"), str("a"), str("a")));
  EXPECT_TRUE(fails(sym("a"), sym("b")));
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(fails(N(1), str("1")));
  EXPECT_EQ(err().rfind("env_eval_equal_tag: type mismatch: 1 != \"1\"\n",
                        0), 0u);
  env_->silence_errors = true;
  EXPECT_TRUE(fails(N(1), str("1")));
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(yields(Tag{}, Tag{}, Tag{}));
}

TEST_F(Match, Identifiers)
{
  // Two identifiers: the pin operator is advised, even when silenced.
  env_->silence_errors = true;
  EXPECT_TRUE(fails(I("x"), I("y")));
  EXPECT_EQ(err(), "env_eval_equal_tag: unbound equal on both sides: x = y"
            ".\nTo match an existing variable please use the pin operator,"
            " e.g.: x = ^ y\n");
  // A module written in the identifier is not considered.
  EXPECT_TRUE(yields(I("x", "M"), N(1), N(1)));
  EXPECT_TRUE(bound("x", N(1)));
  // Rebinding replaces the value in the current frame.
  EXPECT_TRUE(yields(I("x"), N(2), N(2)));
  EXPECT_TRUE(bound("x", N(2)));
  // An identifier on the value side is bound by a literal.
  EXPECT_TRUE(yields(N(3), I("z"), N(3)));
  EXPECT_TRUE(bound("z", N(3)));
}

TEST_F(Match, MacroMode)
{
  // A pattern identifier binds the identifier form itself.
  EXPECT_TRUE(yields(I("x"), I("y"), I("y"), true));
  EXPECT_TRUE(bound("x", I("y")));
  EXPECT_EQ(err(), "");
  EXPECT_TRUE(yields(L({I("a"), N(1)}), L({I("b"), N(1)}),
                     L({I("b"), N(1)}), true));
  EXPECT_TRUE(bound("a", I("b")));
  // An identifier on the right is an ordinary value there.
  EXPECT_TRUE(fails(N(1), I("b"), true));
}

TEST_F(Match, Variables)
{
  TestVar v;
  Tag value = L({N(1), N(2)});
  Tag r;
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &v.tag, &value, &r));
  EXPECT_TRUE(v.var->bound);
  Tag want = L({N(1), N(2)});
  EXPECT_EQ(compare_tag(&v.var->value, &want), 0);
  tag_clean(&want);
  tag_clean(&r);
  // A bound variable stands for its value.
  Tag pattern = L({I("a"), N(2)});
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &pattern, &v.tag, &r));
  EXPECT_TRUE(bound("a", N(1)));
  tag_clean(&r);
  // A variable whose type refuses the value fails the match.
  TestVar typed(&g_sym_U8);
  EXPECT_FALSE(env_eval_equal_tag(env_, false, &typed.tag, &value, &r));
  EXPECT_FALSE(typed.var->bound);
  EXPECT_NE(err(), "");
  tag_clean(&pattern);
  tag_clean(&value);
}

TEST_F(Match, Times)
{
  Tag a{}, b{}, r{};
  a.type = b.type = TAG_TIME;
  a.data.time.tv_sec = b.data.time.tv_sec = 5;
  a.data.time.tv_nsec = b.data.time.tv_nsec = 6;
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &a, &b, &r));
  EXPECT_EQ(r.type, TAG_TIME);
  EXPECT_EQ(r.data.time.tv_sec, 5);
  EXPECT_EQ(r.data.time.tv_nsec, 6);
  EXPECT_EQ(r.data.time.tag, nullptr);
  b.data.time.tv_nsec = 7;
  EXPECT_FALSE(env_eval_equal_tag(env_, false, &a, &b, &r));
  // A time written with forms binds its parts.
  Tag parts[2] = {I("s"), I("ns")};
  a.data.time.tag = parts;
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &a, &b, &r));
  EXPECT_EQ(r.data.time.tv_nsec, 7);
  Tag sw{};
  sw.type = TAG_SW;
  sw.data.sw = 5;
  EXPECT_TRUE(bound("s", sw));
  sw.data.sw = 7;
  EXPECT_TRUE(bound("ns", sw));
  // Parts that are not machine words fail.
  parts[1] = str("x");
  env_->silence_errors = true;
  EXPECT_FALSE(env_eval_equal_tag(env_, false, &b, &a, &r));
  tag_clean(parts + 1);
}

TEST_F(Match, Cells)
{
  Tag one = u8(1), two = u8(2);
  Cow *a = cow_new_tag_copy(&g_sym_U8, &one);
  Cow *b = cow_new_tag_copy(&g_sym_U8, &one);
  Cow *c = cow_new_tag_copy(&g_sym_U8, &two);
  Cow *d = cow_new_tag_copy(&g_sym_Tag, &one);
  ASSERT_TRUE(a && b && c && d);
  cow_freeze(a);
  cow_freeze(b);
  cow_freeze(c);
  cow_freeze(d);
  Cow *r = nullptr;
  ASSERT_TRUE(env_eval_equal_cow(env_, true, a, b, &r));
  Tag rt{};
  rt.type = TAG_PCOW;
  rt.data.pcow = r;
  EXPECT_EQ(print(tag_resolve_cow(&rt)), "1");
  EXPECT_FALSE(env_eval_equal_cow(env_, true, a, c, &r));
  EXPECT_EQ(err(), "env_eval_equal_cow: value mismatch\n");
  EXPECT_FALSE(env_eval_equal_cow(env_, true, a, d, &r));
  EXPECT_EQ(err(), "env_eval_equal_cow: type mismatch\n");
  // A cell reaching the matcher stands for its value.
  Tag ta{};
  ta.type = TAG_PCOW;
  ta.data.pcow = a;
  Tag pattern = I("x"), out;
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &one, &ta, &out));
  tag_clean(&out);
  ASSERT_TRUE(env_eval_equal_tag(env_, false, &pattern, &ta, &out));
  tag_clean(&out);
  tag_clean(&pattern);
  cow_delete(r);
  cow_delete(a);
  cow_delete(b);
  cow_delete(c);
  cow_delete(d);
}

TEST_F(Match, EqualOperator)
{
  Tag a = LT({I("h")}, I("t")), b = L({N(1)}), r;
  ASSERT_EQ(tag_equal(&a, &b, &r), &r);
  EXPECT_TRUE(bound("t", L({})));
  tag_clean(&r);
  Tag c = L({N(2)});
  EXPECT_EQ(tag_equal(&c, &b, &r), nullptr);
  tag_clean(&a);
  tag_clean(&b);
  tag_clean(&c);
}

TEST_F(Match, InvalidTag)
{
  Tag a{}, b{};
  a.type = b.type = TAG_UNQUOTE;
  EXPECT_DEATH(env_eval_equal_tag(env_, false, &a, &b, &a), "");
}

} // namespace
