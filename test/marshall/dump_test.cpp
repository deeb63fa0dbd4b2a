// Environment dump records: a facts database read back in order with
// one body per shared value, the paths a dump may name (libraries inside
// the library tree, logs below the working directory), files of
// marshalled fact records, the facts of the module library re-read
// from their text dump, and a database read into an empty one (its
// indexes built at once, or a look-up right after answered without
// them) against the same facts added one by one. Whole dumps through
// start-up are dump.sh's.
#include <cstring>
#include <string>
#include <vector>
#include <cmath>
#include "started.h"
#include "libtyx/facts/facts_index.h"

namespace {

class Dumps : public Started {
protected:
  Dumps () { module_library_ = true; }

  void add (Facts *facts, const char *text)
  {
    Fact f;
    ASSERT_TRUE(fact_init_1(&f, text)) << text;
    EXPECT_TRUE(facts_add_fact(facts, &f)) << text;
    fact_clean_all(&f);
  }

  // The marshalled bytes of what `write` puts in a fresh writer.
  template <typename F>
  static std::string written (F write)
  {
    Marshall m;
    EXPECT_TRUE(marshall_init(&m));
    std::string r;
    Str s{};
    if (write(&m) && marshall_to_str(&m, &s))
      r.assign(s.ptr, s.size);
    str_clean(&s);
    marshall_clean(&m);
    return r;
  }

  static std::string facts_text (Facts *facts)
  {
    Buf buf;
    EXPECT_TRUE(buf_init_alloc(&buf, 1 << 20));
    facts_dump(facts, &buf);
    std::string r(reinterpret_cast<const char *>(buf.ptr), buf.wpos);
    buf_clean(&buf);
    return r;
  }

