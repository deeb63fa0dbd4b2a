/*
 * Checks struct types and the structs made from them: member layout, storage of a module's type in
 * the facts database, and setting, copying, casting, comparing, hashing and cleaning of values.
 * Most tests start from define(), which builds a type, stores it in `env_->facts` and returns the
 * stored one, borrowed. Structs take their own reference to the type and are released inside the
 * test, before TearDown deletes the facts. Tests share no types, since each gets a new database,
 * and a test that swaps the database must put the first one back.
 */
#include <cstddef>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>
#include "capture.h"
#include "values.h"

namespace {

// A fixture whose environment has a facts database, so that modules
// can be given struct types.
class StructTest : public Captured {
protected:
  void SetUp () override
  {
    // The base comes first because `env_` is set up there. TearDown runs the other way round,
    // deleting the facts while `env_` is still usable.
    Captured::SetUp();
    env_->facts = facts_new();
  }
  void TearDown () override
  {
    facts_delete(env_->facts);
    Captured::TearDown();
  }

  // Builds the type of the module from {key, default} pairs (taken
  // over) and stores it in the facts as (module, struct_type, type),
  // in place of any earlier one; answers the stored type, which the
  // facts keep.
  StructType * define (const char *module,
                       std::initializer_list<std::pair<const char *, Tag>>
                       members)
  {
    // Each member becomes a tuple of its key and its default value. The default also decides the
    // member's type and size.
    std::vector<Tag> items;
    for (auto &m : members)
      items.push_back(tuple({sym(m.first), m.second}));
    Tag spec = list({});
    // `link` is the address of the slot to fill next, first `head` and then the `next` of the last
    // node, so appending keeps the order and needs no special first case.
    List *head = nullptr, **link = &head;
    for (Tag &t : items) {
      // Zeroed memory leaves the next pointer null, which ends the list at whichever node is last.
      List *node = static_cast<List *>(calloc(1, sizeof(List)));
      node->tag = t;
      node->next.type = TAG_PLIST;
      *link = node;
      link = &node->next.data.plist;
    }
    spec.data.plist = head;
    // The list is freed right after this call, even when no type was built, so the type cannot go
    // on using the spec's nodes.
    StructType *st = struct_type_new(sym_1(module), head);
    value_free(&spec);
    EXPECT_TRUE(st) << err();
    if (! st)
      return nullptr;
    Tag m = sym(module), p = sym("struct_type"), o{};
    o.type = TAG_PSTRUCT_TYPE;
    o.data.pstruct_type = st;
    EXPECT_TRUE(facts_replace_tags(env_->facts, &m, &p, &o)) << err();
    // Gives up the reference held by `o`; the facts keep their own.
    tag_clean(&o);
    StructType *found = nullptr;
    // Looked up again because the reference behind `st` has just been released. The pointer
    // returned is valid only while the fact stays stored.
    EXPECT_TRUE(pstruct_type_find(sym_1(module), &found)) << err();
    return found;
  }
};

// A one-dimensional array of `n` elements with its data allocated. `type` names the array, such as
// "S32[]", not the element. The caller owns the result unless it passes it on to define().
Tag array_value (const char *type, Uw n)
{
  Tag t{};
  t.type = TAG_ARRAY;
  array_init(&t.data.array, sym_1(type), 1, &n);
  array_allocate(&t.data.array);
  return t;
}

TEST_F(StructTest, Layouts)
{
  // x takes byte 0, y moves from 1 up to 4 and ends at 8, z takes byte 8. The end at 9 is rounded
  // up to the alignment of 4, which gives 12.
  StructType *a = define("A", {{"x", u8(0)}, {"y", [] {
    Tag t{}; t.type = TAG_U32; return t; }()}, {"z", u8(0)}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->offset[0], 0u);
  EXPECT_EQ(a->offset[1], 4u);
  EXPECT_EQ(a->offset[2], 8u);
  EXPECT_EQ(a->size, 12u);
  EXPECT_EQ(a->align, 4);
  EXPECT_FALSE(a->must_clean);

  // The Str takes 24 bytes and the U16 ends at 26, which rounds up to 32 for an alignment of 8. A
  // Str can own memory, so the type has to be cleaned.
  StructType *b = define("B", {{"s", str("")}, {"n", [] {
    Tag t{}; t.type = TAG_U16; return t; }()}});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->offset[1], 24u);
  EXPECT_EQ(b->size, 32u);
  EXPECT_EQ(b->align, 8);
  EXPECT_TRUE(b->must_clean);

  // 16 data bytes align to 16; 15 as their element type.
  StructType *c = define("C", {{"x", u8(0)}, {"a", array_value("S32[]", 4)}});
  // Four S32 make 16 bytes, so the array moves from offset 1 to 16 and the whole type takes on
  // that alignment.
  ASSERT_TRUE(c);
  EXPECT_EQ(c->offset[1], 16u);
  EXPECT_EQ(c->align, 16);
  StructType *d = define("D", {{"x", u8(0)}, {"a", array_value("U8[]", 15)}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->offset[1], 1u);
  EXPECT_EQ(d->align, 1);

  EXPECT_EQ(err(), "");
}

TEST_F(StructTest, PaddingHelpers)
{
  // `align` collects the largest alignment seen: 4 raises it from 1, and the later 2 does not
  // lower it. The offset 5 is rounded up to 8, the next multiple of 4.
  U8 align = 1;
  EXPECT_EQ(struct_type_padding(5, 4, &align), 8u);
  EXPECT_EQ(align, 4);
  // An alignment of 0 leaves the offset as it is.
  EXPECT_EQ(struct_type_padding(5, 0, &align), 5u);
  EXPECT_EQ(struct_type_padding(8, 2, &align), 8u);
  EXPECT_EQ(align, 4);
  EXPECT_EQ(struct_type_compute_size(9, 4), 12u);
  EXPECT_EQ(struct_type_compute_size(0, 8), 0u);
}

// The layout of the native fact record and of a struct type declared
// in the same order agree.
TEST_F(StructTest, FactRecordLayout)
{
  // One Tag can be the default of three members because it holds a null address and owns nothing.
  Tag p{};
  p.type = TAG_PTR;
  StructType *f = define("Fact", {{"subject", p}, {"predicate", p},
                                  {"object", p}, {"id", u64(0)}});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->offset[0], offsetof(Fact, subject));
  EXPECT_EQ(f->offset[1], offsetof(Fact, predicate));
  EXPECT_EQ(f->offset[2], offsetof(Fact, object));
  EXPECT_EQ(f->offset[3], offsetof(Fact, id));
  EXPECT_EQ(f->size, sizeof(Fact));
}

// Members declared as variables of type Tag hold whole cells inline,
// as the native FactW record does.
TEST_F(StructTest, FactWRecordLayout)
{
  std::vector<Var *> vars;
  // Each member gets a Var of its own. The pointers are also kept in `vars`, as the test deletes
  // them itself at the end.
  auto tag_var = [&] {
    Tag t{};
    t.type = TAG_PVAR;
    t.data.pvar = var_new(&g_sym_Tag);
    vars.push_back(t.data.pvar);
    return t;
  };
  StructType *f = define("FactW", {{"subject", tag_var()},
                                   {"predicate", tag_var()},
                                   {"object", tag_var()}, {"id", u64(0)}});
  ASSERT_TRUE(f) << err();
  EXPECT_EQ(f->offset[0], offsetof(FactW, subject));
  EXPECT_EQ(f->offset[1], offsetof(FactW, predicate));
  EXPECT_EQ(f->offset[2], offsetof(FactW, object));
  EXPECT_EQ(f->offset[3], offsetof(FactW, id));
  EXPECT_EQ(f->size, sizeof(FactW));
  EXPECT_EQ(f->align, alignof(FactW));
  // A Tag member may hold a value that owns memory, so the type must be cleaned even though its
  // members are still unset.
  EXPECT_TRUE(f->must_clean);
  for (Var *v : vars)
    var_delete(v);
}

TEST_F(StructTest, InvalidSpecAndUnknownModule)
{
  // A bare symbol is not a pair of key and default, so the spec is refused.
  Tag bad = list({sym("x")});
  StructType st;
  memset(&st, 0xAB, sizeof(st));
  EXPECT_FALSE(struct_type_init(&st, sym_1("E"), bad.data.plist));
  EXPECT_EQ(err(), "struct_type_init: invalid spec\n");
  // The byte pattern is still there, so a failed init leaves the type untouched and there is
  // nothing to clean.
  EXPECT_EQ(st.ref_count, (S64) 0xABABABABABABABABull);
  value_free(&bad);

  Struct s;
  EXPECT_FALSE(struct_init(&s, sym_1("Nope")));
  EXPECT_EQ(err(), "struct_init: struct_type not found: Nope\n");
  // Starts as true so that the answer must really be written. Asking for an unknown module
  // succeeds and answers false, whereas struct_init above fails on it.
  bool exists = true;
  ASSERT_TRUE(struct_type_exists(sym_1("Nope"), &exists));
  EXPECT_FALSE(exists);
}

TEST_F(StructTest, EmptyTypeIsUsable)
{
  StructType *e = define("Empty", {});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->size, 0u);
  EXPECT_EQ(e->align, 1);
  EXPECT_EQ(e->offset, nullptr);
  Struct *s = struct_new_with_type(e);
  ASSERT_TRUE(s);
  // Even with no bytes to hold, the first call must leave `data` set, because the second is
  // refused on that ground.
  EXPECT_TRUE(struct_allocate(s));
  EXPECT_FALSE(struct_allocate(s));
  EXPECT_EQ(err(), "struct_allocate: data != NULL\n");
  struct_delete(s);
  // A type read back with no members still gets its layout.
  StructType copy;
  // The copy lives on the stack, so it ends with struct_type_clean and not with
  // struct_type_delete.
  ASSERT_TRUE(struct_type_init_copy(&copy, e));
  EXPECT_TRUE(struct_type_update_map(&copy));
  EXPECT_EQ(copy.size, 0u);
  struct_type_clean(&copy);
}

