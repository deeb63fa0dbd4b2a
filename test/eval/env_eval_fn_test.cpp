// Calls of language functions: clause selection, the clause frame, the
// no-clause report and the state restored after a call.
#include <string>
#include "started.h"

namespace {

// Builds functions clause by clause in memory, calls them through env_eval_call_fn_args, and
// checks the value, the report and the environment afterwards. fn() keeps what it built in fns_,
// and TearDown deletes it before the base fixture's teardown, so a test must not delete a function
// itself. call() owns the argument list and deletes it whether or not the call succeeds.
class FnCallTest : public Started {
protected:
  void TearDown () override
  {
    for (Fn *fn : fns_)
      fn_delete(fn);
    Started::TearDown();
  }

  // A function of the given clauses, each a pattern and a one-form
  // body (cells taken over).
  Fn * fn (const char *name,
           std::initializer_list<std::pair<std::initializer_list<Tag>,
                                           Tag>> clauses)
  {
    Fn *f = fn_new(nullptr);
    // clink points at the link to fill next, so the clauses end up in the order given, which is
    // the order they are tried in.
    FnClause **clink = &f->clauses;
    for (auto &c : clauses) {
      FnClause *clause = fn_clause_new(static_cast<U8>(c.first.size()));
      List **link = &clause->pattern;
      for (const Tag &t : c.first) {
        *link = list_new(nullptr);
        (*link)->tag = t;
        link = &(*link)->next.data.plist;
      }
      do_block_init(&clause->body, 1);
      clause->body.tag[0] = c.second;
      *clink = clause;
      clink = &clause->next;
    }
    Ident id = {nullptr, sym_1(name)};
    fn_set_name(f, &id);
    fns_.push_back(f);
    return f;
  }

  // Calls with U8 arguments; the value, or false.
  bool call (Fn *f, std::initializer_list<U8> args, Tag *dest,
             bool none = false)
  {
    List *list = nullptr;
    // list_new_u8 puts its value in front of the list it is given, so the arguments are walked
    // backwards: {1, 2} adds 2, then 1, giving (1, 2).
    for (auto i = std::rbegin(args); i != std::rend(args); ++i)
      list = list_new_u8(*i, list);
    bool ok = env_eval_call_fn_args(env_, f, none ? nullptr : list, dest);
    list_delete_all(list);
    return ok;
  }

  std::vector<Fn *> fns_;
};

TEST_F(FnCallTest, ClausesAreTriedInOrder)
{
  Fn *f = fn("f", {{{u8(0)}, sym("zero")}, {{ident("n")}, ident("n")}});
  Tag r;
  // 0 would match n as well, so getting the symbol shows that the earlier clause wins; 5 fails the
  // literal pattern and falls through to n.
  ASSERT_TRUE(call(f, {0}, &r)) << err();
  EXPECT_EQ(r.type, TAG_PSYM);
  EXPECT_EQ(r.data.psym, sym_1("zero"));
  ASSERT_TRUE(call(f, {5}, &r)) << err();
  EXPECT_EQ(r.type, TAG_U8);
  EXPECT_EQ(r.data.u8, 5);
  // The clause's bindings went with its frame.
  EXPECT_EQ(frame_get(env_->frame, sym_1("n")), nullptr);
  EXPECT_EQ(env_->stacktrace, nullptr);
  EXPECT_EQ(env_->block, nullptr);
  EXPECT_EQ(env_->unwind_protect, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(FnCallTest, NoClauseMatches)
{
  Fn *f = fn("f", {{{u8(0)}, sym("zero")}, {{ident("n")}, ident("n")}});
  Frame *frame = env_->frame;
  List *search = env_->search_modules;
  Tag r;
  EXPECT_FALSE(call(f, {1, 2}, &r));
  EXPECT_EQ(err(), "env_eval_call_fn_args: f: no clause matching, tried"
            " clauses :\n(0)\n(n)\n\nArguments :\n\n(1, 2)\nstacktrace:\n\n");
  EXPECT_EQ(env_->frame, frame);
  EXPECT_EQ(env_->search_modules, search);
  EXPECT_FALSE(env_->silence_errors);
  EXPECT_EQ(env_->stacktrace, nullptr);
}

TEST_F(FnCallTest, WithoutArgumentsTheFirstClauseRuns)
{
  Fn *f = fn("g", {{{ident("x")}, u8(7)}});
  Tag r;
  // With a null argument list the clause runs unmatched, and its constant body gives 7 without
  // needing x.
  ASSERT_TRUE(call(f, {}, &r, true)) << err();
  EXPECT_EQ(r.data.u8, 7);
}

TEST_F(FnCallTest, TheBodySeesTheCallersBindings)
{
  bind("y", u8(3));
  Fn *f = fn("h", {{{ident("x")}, ident("y")}});
  Tag r;
  ASSERT_TRUE(call(f, {1}, &r)) << err();
  EXPECT_EQ(r.data.u8, 3);
  // The argument names a pattern binding, not the caller's.
  bind("x", u8(9));
  Fn *g = fn("k", {{{ident("x")}, ident("x")}});
  ASSERT_TRUE(call(g, {2}, &r)) << err();
  EXPECT_EQ(r.data.u8, 2);
  // The call bound x to 2 in the clause's own frame, so the caller's 9 must still be there.
  const Tag *x = frame_get(env_->frame, sym_1("x"));
  ASSERT_TRUE(x);
  EXPECT_EQ(x->data.u8, 9);
}

} // namespace