  static size_t occurrences (const std::string &s, const std::string &what)
  {
    size_t n = 0;
    for (size_t at = s.find(what); at != s.npos; at = s.find(what, at + 1))
      n++;
    return n;
  }
};

TEST_F(Dumps, FactsRecordKeepsOrderAndSharesValues)
{
  Facts *from = facts_new();
  add(from, "{:alice, :likes, [1, 2, \"shared\"]}");
  add(from, "{:bob, :likes, [1, 2, \"shared\"]}");
  add(from, "{:alice, :age, (U8) 30}");
  std::string bytes = written([&] (Marshall *m) {
    return marshall_facts(m, false, from);
  });
  // The list and :likes are one body each, however many facts hold them.
  EXPECT_EQ(occurrences(bytes, "shared"), 1u);
  EXPECT_EQ(occurrences(bytes, "likes"), 1u);
  MarshallRead mr;
  ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
  Facts *to = facts_new();
  add(to, "{:first, :is, :here}");
  ASSERT_TRUE(marshall_read_facts(&mr, false, to)) << err();
  marshall_read_clean(&mr);
  // Added after what the database held, in the order written, with the
  // ids the database gives next.
  std::string text = facts_text(to);
  size_t first = text.find(":first"), alice = text.find(":alice");
  size_t bob = text.find(":bob"), age = text.find(":age");
  EXPECT_TRUE(first < alice && alice < bob && bob < age) << text;
  EXPECT_EQ(to->facts.count, 4u);
  EXPECT_EQ(to->next_id, 5u);
  facts_delete(to);
  facts_delete(from);
}

TEST_F(Dumps, LibraryPathsStayInTheLibraryTree)
{
  struct Case { const char *path; const char *report; };
  const Case cases[] = {
    {"/usr/lib/evil.so", "library path outside the library tree"},
    {"../../../evil.so", "library path outside the library tree"},
    {"a/../../../../evil.so", "library path outside the library tree"},
    {"../..", "library path outside the library tree"},
    // Two levels up is the prefix's lib/: the path is tried, and fails
    // only because no such library exists.
    {"../../tyx_none/libnone.so", "tyx_dlopen: "},
    {"libnone.so", "tyx_dlopen: "},
  };
  for (const Case &c : cases) {
    std::string bytes = written([&] (Marshall *m) {
      List *list = list_new_str_1(nullptr, c.path, nullptr);
      bool ok = marshall_1(m, false, "_TYXENV_") &&
        marshall_plist(m, false, &list);
      list_delete_all(list);
      return ok;
    });
    MarshallRead mr;
    ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    mr.code = true;
    List *before = env_->dlopen_list;
    EXPECT_FALSE(marshall_read_env(&mr, false, env_)) << c.path;
    marshall_read_clean(&mr);
    EXPECT_NE(err().find(c.report), std::string::npos) << c.path;
    EXPECT_EQ(env_->dlopen_list, before) << c.path;
  }
}

TEST_F(Dumps, LogPathsStayBelowTheWorkingDirectory)
{
  const char *refused[] = {"/tmp/tyx_log.facts", "../tyx_log.facts",
                           "logs/../../x.facts"};
  for (const char *path : refused) {
    std::string bytes = written([&] (Marshall *m) {
      Str p;
      str_init_1(&p, nullptr, path);
      Str empty{};
      return marshall_1(m, false, "_TYXFACTS_") &&
        marshall_uw(m, false, 0) && marshall_bool(m, false, true) &&
        marshall_str(m, false, &p) && marshall_str(m, false, &empty);
    });
    MarshallRead mr;
    ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    Facts *facts = facts_new();
    EXPECT_FALSE(marshall_read_facts(&mr, false, facts)) << path;
    EXPECT_NE(err().find("marshall_read_facts: log path outside the working"
                         " directory: \""), std::string::npos) << path;
    EXPECT_EQ(facts->log, nullptr);
    facts_delete(facts);
    marshall_read_clean(&mr);
  }
}

TEST_F(Dumps, FactRecordFileStopsAtAnInvalidAction)
{
  Facts *from = facts_new();
  add(from, "{:a, :b, :c}");
  add(from, "{:d, :e, :f}");
  std::string bytes = written([&] (Marshall *m) {
    Fact *fact = nullptr;
    Fact probe;
    Tag s = sym("a"), p = sym("b"), o = sym("c");
    fact_init(&probe, &s, &p, &o);
    bool ok = facts_find_fact(from, &probe, &fact) && fact &&
      marshall_u8(m, false, 0) && marshall_fact(m, false, fact);
    Tag d = sym("d"), e = sym("e"), f = sym("f");
    fact_init(&probe, &d, &e, &f);
    return ok && facts_find_fact(from, &probe, &fact) && fact &&
      marshall_u8(m, false, 1) && marshall_fact(m, false, fact);
  });
  std::string path = (dir_ / "records.bin").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  Str p;
  str_init_1(&p, nullptr, path.c_str());
  Facts *to = facts_new();
  EXPECT_EQ(facts_load_binary(to, &p), -1);
  EXPECT_EQ(err(), "facts_load_binary: invalid fact action\n");
  EXPECT_EQ(facts_text(to), "%{module: TYX.Facts.Dump,\n  version: 1}\n"
                            "add {:a, :b, :c}\n");
  facts_delete(to);
  facts_delete(from);
}

// A file of many records, each read into the cells the record before
// it was read into: the facts come back whole.
TEST_F(Dumps, FactRecordFileOfManyRecordsReadsBackWhole)
{
  Facts *from = facts_new();
  for (int i = 0; i < 100; i++) {
    std::string n = std::to_string(i);
    add(from, ("{:k" + n + ", :v, [" + n + ", \"text " + n + "\"]}").c_str());
  }
  std::string bytes = written([&] (Marshall *m) {
    FactsCursor cursor;
    Var *s = var_new(&g_sym_Tag), *p = var_new(&g_sym_Tag);
    Var *o = var_new(&g_sym_Tag);
    bool ok = facts_with_0_id(from, &cursor, s, p, o);
    for (Fact *f = nullptr; ok && facts_cursor_next(&cursor, &f) && f; )
      ok = marshall_u8(m, false, 0) && marshall_fact(m, false, f);
    facts_cursor_clean(&cursor);
    for (Var *v : {s, p, o})
      var_delete(v);
    return ok;
  });
  std::string path = (dir_ / "many.bin").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
  }
  Str p;
  str_init_1(&p, nullptr, path.c_str());
  Facts *to = facts_new();
  EXPECT_GT(facts_load_binary(to, &p), 0) << err();
  EXPECT_EQ(facts_text(to), facts_text(from));
  facts_delete(to);
  facts_delete(from);
}