TEST_F(StructTest, SetAndRead)
{
  // The leading underscore of `_c` makes that member read-only for struct_set.
  StructType *t = define("P", {{"a", u8(1)}, {"b", str("")}, {"_c", u8(5)}});
  ASSERT_TRUE(t);
  Struct *s = struct_new_with_type(t);
  ASSERT_TRUE(s && struct_allocate(s));
  Tag v = u8(7);
  ASSERT_TRUE(struct_set(s, sym_1("a"), &v));
  EXPECT_EQ(struct_get_u8(s, sym_1("a")), 7);
  Tag text = str("hello");
  // struct_set stores a copy: the same Tag is set twice and then cleaned here, and the struct
  // still reads "hello" afterwards.
  ASSERT_TRUE(struct_set(s, sym_1("b"), &text));
  ASSERT_TRUE(struct_set(s, sym_1("b"), &text));  // releases the old one
  tag_clean(&text);

  EXPECT_FALSE(struct_set(s, sym_1("_c"), &v));
  EXPECT_EQ(err(), "struct_set: cannot set read only member :_c\n");
  EXPECT_FALSE(struct_set(s, sym_1("d"), &v));
  EXPECT_EQ(err(), "struct_set: key not found: :d\n");
  // The value 3 would fit a U8, but an S64 is not converted. The member keeps its earlier 7, as
  // checked below.
  Tag wrong = s64(3);
  EXPECT_FALSE(struct_set(s, sym_1("a"), &wrong));
  EXPECT_NE(err().find("struct_set: tag_to_const_pointer\n"),
            std::string::npos);
  EXPECT_EQ(struct_get_u8(s, sym_1("a")), 7);

  Tag out;
  // The value read is a copy that the caller has to clean.
  ASSERT_TRUE(struct_access_sym(s, sym_1("b"), &out));
  ASSERT_EQ(out.type, TAG_STR);
  EXPECT_EQ(std::string(out.data.str.ptr, out.data.str.size), "hello");
  tag_clean(&out);

  // A deep copy leaves read-only members zero.
  *static_cast<U8 *>(struct_get_w(s, sym_1("_c"))) = 9;
  // The 9 was written through struct_get_w, which does not apply the read-only rule. The copy must
  // show 0 for `_c`, neither that 9 nor the default 5.
  Struct *copy = struct_new_copy(s);
  ASSERT_TRUE(copy);
  EXPECT_EQ(struct_get_u8(copy, sym_1("a")), 7);
  EXPECT_EQ(struct_get_u8(copy, sym_1("_c")), 0);
  struct_delete(copy);
  struct_delete(s);
  EXPECT_EQ(err(), "");
}

