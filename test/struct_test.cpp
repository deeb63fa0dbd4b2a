/*
 * Checks how struct types are laid out from their member lists, and how structs over those types
 * are allocated, set, read, copied, shared and cast. Each test calls define() to turn key and
 * default pairs into a type, then builds structs on it. The fixture holds every type it defines in
 * types_ and deletes them in TearDown, so a test must release its structs before it ends. Refused
 * operations are checked through the exact error text, which err() hands over and clears.
 */
#include <cstddef>
#include <string>
#include <vector>
#include "capture.h"
#include "values.h"

namespace {

// A fixture whose environment has a facts database, so that modules
// can be given struct types.
class StructTest : public Captured {
protected:
  void SetUp () override
  {
    Captured::SetUp();
    // The base SetUp has to come first because it provides env_; TearDown goes the other way,
    // deleting types, then facts, then the environment.
    env_->facts = facts_new();
  }
  void TearDown () override
  {
    for (StructType *st : types_)
      struct_type_delete(st);
    facts_delete(env_->facts);
    Captured::TearDown();
  }

  // Builds the type of the module from {key, default} pairs (taken
  // over) and stores it in the facts.
  StructType * define (const char *module,
                       std::initializer_list<std::pair<const char *, Tag>>
                       members)
  {
    std::vector<Tag> items;
    for (auto &m : members)
      items.push_back(tuple({sym(m.first), m.second}));
    Tag spec = list({});
    // link points at the slot the next node goes into, at first head itself, so nodes are appended
    // in order and the first needs no special case. With no members head stays null.
    List *head = nullptr, **link = &head;
    for (Tag &t : items) {
      List *node = static_cast<List *>(calloc(1, sizeof(List)));
      node->tag = t;
      // calloc left the payload null, so the type alone makes this a proper end of list until
      // another node is linked.
      node->next.type = TAG_PLIST;
      *link = node;
      link = &node->next.data.plist;
    }
    // From here spec owns the nodes and the cells moved into them, and the single value_free below
    // releases them all. It must come after struct_type_new, which reads the list through head.
    spec.data.plist = head;
    // Stored types are found through the facts once the facts
    // database hashes struct types; until then tests hold them here.
    StructType *st = struct_type_new(sym_1(module), head);
    value_free(&spec);
    EXPECT_TRUE(st) << err();
    if (st)
      types_.push_back(st);
    return st;
  }
  std::vector<StructType *> types_;
};

// Makes a one-dimensional array of n elements with its storage allocated; type is the array's own
// type, such as "S32[]", not the element's.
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
  // The U8 ends at 1, the U32 is padded to 4 and the last U8 sits at 8. The end, 9, is rounded up
  // to 12, a multiple of the largest alignment, 4.
  StructType *a = define("A", {{"x", u8(0)}, {"y", [] {
    Tag t{}; t.type = TAG_U32; return t; }()}, {"z", u8(0)}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->offset[0], 0u);
  EXPECT_EQ(a->offset[1], 4u);
  EXPECT_EQ(a->offset[2], 8u);
  EXPECT_EQ(a->size, 12u);
  EXPECT_EQ(a->align, 4);
  EXPECT_FALSE(a->must_clean);

  // The Str takes 24 bytes and the U16 ends at 26, which rounds up to 32 for alignment 8. Holding
  // a Str is what makes the type need cleaning.
  StructType *b = define("B", {{"s", str("")}, {"n", [] {
    Tag t{}; t.type = TAG_U16; return t; }()}});
  ASSERT_TRUE(b);
  EXPECT_EQ(b->offset[1], 24u);
  EXPECT_EQ(b->size, 32u);
  EXPECT_EQ(b->align, 8);
  EXPECT_TRUE(b->must_clean);

  // 16 data bytes align to 16; 15 as their element type.
  StructType *c = define("C", {{"x", u8(0)}, {"a", array_value("S32[]", 4)}});
  ASSERT_TRUE(c);
  // Four S32 are 16 bytes, so the array moves from 1 to 16 and raises the alignment of the whole
  // type. In D below, fifteen U8 stay at 1, with no padding.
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
  U8 align = 1;
  // Padding moves offset 5 up to the next multiple of 4 and also raises the running alignment,
  // which is passed by address from member to member.
  EXPECT_EQ(struct_type_padding(5, 4, &align), 8u);
  EXPECT_EQ(align, 4);
  // A zero alignment adds no padding and leaves the running value alone.
  EXPECT_EQ(struct_type_padding(5, 0, &align), 5u);
  // 8 is already a multiple of 2, and the smaller alignment does not lower the 4 reached before.
  EXPECT_EQ(struct_type_padding(8, 2, &align), 8u);
  EXPECT_EQ(align, 4);
  EXPECT_EQ(struct_type_compute_size(9, 4), 12u);
  EXPECT_EQ(struct_type_compute_size(0, 8), 0u);
}

// The layout of the native fact record and of a struct type declared
// in the same order agree.
TEST_F(StructTest, FactRecordLayout)
{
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

TEST_F(StructTest, InvalidSpecAndUnknownModule)
{
  // The only item is a bare symbol, not a tuple of key and default.
  Tag bad = list({sym("x")});
  StructType st;
  // The fill pattern makes a write visible: ref_count must still hold it after the refused init.
  memset(&st, 0xAB, sizeof(st));
  EXPECT_FALSE(struct_type_init(&st, sym_1("E"), bad.data.plist));
  EXPECT_EQ(err(), "struct_type_init: invalid spec\n");
  EXPECT_EQ(st.ref_count, (S64) 0xABABABABABABABABull);
  value_free(&bad);

  Struct s;
  EXPECT_FALSE(struct_init(&s, sym_1("Nope")));
  EXPECT_EQ(err(), "struct_init: struct_type not found: Nope\n");
  // Starts true so that the false below must have been written by the call. An unknown module is
  // an answer here, not a failure.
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
  // Even at size 0 allocation leaves a non-null data pointer, which is why the second call is
  // refused.
  EXPECT_TRUE(struct_allocate(s));
  EXPECT_FALSE(struct_allocate(s));
  EXPECT_EQ(err(), "struct_allocate: data != NULL\n");
  struct_delete(s);
  // A type read back with no members still gets its layout.
  StructType copy;
  ASSERT_TRUE(struct_type_init_copy(&copy, e));
  EXPECT_TRUE(struct_type_update_map(&copy));
  EXPECT_EQ(copy.size, 0u);
  struct_type_clean(&copy);
}

TEST_F(StructTest, SetAndRead)
{
  // The leading underscore makes _c read-only to struct_set.
  StructType *t = define("P", {{"a", u8(1)}, {"b", str("")}, {"_c", u8(5)}});
  ASSERT_TRUE(t);
  Struct *s = struct_new_with_type(t);
  ASSERT_TRUE(s && struct_allocate(s));
  Tag v = u8(7);
  ASSERT_TRUE(struct_set(s, sym_1("a"), &v));
  EXPECT_EQ(struct_get_u8(s, sym_1("a")), 7);
  Tag text = str("hello");
  // The member gets its own copy: text is cleaned after the second set, and b still reads "hello"
  // further down.
  ASSERT_TRUE(struct_set(s, sym_1("b"), &text));
  ASSERT_TRUE(struct_set(s, sym_1("b"), &text));  // releases the old one
  tag_clean(&text);

  EXPECT_FALSE(struct_set(s, sym_1("_c"), &v));
  EXPECT_EQ(err(), "struct_set: cannot set read only member :_c\n");
  EXPECT_FALSE(struct_set(s, sym_1("d"), &v));
  EXPECT_EQ(err(), "struct_set: key not found: :d\n");
  // An S64 cell is not converted for a U8 member, though 3 would fit; the member keeps its 7.
  Tag wrong = s64(3);
  EXPECT_FALSE(struct_set(s, sym_1("a"), &wrong));
  EXPECT_NE(err().find("struct_set: tag_to_const_pointer\n"),
            std::string::npos);
  EXPECT_EQ(struct_get_u8(s, sym_1("a")), 7);

  Tag out;
  ASSERT_TRUE(struct_access_sym(s, sym_1("b"), &out));
  ASSERT_EQ(out.type, TAG_STR);
  EXPECT_EQ(std::string(out.data.str.ptr, out.data.str.size), "hello");
  tag_clean(&out);

  // A deep copy leaves read-only members zero.
  *static_cast<U8 *>(struct_get_w(s, sym_1("_c"))) = 9;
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
  // Copying a struct pointer shares the struct and raises its count from 1 to 2.
  ASSERT_TRUE(pstruct_init_copy(&slot, &p));
  EXPECT_EQ(slot, p);
  EXPECT_EQ(p->ref_count, 2);
  // With the count at 2, cleaning only drops one reference and leaves the slot pointing at the
  // struct. The second clean releases the last one and sets the slot to null.
  pstruct_clean(&slot);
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
  // The type's only member is a Str at offset 0, so a plain Str can serve as the data block. It is
  // set by hand, not by struct_allocate, and therefore stays the test's to clean.
  s->data = &block;
  struct_delete(s);
  EXPECT_EQ(std::string(block.ptr, block.size), "kept");
  str_clean(&block);
}

TEST_F(StructTest, CastFromPtrChecksModuleAndLevel)
{
  StructType *t = define("M", {{"a", u8(0)}});
  // M and N have the same members, so only the module can make the cast fail.
  ASSERT_TRUE(t && define("N", {{"a", u8(0)}}));
  Struct *m = struct_new_with_type(t);
  Tag ptr{};
  ptr.type = TAG_PTR;
  // The Ptr holds the address of the variable m, not m itself; the cast reads through it to reach
  // the struct.
  ptr.data.ptr = &m;
  const Sym *want = sym_1("N");
  Struct *out = nullptr;
  EXPECT_FALSE(pstruct_init_cast(&out, &want, &ptr));
  EXPECT_EQ(err(), "struct_init_cast: cannot cast Ptr to %N{}\n");
  want = sym_1("M");
  ASSERT_TRUE(pstruct_init_cast(&out, &want, &ptr));
  EXPECT_EQ(out, m);
  // The cast gave out a reference of its own, released separately from the one m holds.
  pstruct_clean(&out);
  struct_delete(m);
}

} // namespace