// The facts of the module library, special operators among them, read
// back from their text dump. (A struct type's value has no text that
// reads back: those facts are left out.)
TEST_F(Dumps, ModuleLibraryFactsReadBackFromText)
{
  std::string all = facts_text(env_->facts);
  std::string text;
  size_t kept = 0;
  for (size_t at = 0; at < all.size(); ) {
    size_t next = all.find("\nadd ", at);
    next = next == all.npos ? all.size() : next + 1;
    std::string record = all.substr(at, next - at);
    if (record.find("%StructType{") == record.npos) {
      text += record;
      kept += record.rfind("add ", 0) == 0;
    }
    at = next;
  }
  Buf buf;
  buf_init_const(&buf, text.size(),
                 reinterpret_cast<const U8 *>(text.data()));
  Facts *copy = facts_new();
  Str path;
  str_init_1(&path, nullptr, "dump");
  EXPECT_GT(facts_load(copy, &buf, &path), 0) << err();
  EXPECT_GT(kept, 300u);
  EXPECT_EQ(copy->facts.count, kept);
  EXPECT_EQ(facts_text(copy), text);
  facts_delete(copy);
  buf_clean(&buf);
}

// A database read into an empty one is indexed at once from its facts
// sorted; it must be the database the same facts added one by one make.
class BulkRead : public Started {
protected:
  BulkRead () { module_library_ = true; }

  static Tag num (U64 v) { Tag t{}; t.type = TAG_U64; t.data.u64 = v; return t; }
  static Tag small (U8 v) { return u8(v); }

  static FactsIndex * index_of (Facts *facts, int i)
  {
    FactsIndex *all[] = {facts->index, facts->index_spo, facts->index_pos,
                         facts->index_osp};
    return all[i];
  }

  // Every index walked leaf by leaf: the ids in order.
  static std::vector<U64> walk (FactsIndex *index)
  {
    std::vector<U64> ids;
    for (FactsIndexLeaf *leaf = index->first; leaf; leaf = leaf->next)
      for (U32 i = 0; i < leaf->count; i++)
        ids.push_back(leaf->fact[i]->id);
    return ids;
  }

  // The ids a range query of one index finds: the facts whose leading
  // place is `lead`.
  static std::vector<U64> range (Facts *facts, int i, Tag *lead)
  {
    Fact start = {&g_tag_first, &g_tag_first, &g_tag_first, 0};
    Fact end = {&g_tag_last, &g_tag_last, &g_tag_last, UINT64_MAX};
    Tag * Fact::*place[] = {&Fact::subject, &Fact::subject,
                            &Fact::predicate, &Fact::object};
    start.*place[i] = end.*place[i] = lead;
    FactsCursor cursor;
    std::vector<U64> ids;
    EXPECT_TRUE(facts_cursor_init(facts, &cursor, index_of(facts, i),
                                  &start, &end));
    for (Fact *f = nullptr; facts_cursor_next(&cursor, &f) && f; )
      ids.push_back(f->id);
    facts_cursor_clean(&cursor);
    return ids;
  }

  static std::string written (Facts *facts)
  {
    Marshall m;
    EXPECT_TRUE(marshall_init(&m));
    std::string r;
    Str s{};
    if (marshall_facts(&m, false, facts) && marshall_to_str(&m, &s))
      r.assign(s.ptr, s.size);
    str_clean(&s);
    marshall_clean(&m);
    return r;
  }

  static void expect_same (Facts *a, Facts *b)
  {
    EXPECT_EQ(a->facts.count, b->facts.count);
    EXPECT_EQ(a->tags.count, b->tags.count);
    EXPECT_EQ(a->next_id, b->next_id);
    Tag leads[] = {num(3), sym("p1"), num(1), small(1), str_tag("shared")};
    for (int i = 0; i < 4; i++) {
      FactsIndex *x = index_of(a, i), *y = index_of(b, i);
      EXPECT_EQ(x->count, y->count) << i;
      EXPECT_EQ(x->version, y->version) << i;
      EXPECT_EQ(walk(x), walk(y)) << i;
      if (i)
        for (Tag &lead : leads)
          EXPECT_EQ(range(a, i, &lead), range(b, i, &lead)) << i;
    }
    EXPECT_EQ(written(a), written(b));
    for (Tag &lead : leads)
      tag_clean(&lead);
  }

  static Tag str_tag (const char *text)
  {
    Tag t{};
    str_init_1_alloc(&t.data.str, text);
    t.type = TAG_STR;
    return t;
  }

  static void add3 (Facts *facts, Tag s, Tag p, Tag o)
  {
    EXPECT_TRUE(facts_add_tags(facts, &s, &p, &o));
    tag_clean(&s);
    tag_clean(&p);
    tag_clean(&o);
  }