TEST_F(StructTest, LiteralFormAndReferences)
{
  StructType *t = define("L", {{"a", u8(1)}});
  ASSERT_TRUE(t);
  Struct *p = struct_new_with_type(t);
  Struct *slot = nullptr;
  // Copying a struct pointer adds a reference and makes no second struct, so the count goes from 1
  // to 2.
  ASSERT_TRUE(pstruct_init_copy(&slot, &p));
  EXPECT_EQ(slot, p);
  EXPECT_EQ(p->ref_count, 2);
  pstruct_clean(&slot);
  // A clean that is not the last one lowers the count and leaves the slot as it was. Only the last
  // one sets the slot to null, and `p` must not be used after it.
  EXPECT_EQ(slot, p);
  EXPECT_EQ(p->ref_count, 1);
  pstruct_clean(&slot);
  EXPECT_EQ(slot, nullptr);
}

// Members of a borrowed block belong to its owner.
TEST_F(StructTest, BorrowedDataKeepsMembers)
{
  StructType *t = define("S", {{"s", str("")}});
  ASSERT_TRUE(t);
  Str block;
  str_init_1_alloc(&block, "kept");
  Struct *s = struct_new_with_type(t);
  ASSERT_TRUE(s);
  // The type has a single Str member, so a Str can be its whole block. The struct did not allocate
  // this block, and deleting the struct must leave the text alone.
  s->data = &block;
  struct_delete(s);
  EXPECT_EQ(std::string(block.ptr, block.size), "kept");
  str_clean(&block);
}

TEST_F(StructTest, CastFromPtrChecksModuleAndLevel)
{
  StructType *t = define("M", {{"a", u8(0)}});
  ASSERT_TRUE(t && define("N", {{"a", u8(0)}}));
  Struct *m = struct_new_with_type(t);
  Tag ptr{};
  ptr.type = TAG_PTR;
  // The address is that of the variable holding the struct pointer, not of the struct or its data.
  ptr.data.ptr = &m;
  // N has the same members as M, so a refusal can only come from comparing the modules.
  const Sym *want = sym_1("N");
  Struct *out = nullptr;
  EXPECT_FALSE(pstruct_init_cast(&out, &want, &ptr));
  EXPECT_EQ(err(), "struct_init_cast: cannot cast Ptr to %N{}\n");
  want = sym_1("M");
  // The result is the same struct under a further reference, which pstruct_clean gives back before
  // the owner deletes `m`.
  ASSERT_TRUE(pstruct_init_cast(&out, &want, &ptr));
  EXPECT_EQ(out, m);
  pstruct_clean(&out);
  struct_delete(m);
}

