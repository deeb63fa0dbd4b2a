// Evaluation of values, closures and the lifecycle of function
// values, in a started environment.
#include <cstring>
#include "started.h"

namespace {

// Evaluates forms assembled by hand as tags, without reading program text, and compares the values
// with what was bound beforehand. The lists, maps, tuples and functions built here take over the
// tags put into them, so a test cleans the outer form once and the value separately. literal()
// builds functions for the later tests, which check closures and copies by pointer, reference
// count and captured frame. err() hands over the reports made since it was last called, so an
// empty result means nothing new was reported.
class Eval : public Started {
protected:
  // [a, b | tail] from three tags.
  static List * dotted (const Tag &a, const Tag &b, const Tag &tail)
  {
    // The nodes are made from the back, since list_new takes the node that follows. Storing the
    // tail over next is what makes the list dotted when the tail is not itself a list.
    List *second = list_new(nullptr);
    second->tag = b;
    second->next = tail;
    List *first = list_new(second);
    first->tag = a;
    return first;
  }
  Tag eval (const Tag &form)
  {
    Tag value;
    EXPECT_TRUE(env_eval_tag(env_, &form, &value));
    return value;
  }
};

TEST_F(Eval, AListEvaluatesItsElementsAndItsDottedTail)
{
  bind("x", u8(2));
  bind("y", u8(3));
  Tag form = {};
  form.type = TAG_PLIST;
  form.data.plist = dotted(u8(1), ident("x"), ident("y"));
  Tag value = eval(form);
  Tag expected = {};
  expected.type = TAG_PLIST;
  expected.data.plist = dotted(u8(1), u8(2), u8(3));
  EXPECT_EQ(compare_tag(&value, &expected), 0);
  tag_clean(&value);
  tag_clean(&expected);
  tag_clean(&form);
  // The empty list gives the empty list.
  Tag empty = {};
  empty.type = TAG_PLIST;
  value = eval(empty);
  EXPECT_EQ(value.type, TAG_PLIST);
  EXPECT_EQ(value.data.plist, nullptr);
  EXPECT_EQ(err(), "");
}

TEST_F(Eval, MapsTuplesAndBlocksEvaluateTheirParts)
{
  bind("x", u8(2));
  bind("y", u8(3));
  // %{x => y, 1 => x} comes back sorted by key: %{1 => 2, 2 => 3}.
  Tag map = {};
  map.type = TAG_MAP;
  ASSERT_TRUE(map_init(&map.data.map, 2));
  map.data.map.key[0] = ident("x");
  map.data.map.value[0] = ident("y");
  map.data.map.key[1] = u8(1);
  map.data.map.value[1] = ident("x");
  Tag value = eval(map);
  ASSERT_EQ(value.type, TAG_MAP);
  EXPECT_EQ(value.data.map.key[0].data.u8, 1);
  EXPECT_EQ(value.data.map.value[0].data.u8, 2);
  EXPECT_EQ(value.data.map.key[1].data.u8, 2);
  EXPECT_EQ(value.data.map.value[1].data.u8, 3);
  tag_clean(&value);
  tag_clean(&map);

  Tag tuple = {};
  tuple.type = TAG_TUPLE;
  ASSERT_TRUE(tuple_init(&tuple.data.tuple, 2));
  // y stands before x so that the result {3, 2} shows that places are kept.
  tuple.data.tuple.tag[0] = ident("y");
  tuple.data.tuple.tag[1] = ident("x");
  value = eval(tuple);
  ASSERT_EQ(value.type, TAG_TUPLE);
  EXPECT_EQ(value.data.tuple.tag[0].data.u8, 3);
  EXPECT_EQ(value.data.tuple.tag[1].data.u8, 2);
  tag_clean(&value);
  tag_clean(&tuple);

  // A block gives its last form's value; an empty one gives void.
  Tag block = {};
  block.type = TAG_DO_BLOCK;
  value = eval(block);
  EXPECT_EQ(value.type, TAG_VOID);
  ASSERT_TRUE(do_block_init(&block.data.do_block, 2));
  block.data.do_block.tag[0] = ident("x");
  block.data.do_block.tag[1] = ident("y");
  value = eval(block);
  EXPECT_EQ(value.type, TAG_U8);
  EXPECT_EQ(value.data.u8, 3);
  tag_clean(&block);
  EXPECT_EQ(err(), "");
}

TEST_F(Eval, AStructEvaluatesItsMemberFormsAndSkipsHiddenMembers)
{
  bind("x", u8(2));
  bind("y", u8(3));
  // defstruct [x: (U8) 0, _h: (U8) 0, y: (U8) 0] in module Point.
  List *spec = nullptr;
  // Nodes are added in front, so the names are given backwards to yield x, _h, y.
  for (const char *name : {"y", "_h", "x"}) {
    Tag pair = {};
    pair.type = TAG_TUPLE;
    ASSERT_TRUE(tuple_init(&pair.data.tuple, 2));
    pair.data.tuple.tag[0] = sym(name);
    pair.data.tuple.tag[1] = u8(0);
    List *node = list_new(spec);
    node->tag = pair;
    spec = node;
  }
  const Sym *saved = env_->current_defmodule;
  // env_defstruct names the type after the current module, so Point is set for this call and the
  // former module is put back.
  env_->current_defmodule = sym_1("Point");
  ASSERT_EQ(env_defstruct(env_, spec), sym_1("Point"));
  env_->current_defmodule = saved;
  list_delete_all(spec);
  StructType *st = nullptr;
  ASSERT_TRUE(env_pstruct_type_find(env_, sym_1("Point"), &st));
  ASSERT_NE(st, nullptr);
  Struct *s = struct_new_with_type(st);
  ASSERT_NE(s, nullptr);
  // A struct form carries its member forms in tag, in the order of the definition; the evaluated
  // struct must have data.
  s->tag = static_cast<Tag *>(calloc(3, sizeof(Tag)));
  s->tag[0] = ident("x");
  // 9 differs from the default 0, so reading 0 from _h later proves that this form was skipped.
  s->tag[1] = u8(9);
  s->tag[2] = ident("y");
  Tag form = {};
  form.type = TAG_PSTRUCT;
  form.data.pstruct = s;
  Tag value = eval(form);
  ASSERT_EQ(value.type, TAG_PSTRUCT);
  EXPECT_NE(value.data.pstruct->data, nullptr);
  EXPECT_EQ(struct_get_u8(value.data.pstruct, sym_1("x")), 2);
  EXPECT_EQ(struct_get_u8(value.data.pstruct, sym_1("_h")), 0);
  EXPECT_EQ(struct_get_u8(value.data.pstruct, sym_1("y")), 3);
  tag_clean(&value);
  tag_clean(&form);
  EXPECT_EQ(err(), "");
}

TEST_F(Eval, ALocalBindingHidesADefinitionAndAnUnboundIdentIsReported)
{
  Ident m_x = {sym_1("M"), sym_1("x")};
  Tag one = u8(1);
  ASSERT_TRUE(env_def(env_, &m_x, &one));
  Tag form = mident("M", "x");
  Tag value = eval(form);
  EXPECT_EQ(value.data.u8, 1);
  // The binding is made under x alone, yet the form M.x now gives 7: the frame is searched by
  // symbol before the module's definition is used.
  bind("x", u8(7));
  value = eval(form);
  EXPECT_EQ(value.data.u8, 7);
  Tag unbound = ident("nowhere");
  EXPECT_FALSE(env_eval_tag(env_, &unbound, &value));
  EXPECT_EQ(err(), "env_eval_ident: stacktrace:\n\n"
            "env_eval_ident: unbound ident: nowhere\n");
  // Asking whether an identifier is bound makes no report, unlike evaluating it.
  EXPECT_FALSE(env_eval_ident_is_bound(env_, &unbound.data.ident));
  EXPECT_EQ(err(), "");
}

// fn (x) { y } with the clause's pattern and body given.
Callable * literal (std::initializer_list<Tag> pattern,
                    std::initializer_list<Tag> body)
{
  // The pattern and body tags are moved in, not copied, so callable_delete on the result releases
  // them and a caller must not clean them again.
  Callable *c = callable_new();
  c->type = CALLABLE_FN;
  fn_init(&c->data.fn, nullptr);
  FnClause *clause = fn_clause_new(static_cast<U8>(pattern.size()));
  List **link = &clause->pattern;
  for (const Tag &t : pattern) {
    *link = list_new(nullptr);
    (*link)->tag = t;
    link = &(*link)->next.data.plist;
  }
  do_block_init(&clause->body, body.size());
  Uw i = 0;
  for (const Tag &t : body)
    clause->body.tag[i++] = t;
  c->data.fn.clauses = clause;
  return c;
}

TEST_F(Eval, AClosureKeepsWhatItCaptured)
{
  bind("y", u8(1));
  bind("f", u8(4));
  // A map key, the tail of an improper list and a module-qualified
  // identifier are not captured; a call's name and a quoted form are.
  Tag map = {};
  map.type = TAG_MAP;
  map_init(&map.data.map, 1);
  map.data.map.key[0] = ident("k");
  map.data.map.value[0] = u8(0);
  bind("k", u8(5));
  Tag improper = {};
  improper.type = TAG_PLIST;
  improper.data.plist = dotted(u8(0), u8(0), ident("t"));
  bind("t", u8(6));
  bind("q", u8(8));
  Tag quote = {};
  Tag q = ident("q");
  tag_init_quote(&quote, &q);
  Callable *c = literal({ident("x")},
                        {ident("y"), map, improper, mident("M", "y"), quote});
  Tag form = {};
  form.type = TAG_PCALLABLE;
  form.data.pcallable = c;
  Tag closure = eval(form);
  ASSERT_EQ(closure.type, TAG_PCALLABLE);
  EXPECT_NE(closure.data.pcallable, c);
  const Fn *fn = &closure.data.pcallable->data.fn;
  ASSERT_NE(fn->frame, nullptr);
  EXPECT_EQ(fn->module, &g_sym_TYX);
  // Rebinding outside leaves the closure's value.
  Tag five = u8(5);
  // y becomes 5 in the outer frame while the closure still reads 1, so capture takes the value at
  // evaluation and not a link to the binding.
  frame_replace(env_->frame, sym_1("y"), &five);
  const Tag *y = frame_get(fn->frame, sym_1("y"));
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->data.u8, 1);
  EXPECT_NE(frame_get(fn->frame, sym_1("q")), nullptr);
  // k and t are bound outside too, so their absence here comes from where they stand in the body,
  // not from a missing binding.
  EXPECT_EQ(frame_get(fn->frame, sym_1("k")), nullptr);
  EXPECT_EQ(frame_get(fn->frame, sym_1("t")), nullptr);
  EXPECT_EQ(frame_get(fn->frame, sym_1("x")), nullptr);
  // A closure evaluates to itself, one more reference.
  Tag again = eval(closure);
  EXPECT_EQ(again.data.pcallable, closure.data.pcallable);
  // closure and again share one record; cleaning again drops one count and the record lives on for
  // closure.
  EXPECT_EQ(closure.data.pcallable->ref_count, 2);
  tag_clean(&again);
  // The same literal evaluated twice gives two closures.
  Tag other = eval(form);
  EXPECT_NE(other.data.pcallable, closure.data.pcallable);
  tag_clean(&other);
  tag_clean(&closure);
  tag_clean(&form);
  // A literal that mentions nothing bound gets an empty frame.
  Callable *bare = literal({}, {u8(1)});
  // The new frame is not stored in bare, so the test has to delete it itself.
  Frame *frame = env_frame_new_capture(env_, &bare->data.fn);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->bindings, nullptr);
  frame_delete(frame);
  callable_delete(bare);
  EXPECT_EQ(err(), "");
}