  // Enough facts for two levels of inner nodes, with repeated places,
  // a string shared by many facts, and objects that an index holds
  // once because they compare equal there though the set holds both:
  // (U8) 1 and (U64) 1. Some removed, so that ids are renumbered.
  static Facts * source ()
  {
    Facts *facts = facts_new();
    char name[16];
    for (U64 i = 0; i < 2400; i++) {
      snprintf(name, sizeof name, "p%u", static_cast<unsigned>(i % 5));
      add3(facts, num(i % 37), sym(name), num(i % 3 == 0 ? 1 : i));
      if (i % 3 == 0)
        add3(facts, num(i % 37), sym(name), small(1));
      if (i % 100 == 0)
        add3(facts, sym("s"), sym("p1"), str_tag("shared"));
    }
    for (U64 i = 1; i < 2400; i += 7) {
      Tag s = num(i % 37), p = sym(i % 5 == 1 ? "p1" : "p0"), o = num(i);
      bool removed;
      facts_remove_fact_tags(facts, &s, &p, &o, &removed);
      tag_clean(&p);
    }
    return facts;
  }

  // The stored facts of a database in id order.
  static std::vector<Fact *> stored (Facts *facts)
  {
    std::vector<Fact *> r;
    for (FactsIndexLeaf *leaf = facts->index->first; leaf; leaf = leaf->next)
      for (U32 i = 0; i < leaf->count; i++)
        r.push_back(leaf->fact[i]);
    return r;
  }

  // The facts of `from` added one by one in id order, as a restore
  // without the bulk path adds them.
  static Facts * one_by_one (Facts *from)
  {
    Facts *to = facts_new();
    for (Fact *fact : stored(from))
      EXPECT_TRUE(facts_add_fact(to, fact));
    return to;
  }
};

TEST_F(BulkRead, EqualsTheFactsAddedOneByOne)
{
  Facts *from = source();
  std::string bytes = written(from);
  MarshallRead mr;
  ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
  Facts *bulk = facts_new();
  ASSERT_TRUE(marshall_read_facts(&mr, false, bulk)) << err();
  marshall_read_clean(&mr);
  // The indexes wait for their first read: a query fills the index it
  // reads alone, and a change to the database fills every index.
  ASSERT_NE(bulk->bulk, nullptr);
  Facts *ref = one_by_one(from);
  Tag lead = sym("p1");
  EXPECT_EQ(range(bulk, 2, &lead), range(ref, 2, &lead));
  tag_clean(&lead);
  EXPECT_EQ(bulk->index_spo->count, 0u);
  EXPECT_EQ(bulk->index_pos->count, ref->index_pos->count);
  // A few facts added meanwhile join them, at once in the index filled;
  // more than a few fill every index.
  Tag early = sym("early");
  for (U64 i = 0; i < 20; i++) {
    for (Facts *f : {bulk, ref})
      add3(f, num(4), sym("early"), num(i));
    if (i == 2) {
      ASSERT_NE(bulk->bulk, nullptr);
      EXPECT_EQ(range(bulk, 2, &early), range(ref, 2, &early));
      EXPECT_EQ(bulk->index_spo->count, 0u);
    }
  }
  tag_clean(&early);
  EXPECT_EQ(bulk->bulk, nullptr);
  EXPECT_GE(bulk->index_spo->height, 2);
  expect_same(bulk, ref);
  // Both go on alike: removals that empty and merge the last nodes,
  // additions after them.
  for (Facts *f : {bulk, ref}) {
    for (U64 i = 0; i < 2400; i += 2) {
      char name[16];
      snprintf(name, sizeof name, "p%u", static_cast<unsigned>(i % 5));
      Tag s = num(i % 37), p = sym(name), o = num(i % 3 == 0 ? 1 : i);
      bool removed;
      facts_remove_fact_tags(f, &s, &p, &o, &removed);
      tag_clean(&p);
    }
    add3(f, num(5), sym("late"), num(6));
  }
  expect_same(bulk, ref);
  facts_delete(ref);
  facts_delete(bulk);
  facts_delete(from);
}