// Types stored in the facts are found there, borrowed; structs of the
// module take their own reference.
TEST_F(StructTest, FoundThroughTheFacts)
{
  StructType *t = define("M", {{"a", u8(3)}});
  ASSERT_TRUE(t);
  // Only the facts hold a reference; the pointer from define() is not counted.
  EXPECT_EQ(t->ref_count, 1);
  bool exists = false;
  ASSERT_TRUE(struct_type_exists(sym_1("M"), &exists));
  EXPECT_TRUE(exists);
  Uw size = 0;
  ASSERT_TRUE(sym_type_size(sym_1("M"), &size));
  EXPECT_EQ(size, 1u);

  Tag cell;
  // Makes a struct of the module from its name alone. The struct takes a reference to the type,
  // and cleaning the cell returns it, so the count goes 1, 2, 1.
  ASSERT_TRUE(tag_init_sym_type(&cell, sym_1("M"))) << err();
  ASSERT_EQ(cell.type, TAG_PSTRUCT);
  EXPECT_EQ(cell.data.pstruct->pstruct_type, t);
  EXPECT_EQ(t->ref_count, 2);
  void *p = nullptr;
  // The pointer leads to the member block, not to the Struct around it.
  ASSERT_TRUE(tag_to_pointer(&cell, sym_1("M"), &p));
  EXPECT_EQ(p, cell.data.pstruct->data);
  EXPECT_TRUE(tag_is_struct(&cell, sym_1("M")));
  EXPECT_FALSE(tag_is_struct(&cell, sym_1("N")));
  EXPECT_FALSE(tag_is_struct(nullptr, sym_1("M")));
  tag_clean(&cell);
  EXPECT_EQ(t->ref_count, 1);

  // Any other object under :struct_type is reported.
  Tag m = sym("Bad"), pred = sym("struct_type"), o = u8(1);
  ASSERT_TRUE(facts_add_tags(env_->facts, &m, &pred, &o));
  StructType *found = t;
  EXPECT_FALSE(pstruct_type_find(sym_1("Bad"), &found));
  EXPECT_EQ(err(),
            "env_pstruct_type_find: module Bad :struct_type is actually a U8\n");
  // It exists all the same, and is reported again on each look-up.
  ASSERT_TRUE(struct_type_exists(sym_1("Bad"), &exists));
  EXPECT_TRUE(exists);
  EXPECT_FALSE(pstruct_type_find(sym_1("Bad"), &found));
  EXPECT_EQ(err(),
            "env_pstruct_type_find: module Bad :struct_type is actually a U8\n");
  // A module without a type is a successful look-up that answers null, while a stored object of
  // the wrong kind is a failure.
  ASSERT_TRUE(pstruct_type_find(sym_1("None"), &found));
  EXPECT_EQ(found, nullptr);
  EXPECT_EQ(err(), "");
}

// Look-ups are remembered, yet always answer for the facts as they are
// now: a type defined after a miss, redefined with other members,
// removed, or held by another database.
TEST_F(StructTest, LookupsFollowTheFacts)
{
  // Expects the look-up itself to succeed in every state of the facts, so a missing type shows as
  // null and not as an error.
  auto find = [] (const char *module) {
    StructType *st = nullptr;
    EXPECT_TRUE(pstruct_type_find(sym_1(module), &st));
    return st;
  };
  auto exists = [] (const char *module) {
    bool e = false;
    EXPECT_TRUE(struct_type_exists(sym_1(module), &e));
    return e;
  };
  auto members = [] (const StructType *st) {
    std::vector<std::string> names;
    // The test on `st` lets a null type give an empty list of names. Names come in the order of
    // the members.
    for (Uw i = 0; st && i < st->map.count; i++)
      names.emplace_back(reinterpret_cast<const char *>(
                           st->map.key[i].data.psym->ptr),
                         st->map.key[i].data.psym->size);
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(find("R"), nullptr);
  EXPECT_FALSE(exists("R"));
  StructType *one = define("R", {{"a", u8(1)}});
  ASSERT_TRUE(one);
  EXPECT_TRUE(exists("R"));
  EXPECT_EQ(find("R"), one);
  EXPECT_EQ(members(find("R")), Names({"a"}));

  // Replaces the stored type, so `one` must not be used from here on and each check looks the type
  // up again.
  ASSERT_TRUE(define("R", {{"s", str("")}, {"b", u8(2)}}));
  EXPECT_EQ(members(find("R")), Names({"s", "b"}));
  // A Str of 24 bytes and one U8 end at 25, rounded up to 32.
  EXPECT_EQ(find("R")->size, 32u);

  Tag m = sym("R"), p = sym("struct_type"), o{};
  o.type = TAG_PSTRUCT_TYPE;
  // Borrowed just to name the fact to remove, so `o` is not cleaned.
  o.data.pstruct_type = find("R");
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(env_->facts, &m, &p, &o, &removed));
  EXPECT_TRUE(removed);
  EXPECT_EQ(find("R"), nullptr);
  EXPECT_FALSE(exists("R"));

  ASSERT_TRUE(define("R", {{"c", u8(3)}}));
  // The first database is set aside, not deleted. The same module then has to answer from the new
  // one, where it has no type yet.
  Facts *first = env_->facts;
  env_->facts = facts_new();
  EXPECT_EQ(find("R"), nullptr);
  EXPECT_FALSE(exists("R"));
  ASSERT_TRUE(define("R", {{"d", u8(4)}, {"e", u8(5)}}));
  EXPECT_EQ(members(find("R")), Names({"d", "e"}));
  // The database emptied whole.
  ASSERT_TRUE(facts_remove_all(env_->facts));
  EXPECT_EQ(find("R"), nullptr);
  EXPECT_FALSE(exists("R"));
  // The second database is deleted here, and the first goes back into `env_` for TearDown. Finding
  // member c again shows that an answer remembered for one database is not given for another.
  facts_delete(env_->facts);
  env_->facts = first;
  EXPECT_EQ(members(find("R")), Names({"c"}));
  EXPECT_EQ(err(), "");
}