TEST_F(Eval, CallableReferencesAreCountedInCopyModeToo)
{
  // callable_new_ref adds a reference even with this flag set; tag_init_copy obeys the flag and
  // makes a separate record.
  env_->pass_by_copy = true;
  Callable *c = literal({}, {u8(1)});
  Callable *shared = callable_new_ref(c);
  EXPECT_EQ(shared->ref_count, 2);
  callable_delete(shared);
  // Still held once: the sanitizer build sees any early free.
  EXPECT_EQ(c->ref_count, 1);
  EXPECT_EQ(c->data.fn.clauses->body.tag[0].data.u8, 1);
  // Copying under the flag gives a private record.
  Tag t = {};
  t.type = TAG_PCALLABLE;
  // t borrows c without adding to its count, so t is not cleaned and c is deleted directly.
  t.data.pcallable = c;
  Tag copy;
  ASSERT_TRUE(tag_init_copy(&copy, &t));
  EXPECT_NE(copy.data.pcallable, c);
  tag_clean(&copy);
  callable_delete(c);
  env_->pass_by_copy = false;
  EXPECT_EQ(err(), "");
}

TEST_F(Eval, FunctionRecordsCopyAndReportTheirArity)
{
  Callable *v = callable_new();
  Callable *vc = callable_new_copy(v);
  EXPECT_EQ(vc->type, CALLABLE_VOID);
  EXPECT_EQ(vc->ref_count, 1);
  // A void callable has no clauses to count, so its arity is -1, here without a report.
  EXPECT_EQ(callable_arity(vc), -1);
  callable_delete(vc);
  callable_delete(v);

  Callable *c = literal({ident("a"), ident("b")}, {ident("a")});
  FnClause *second = fn_clause_new(1);
  FnClause *third = fn_clause_new(3);
  // Linked behind the first clause, these belong to c and go with callable_delete(c). With arities
  // 2, 1 and 3, callable_arity gives that of the first, 2.
  c->data.fn.clauses->next = second;
  second->next = third;
  EXPECT_EQ(callable_arity(c), 2);
  FnClause *copy = fn_clause_new_copy(c->data.fn.clauses);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->arity, 2);
  EXPECT_EQ(copy->next->arity, 1);
  EXPECT_EQ(copy->next->next->arity, 3);
  EXPECT_EQ(copy->next->next->next, nullptr);
  fn_clause_delete_all(copy);
  EXPECT_EQ(fn_clause_new_copy(nullptr), nullptr);
  // 200 fits the field but is refused by callable_arity, which reports it and gives -1.
  c->data.fn.clauses->arity = 200;
  EXPECT_EQ(callable_arity(c), -1);
  EXPECT_EQ(err(), "fn_arity: invalid arity\n");
  Ident name = {sym_1("M"), sym_1("f")};
  ASSERT_TRUE(callable_set_name_if_null(c, &name));
  Ident other = {sym_1("N"), sym_1("g")};
  // The second call succeeds too but changes nothing: the name stays f.
  ASSERT_TRUE(callable_set_name_if_null(c, &other));
  EXPECT_EQ(c->data.fn.name.sym, sym_1("f"));
  ASSERT_TRUE(callable_set_special(c, true));
  EXPECT_TRUE(c->data.fn.special_operator);
  callable_delete(c);

  Block b;
  Tag s;
  tag_init_str_1(&s, nullptr, "text");
  const Sym *block_type = &g_sym_Block;
  // The refused cast returns null. b is set up only by do_block_init below, which for size 0
  // leaves tag null, and do_block_clean must accept that.
  EXPECT_EQ(do_block_init_cast(&b, &block_type, &s), nullptr);
  EXPECT_EQ(err(), "do_block_init_cast: cannot cast Str to Do_Block\n");
  ASSERT_TRUE(do_block_init(&b, 0));
  EXPECT_EQ(b.tag, nullptr);
  do_block_clean(&b);
}

} // namespace