// A float that is not a number compares equal to every number, which
// no ranking of the values can follow: such a database is indexed by
// comparing its values, and must come out as its facts added one by
// one. Here the float meets no other number, which keeps the order
// whole.
TEST_F(BulkRead, AFloatThatIsNoNumberIsIndexedByComparing)
{
  Facts *from = facts_new();
  Tag nan{};
  nan.type = TAG_F64;
  nan.data.f64 = std::nan("");
  for (int i = 0; i < 40; i++) {
    char name[16];
    snprintf(name, sizeof name, "s%d", i % 7);
    add3(from, sym(name), sym(i % 2 ? "p" : "q"), str_tag(name + 1));
  }
  add3(from, sym("s3"), sym("p"), nan);
  std::string bytes = written(from);
  MarshallRead mr;
  ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
  Facts *bulk = facts_new();
  ASSERT_TRUE(marshall_read_facts(&mr, false, bulk)) << err();
  marshall_read_clean(&mr);
  Facts *ref = one_by_one(from);
  for (Facts *f : {bulk, ref}) {
    Tag s = sym("s1"), p = sym("p"), o = str_tag("1");
    bool removed;
    EXPECT_TRUE(facts_remove_fact_tags(f, &s, &p, &o, &removed));
    EXPECT_TRUE(removed);
    for (Tag *t : {&s, &p, &o})
      tag_clean(t);
  }
  EXPECT_EQ(bulk->bulk, nullptr);
  expect_same(bulk, ref);
  facts_delete(ref);
  facts_delete(bulk);
  facts_delete(from);
}

// Restoring into the environment's own database, a struct among its
// values: nothing the values need is looked up in that database while
// its facts wait, and the indexes wait for their first read. A
// database whose indexes wait can be deleted.
TEST_F(BulkRead, TheEnvironmentsFactsReadBackAlike)
{
  Facts *saved = env_->facts;
  Facts *from = one_by_one(saved);
  Fact op;
  ASSERT_TRUE(fact_init_1(&op, "{Test, :op, %TYX.Op{sym: :late}}")) << err();
  ASSERT_TRUE(facts_add_fact(from, &op));
  fact_clean_all(&op);
  add3(from, sym("Test"), sym("after"), num(1));
  std::string bytes = written(from);
  auto restore = [&] () -> Facts * {
    MarshallRead mr;
    EXPECT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    // Functions are read only from data trusted as code, as a dump is.
    mr.code = true;
    Facts *bulk = facts_new();
    env_->facts = bulk;
    bool read = marshall_read_facts(&mr, false, bulk);
    env_->facts = saved;
    marshall_read_clean(&mr);
    EXPECT_TRUE(read) << err();
    EXPECT_NE(bulk->bulk, nullptr);
    EXPECT_EQ(bulk->facts.count, from->facts.count);
    EXPECT_EQ(bulk->index_spo->count, 0u);
    return bulk;
  };
  facts_delete(restore());
  Facts *bulk = restore();
  // Once every index is read, all are filled and the restore's room
  // goes.
  Tag lead = sym("Test");
  for (int i = 0; i < 4; i++) {
    EXPECT_NE(bulk->bulk, nullptr);
    range(bulk, i, &lead);
  }
  tag_clean(&lead);
  EXPECT_EQ(bulk->bulk, nullptr);
  // Callables are ordered by address: the reference holds the same
  // ones.
  Facts *ref = one_by_one(bulk);
  expect_same(bulk, ref);
  facts_delete(ref);
  facts_delete(bulk);
  facts_delete(from);
}