// A member list stored as (module, :defstruct, members) builds the module's type.
TEST_F(StructTest, TypeFromAStoredSpec)
{
  Tag m = sym("Spec"), pred = sym("defstruct");
  bool has = true;
  // Having no spec is an ordinary answer of false, but building a type from it below fails with a
  // report.
  ASSERT_TRUE(env_struct_type_has_spec(env_, sym_1("Spec"), &has));
  EXPECT_FALSE(has);
  StructType st;
  EXPECT_FALSE(struct_type_init_from_env(&st, sym_1("Spec"), env_));
  EXPECT_EQ(err(), "env_struct_type_get_spec: Spec: defstruct not found\n");

  Tag spec = list({tuple({sym("a"), u8(1)}), tuple({sym("s"), str("")}),
                   tuple({sym("n"), u32(0)})});
  ASSERT_TRUE(facts_add_tags(env_->facts, &m, &pred, &spec));
  // The facts keep their own copy of the list, as this one is released before the type is built.
  value_free(&spec);
  ASSERT_TRUE(env_struct_type_has_spec(env_, sym_1("Spec"), &has));
  EXPECT_TRUE(has);
  ASSERT_TRUE(struct_type_init_from_env(&st, sym_1("Spec"), env_)) << err();
  EXPECT_EQ(st.module, sym_1("Spec"));
  // The U8 takes byte 0, the Str moves up to 8 and ends at 32, and the U32 ends at 36, rounded up
  // to 40.
  EXPECT_EQ(st.offset[1], 8u);
  EXPECT_EQ(st.offset[2], 32u);
  EXPECT_EQ(st.size, 40u);
  EXPECT_TRUE(st.must_clean);
  // The type was built in place from the spec and not stored, so the test cleans it.
  struct_type_clean(&st);

  // An empty member list is the type without members; a value that is not a
  // property list is none.
  Tag e = sym("Empty"), empty = list({});
  ASSERT_TRUE(facts_add_tags(env_->facts, &e, &pred, &empty));
  ASSERT_TRUE(struct_type_init_from_env(&st, sym_1("Empty"), env_));
  EXPECT_EQ(st.size, 0u);
  struct_type_clean(&st);
  Tag b = sym("Bad"), n = u8(1);
  ASSERT_TRUE(facts_add_tags(env_->facts, &b, &pred, &n));
  EXPECT_FALSE(struct_type_init_from_env(&st, sym_1("Bad"), env_));
  EXPECT_EQ(err(), "env_struct_type_get_spec: module Bad has a defstruct"
            " that is not a property list\n");
}