// Right after a restore, a struct type look-up and the replacement
// of a fact of one subject and predicate are answered from the facts
// filed, the spo index left waiting, with the answers of the facts
// added one by one; several facts for one pair, or a subject that is
// no plain value, leave it to the index.
TEST_F(BulkRead, ALookUpRightAfterARestoreFindsWhatTheIndexFinds)
{
  Facts *saved = env_->facts;
  Facts *from = one_by_one(saved);
  Tag st = sym("struct_type");
  // B has two facts, of which the index orders the number first.
  StructType *op = nullptr;
  ASSERT_TRUE(env_pstruct_type_find(env_, &g_sym_TYX_Op, &op) && op);
  Tag op_type{};
  op_type.type = TAG_PSTRUCT_TYPE;
  op_type.data.pstruct_type = op;
  Tag subject_b = sym("B");
  ASSERT_TRUE(facts_add_tags(from, &subject_b, &st, &op_type));
  tag_clean(&subject_b);
  add3(from, sym("B"), sym("struct_type"), num(1));
  add3(from, str_tag("TYX.Op"), sym("struct_type"), num(3));
  std::string bytes = written(from);
  auto restore = [&] () {
    MarshallRead mr;
    EXPECT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    mr.code = true;
    Facts *bulk = facts_new();
    env_->facts = bulk;
    EXPECT_TRUE(marshall_read_facts(&mr, false, bulk)) << err();
    env_->facts = saved;
    marshall_read_clean(&mr);
    EXPECT_NE(bulk->bulk, nullptr);
    return bulk;
  };
  Facts *ref = one_by_one(from);
  // Whether a module has a struct type in a database, and which; the
  // error of an object that is no struct type is a null answer.
  auto look_up = [&] (Facts *facts, const char *module) {
    env_->facts = facts;
    bool exists = false;
    StructType *found = nullptr;
    EXPECT_TRUE(env_struct_type_exists(env_, sym_1(module), &exists));
    StructType **r = env_pstruct_type_find(env_, sym_1(module), &found);
    env_->facts = saved;
    err();
    return std::pair<bool, StructType *>(exists, r ? found : nullptr);
  };
  struct Case {
    const char *module;
    bool waits;
  } cases[] = {{"TYX.Op", true}, {"C", true}, {"B", false}};
  for (const Case &c : cases) {
    Facts *bulk = restore();
    auto [exists, found] = look_up(bulk, c.module);
    auto [ref_exists, ref_found] = look_up(ref, c.module);
    EXPECT_EQ(exists, ref_exists) << c.module;
    // One struct type record, read with the facts of each database.
    EXPECT_EQ(found != nullptr, ref_found != nullptr) << c.module;
    if (found && ref_found)
      EXPECT_EQ(compare_struct_type(found, ref_found), 0) << c.module;
    EXPECT_EQ(bulk->index_spo->count == 0, c.waits) << c.module;
    facts_delete(bulk);
  }
  // Replacements: of none (the index still waits), of a fact found, of
  // one of two, and with an unbound variable as the subject.
  Facts *bulk = restore();
  Tag var{};
  ASSERT_TRUE(tag_init_pvar(&var, &g_sym_Tag));
  Tag subjects[] = {sym("C"), sym("TYX.Op"), sym("B"), str_tag("TYX.Op"),
                    var};
  for (Facts *facts : {bulk, ref}) {
    Tag o = num(9);
    for (Tag &s : subjects) {
      EXPECT_TRUE(facts_replace_tags(facts, &s, &st, &o)) << err();
      if (facts == bulk && &s == subjects)
        EXPECT_EQ(bulk->index_spo->count, 0u);
    }
  }
  expect_same(bulk, ref);
  for (Tag &s : subjects)
    tag_clean(&s);
  tag_clean(&st);
  facts_delete(bulk);
  facts_delete(ref);
  facts_delete(from);
}

// Right after a restore, a replacement where no fact of the pair is
// filed leaves the indexes waiting: a pair of symbols, strings or
// identifiers is looked up by its interned values, any other pair by
// its order (a number of one type orders as equal to the number of
// another). Several facts for the pair leave the look-up to the index,
// and so does any look-up once a float that is no number is among the
// facts filed.
TEST_F(BulkRead, APairOfOtherValuesIsFoundByItsOrder)
{
  Facts *from = facts_new();
  add3(from, small(1), sym("p"), str_tag("one"));
  add3(from, num(1), sym("p"), str_tag("also one"));
  add3(from, small(2), sym("p"), str_tag("two"));
  add3(from, sym("a"), sym("p"), small(1));
  Facts *nan_from = one_by_one(from);
  Tag nan{};
  nan.type = TAG_F64;
  nan.data.f64 = std::nan("");
  add3(nan_from, nan, sym("q"), small(3));
  struct Case {
    Facts *from;
    Tag subject;
    bool waits;
  } cases[] = {{from, small(7), true}, {from, num(7), true},
               {from, sym("zz"), true}, {from, str_tag("a"), true},
               {from, small(1), false}, {from, num(2), false},
               {nan_from, sym("zz"), false}, {nan_from, small(7), false}};
  for (Case &c : cases) {
    std::string bytes = written(c.from);
    MarshallRead mr;
    ASSERT_TRUE(marshall_read_init_1(&mr, bytes.data(), bytes.size()));
    Facts *bulk = facts_new();
    ASSERT_TRUE(marshall_read_facts(&mr, false, bulk)) << err();
    marshall_read_clean(&mr);
    Facts *ref = one_by_one(c.from);
    Tag p = sym("p"), o = str_tag("new");
    for (Facts *f : {bulk, ref})
      EXPECT_TRUE(facts_replace_tags(f, &c.subject, &p, &o)) << err();
    EXPECT_EQ(bulk->index_spo->count == 0, c.waits) << c.subject.type;
    for (int i = 0; i < 4; i++)
      range(bulk, i, &p);
    expect_same(bulk, ref);
    tag_clean(&c.subject);
    tag_clean(&o);
    tag_clean(&p);
    facts_delete(ref);
    facts_delete(bulk);
  }
  facts_delete(nan_from);
  facts_delete(from);
}

} // namespace