// A member whose default is a struct of another module holds that
// record inline; reading it gives a new struct with a copy.
TEST_F(StructTest, NestedRecordInline)
{
  // A U32 and a U8 end at 5, rounded up to 8 with an alignment of 4. Inside Out the record
  // therefore starts at 4 and ends at 12.
  StructType *in = define("In", {{"x", u32(0)}, {"y", u8(0)}});
  ASSERT_TRUE(in);
  Tag def{};
  ASSERT_TRUE(tag_init_sym_type(&def, sym_1("In")));
  // `def` is taken over by define(), so it is not cleaned here.
  StructType *out = define("Out", {{"k", u8(0)}, {"i", def}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->offset[1], 4u);
  EXPECT_EQ(out->size, 12u);
  Struct *s = struct_new_with_type(out);
  ASSERT_TRUE(s && struct_allocate(s));
  Tag v{};
  ASSERT_TRUE(tag_init_sym_type(&v, sym_1("In")));
  *static_cast<U32 *>(struct_get_w(v.data.pstruct, sym_1("x"))) = 77;
  ASSERT_TRUE(struct_set(s, sym_1("i"), &v)) << err();
  // The source is released before the member is read back, so the 77 must come from a copy inside
  // `s`.
  tag_clean(&v);
  Tag r;
  ASSERT_TRUE(struct_access_sym(s, sym_1("i"), &r)) << err();
  ASSERT_TRUE(tag_is_struct(&r, sym_1("In")));
  EXPECT_EQ(*static_cast<const U32 *>(struct_get(r.data.pstruct,
                                                 sym_1("x"))), 77u);
  tag_clean(&r);
  struct_delete(s);

  // So do array elements of a struct type.
  Tag a = array_value("In[]", 2);
  ASSERT_EQ(a.data.array.size, 16u);
  // Elements are 8 bytes long, so U32 number 2 lies at byte 8, which is x of the second element.
  static_cast<U32 *>(a.data.array.data)[2] = 5;
  // The index is itself an array, with one position for each dimension: here 1, the second
  // element.
  Tag at = array_value("Uw[]", 1);
  static_cast<Uw *>(at.data.array.data)[0] = 1;
  ASSERT_TRUE(tag_brackets(&a, &at, &r)) << err();
  ASSERT_TRUE(tag_is_struct(&r, sym_1("In")));
  EXPECT_EQ(*static_cast<const U32 *>(struct_get(r.data.pstruct,
                                                 sym_1("x"))), 5u);
  tag_clean(&r);
  tag_clean(&a);
  tag_clean(&at);
  EXPECT_EQ(err(), "");
}

// Equal types and equal structs compare equal and hash alike, so the
// facts find a stored type from an equal one.
TEST_F(StructTest, OrderAndHashByValue)
{
  StructType *t = define("H", {{"a", u8(1)}, {"s", str("x")}});
  ASSERT_TRUE(t);
  // A separate type with equal content. Its default is changed further down without changing `t`,
  // so the copy must own its map.
  StructType *twin = struct_type_new_copy(t);
  ASSERT_TRUE(twin);
  auto hash_type = [] (const StructType *st) {
    Hash h;
    hash_init(&h);
    EXPECT_TRUE(hash_update_struct_type(&h, st));
    return hash_to_u64(&h);
  };
  EXPECT_EQ(compare_struct_type(t, twin), 0);
  EXPECT_EQ(hash_type(t), hash_type(twin));
  Tag m = sym("H"), pred = sym("struct_type"), o{};
  o.type = TAG_PSTRUCT_TYPE;
  // The search is given the twin, not the stored pointer, so it succeeds only if types are matched
  // by value.
  o.data.pstruct_type = twin;
  Fact *fact = nullptr;
  ASSERT_TRUE(facts_find_fact_by_tags(env_->facts, &m, &pred, &o, &fact));
  EXPECT_NE(fact, nullptr);
  // Another default is another type.
  Tag one = u8(2);
  // The old default is released before it is overwritten. The change from 1 to 2 leaves the layout
  // alone, so only the defaults can make the types differ.
  tag_clean(twin->map.value);
  twin->map.value[0] = one;
  EXPECT_NE(compare_struct_type(t, twin), 0);
  EXPECT_NE(hash_type(t), hash_type(twin));
  struct_type_delete(twin);

  Struct *a = struct_new_with_type(t), *b = struct_new_with_type(t);
  ASSERT_TRUE(a && b && struct_allocate(a) && struct_allocate(b));
  Tag text = str("same");
  ASSERT_TRUE(struct_set(a, sym_1("s"), &text));
  // Both structs get the same text, each in its own block, so equality has to come from the
  // content and not from the addresses.
  ASSERT_TRUE(struct_set(b, sym_1("s"), &text));
  tag_clean(&text);
  auto hash_struct = [] (const Struct *s) {
    Hash h;
    hash_init(&h);
    EXPECT_TRUE(hash_update_struct(&h, s));
    return hash_to_u64(&h);
  };
  EXPECT_EQ(compare_struct(a, b), 0);
  EXPECT_EQ(hash_struct(a), hash_struct(b));
  Tag ta{}, tb{};
  ta.type = tb.type = TAG_PSTRUCT;
  ta.data.pstruct = a;
  tb.data.pstruct = b;
  EXPECT_EQ(compare_tag(&ta, &tb), 0);
  Tag seven = u8(7);
  // Now only `a` differs, with 7 in the second struct. The first sorts lower, and swapping the
  // arguments turns -1 into 1.
  ASSERT_TRUE(struct_set(b, sym_1("a"), &seven));
  EXPECT_EQ(compare_struct(a, b), -1);
  EXPECT_EQ(compare_tag(&tb, &ta), 1);
  EXPECT_NE(hash_struct(a), hash_struct(b));
  // A struct without data comes first.
  Struct *form = struct_new_with_type(t);
  EXPECT_EQ(compare_struct(form, a), -1);
  struct_delete(form);
  struct_delete(a);
  struct_delete(b);
  EXPECT_EQ(err(), "");
}

// Raw data of a struct type is the member block itself.
TEST_F(StructTest, RawDataOfAStructType)
{
  StructType *t = define("R", {{"n", u8(0)}, {"s", str("")}});
  ASSERT_TRUE(t);
  const Sym *r = sym_1("R");
  // Plain zeroed bytes stand for the member blocks, with no Struct around them. The number is at
  // offset 0 and the Str at `t->offset[1]`.
  std::vector<char> src(t->size), dest(t->size), other(t->size);
  src[0] = 5;
  str_init_1_alloc(reinterpret_cast<Str *>(src.data() + t->offset[1]),
                   "member");
  ASSERT_TRUE(data_init_copy(r, dest.data(), src.data()));
  const Str *copied = reinterpret_cast<Str *>(dest.data() + t->offset[1]);
  EXPECT_EQ(std::string(copied->ptr, copied->size), "member");
  // The text must be copied too: both blocks are cleaned at the end, and a shared pointer would be
  // freed twice.
  EXPECT_NE(copied->ptr,
            reinterpret_cast<Str *>(src.data() + t->offset[1])->ptr);
  Hash h1, h2;
  hash_init(&h1);
  hash_init(&h2);
  ASSERT_TRUE(data_hash_update(r, &h1, src.data()));
  ASSERT_TRUE(data_hash_update(r, &h2, dest.data()));
  EXPECT_EQ(hash_to_u64(&h1), hash_to_u64(&h2));

  // The struct types answer the order only once start-up is over.
  EXPECT_EQ(data_compare(r, src.data(), dest.data()), -2);
  EXPECT_EQ(err(), "data_compare: unknown type: R\n");
  env_->loaded = true;
  EXPECT_EQ(data_compare(r, src.data(), dest.data()), 0);
  dest[0] = 6;
  // The first member decides: 5 against 6 gives -1 while the texts are still equal.
  EXPECT_EQ(data_compare(r, src.data(), dest.data()), -1);

  // A struct of the module casts into a block: the members are copied.
  Tag cell;
  ASSERT_TRUE(tag_init_sym_type(&cell, r));
  *static_cast<U8 *>(struct_get_w(cell.data.pstruct, sym_1("n"))) = 9;
  const Sym *type = r;
  ASSERT_TRUE(data_init_cast(other.data(), &type, &cell)) << err();
  EXPECT_EQ(other[0], 9);
  Tag n = u8(1);
  EXPECT_FALSE(data_init_cast(other.data(), &type, &n));
  EXPECT_EQ(err(), "struct_init_cast: cannot cast U8 to %R{}\n");

  // The same text as the struct over the block, whatever it is.
  Buf *a = buf_new_alloc(256), *b = buf_new_alloc(256);
  // A struct put together by hand over the block of `src`. It lives on the stack and owns nothing,
  // so it is never cleaned.
  Struct view{};
  view.pstruct_type = t;
  view.data = src.data();
  view.ref_count = 1;
  Tag viewed{};
  viewed.type = TAG_PSTRUCT;
  viewed.data.pstruct = &view;
  // Compares the returned values first and the texts next, so two failures with the same return
  // value pass only if they wrote the same.
  EXPECT_EQ(data_buf_inspect(a, r, src.data()), buf_inspect_tag(b, &viewed));
  EXPECT_EQ(buf_text(a), buf_text(b));
  buf_delete(a);
  buf_delete(b);
  // Drops what printing may have reported, so that the last check covers the cleaning only.
  err();

  tag_clean(&cell);
  EXPECT_TRUE(data_clean(r, src.data()));
  EXPECT_TRUE(data_clean(r, dest.data()));
  EXPECT_TRUE(data_clean(r, other.data()));
  EXPECT_EQ(err(), "");
}

TEST_F(StructTest, CastsToAStruct)
{
  StructType *t = define("C", {{"n", u8(0)}, {"s", str("")}});
  // D starts with the same member as C but belongs to another module, which is enough for the
  // casts below to be refused.
  ASSERT_TRUE(t && define("D", {{"n", u8(0)}}));
  const Sym *c = sym_1("C");
  Tag cell, out;
  ASSERT_TRUE(tag_init_sym_type(&cell, c));
  ASSERT_TRUE(tag_init_cast_struct(&out, &c, &cell));
  // A cast to the struct's own module shares it and raises its count to 2, so both cells have to
  // be cleaned.
  EXPECT_EQ(out.data.pstruct, cell.data.pstruct);
  EXPECT_EQ(cell.data.pstruct->ref_count, 2);
  tag_clean(&out);
  const Sym *d = sym_1("D");
  EXPECT_FALSE(tag_init_cast_struct(&out, &d, &cell));
  EXPECT_EQ(err(), "tag_init_cast_struct: invalid cast\n");
  void *p;
  EXPECT_FALSE(tag_to_pointer(&cell, d, &p));
  EXPECT_EQ(err(), "tag_to_pointer: invalid cast from C to D\n");
  Tag n = u8(1);
  EXPECT_FALSE(tag_init_cast_struct(&out, &c, &n));
  EXPECT_EQ(err(), "tag_init_cast_struct: invalid cast\n");
  tag_clean(&cell);

  // A struct over native memory reads and writes it, and leaves it and
  // its members to their owner.
  std::vector<char> block(t->size);
  str_init_1_alloc(reinterpret_cast<Str *>(block.data() + t->offset[1]),
                   "native");
  Tag ptr{};
  ptr.type = TAG_PTR;
  // Here the address is that of the member block itself, whereas pstruct_init_cast expects the
  // address of a struct pointer.
  ptr.data.ptr = block.data();
  ASSERT_TRUE(tag_init_cast_struct(&out, &c, &ptr)) << err();
  ASSERT_TRUE(tag_is_struct(&out, c));
  // This flag decides whether the block is freed with the struct. It must be off, as the vector
  // owns the bytes.
  EXPECT_FALSE(out.data.pstruct->free_data);
  Tag seven = u8(7);
  ASSERT_TRUE(struct_set(out.data.pstruct, sym_1("n"), &seven));
  EXPECT_EQ(block[0], 7);
  tag_clean(&out);
  // Read after the struct over the block is gone: the text must have survived, and the test
  // releases it itself.
  Str *s = reinterpret_cast<Str *>(block.data() + t->offset[1]);
  EXPECT_EQ(std::string(s->ptr, s->size), "native");
  str_clean(s);
  // A null address gives Void; so does a null PtrFree.
  ptr.data.ptr = nullptr;
  ASSERT_TRUE(tag_init_cast_struct(&out, &c, &ptr));
  EXPECT_EQ(out.type, TAG_VOID);
  ptr.type = TAG_PTR_FREE;
  ASSERT_TRUE(tag_init_cast_struct(&out, &c, &ptr));
  EXPECT_EQ(out.type, TAG_VOID);
  // A struct without a block has no members to point at.
  Tag form{};
  form.type = TAG_PSTRUCT;
  // Made without struct_allocate, so it has a type but no data.
  form.data.pstruct = struct_new_with_type(t);
  EXPECT_FALSE(tag_to_pointer(&form, c, &p));
  EXPECT_EQ(err(), "tag_to_pointer: struct is not allocated\n");
  tag_clean(&form);
  EXPECT_EQ(err(), "");
}

// Above security level 0 no value becomes an owned block, and nothing
// reads or writes memory through an address. The level only rises, so
// the checks run in a child process; it exits 0 when every case gave
// no result and its own report.
TEST_F(StructTest, AddressesRefusedAboveLevelZero)
{
  // Defined before the child starts, which then finds the type in its own copy of the facts.
  StructType *t = define("G", {{"n", u8(0)}});
  ASSERT_TRUE(t);
  auto child = [&] {
      U8 byte = 7;
      Tag cell = u8(1);
      Struct *s = struct_new_with_type(t);
      Tag ptr{}, pointer{};
      ptr.type = TAG_PTR;
      pointer.type = TAG_POINTER;
      // The values are made ready before the level is raised, so that a refusal concerns the use
      // of an address and not the set-up.
      pointer_init(&pointer.data.pointer, nullptr, &g_sym_U8, &byte);
      const Sym *ptr_free = &g_sym_PtrFree, *tag = &g_sym_Tag;
      const Sym *g = sym_1("G");
      Tag out;
      void *owned = nullptr;
      Struct *slot = nullptr;
      // `refused` runs one operation and is true when it gave no result; `report` is the exact
      // text it must leave.
      struct Case {
        const char *name;
        std::function<bool ()> refused;
        const char *report;
      };
      // Addresses of the same kinds are accepted at level 0, where earlier tests cast a slot to
      // its struct and lay a struct over a block. The lambdas set `ptr` just before use, so the
      // cases share one Tag without depending on their order.
      std::vector<Case> cases = {
        {"PtrFree from a number",
         [&] { return ! ptr_free_init_cast(&owned, &ptr_free, &cell); },
         "ptr_free_init_cast: cannot cast U8 to PtrFree\n"},
        {"PtrFree from a Ptr",
         [&] { ptr.data.ptr = &byte;
               return ! ptr_free_init_cast(&owned, &ptr_free, &ptr); },
         "ptr_free_init_cast: cannot cast Ptr to PtrFree\n"},
        {"Tag from a Ptr",
         [&] { ptr.data.ptr = &cell;
               return ! tag_init_cast(&out, &tag, &ptr); },
         "tag_init_cast: cannot cast an address with securelevel > 0\n"},
        {"struct over a Ptr",
         [&] { ptr.data.ptr = &byte;
               return ! tag_init_cast_struct(&out, &g, &ptr); },
         "tag_init_cast_struct: cannot cast an address with"
         " securelevel > 0\n"},
        {"struct from a Ptr to a slot",
         [&] { ptr.data.ptr = &s;
               return ! pstruct_init_cast(&slot, &g, &ptr); },
         "struct_init_cast: cannot cast Ptr to %G{}\n"},
        {"pointer_deref",
         [&] { return ! pointer_deref(&pointer.data.pointer, &out); },
         "pointer_deref: cannot deref with securelevel > 0\n"},
      };
      securelevel(1);
      bool ok = true;
      for (Case &c : cases) {
        // The operation runs before err() is read, so each report belongs to its own case.
        bool refused = c.refused();
        std::string report = err();
        if (! refused || report != c.report) {
          // Names the failing case on stderr and goes on, so one run shows all of them. The exit
          // status carries the result to the parent.
          fprintf(stderr, "%s: %s", c.name, report.c_str());
          ok = false;
        }
      }
      struct_delete(s);
      // Locals of the child are not released: no leak check at exit.
      _exit(ok ? 0 : 1);
  };
  // The statement runs in a separate process, so the raised level ends with it and the tests that
  // follow stay at level 0.
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

} // namespace
