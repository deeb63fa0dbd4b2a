#include <cstdio>
#include <unistd.h>
#include <functional>
#include <vector>
#include "capture.h"
#include "values.h"
#include "libtyx/env/env_facts_internal.h"
#include "libtyx/facts/facts_index.h"

namespace {

class FactsTest : public Captured {
protected:
  Facts *facts_ = nullptr;
  FILE *log_fp_ = nullptr;
  void SetUp () override
  {
    Captured::SetUp();
    facts_ = facts_new();
    ASSERT_TRUE(facts_);
  }
  void TearDown () override
  {
    facts_delete(facts_);
    if (log_fp_)
      fclose(log_fp_);
    Captured::TearDown();
  }
  // Journals the database into fp (a temporary file by default).
  void open_log (FILE *fp = nullptr)
  {
    log_fp_ = fp ? fp : tmpfile();
    Str path;
    str_init_1(&path, nullptr, "test.facts");
    facts_->log = log_new();
    ASSERT_TRUE(log_open(facts_->log, log_fp_, &path));
  }
  std::string log_text ()
  {
    buf_flush(&facts_->log->buf);
    fflush(log_fp_);
    rewind(log_fp_);
    std::string text;
    int c;
    while ((c = fgetc(log_fp_)) != EOF)
      text += static_cast<char>(c);
    return text;
  }
  Fact * add (U8 s, U8 p, U8 o)
  {
    Tag ts = u8(s), tp = u8(p), to = u8(o);
    return facts_add_tags(facts_, &ts, &tp, &to);
  }
  bool remove (U8 s, U8 p, U8 o)
  {
    Tag ts = u8(s), tp = u8(p), to = u8(o);
    bool removed = false;
    EXPECT_TRUE(facts_remove_fact_tags(facts_, &ts, &tp, &to, &removed));
    return removed;
  }
  U64 usage (const Tag &t)
  {
    SetItem__tag *item = set_get__tag(&facts_->tags, &t);
    return item ? item->usage : 0;
  }
};

// The environment's hook files a definition under its name's part: a
// change moves the database's stamp into that part alone, a fact of
// no definition into none, an operator's into every part, and so does
// a change of the database whole.
TEST_F(FactsTest, APartsStampMovesWithTheFactsOfThatPartOnly)
{
  const Sym *m = sym_1("FactsParts");
  const Sym *x = sym_1("facts_parts_x");
  const Sym *y = nullptr;
  for (const char *name : {"facts_parts_y", "facts_parts_z", "facts_parts_w",
                           "facts_parts_v", "facts_parts_u"})
    if (env_definition_part(sym_1(name)) != env_definition_part(x)) {
      y = sym_1(name);
      break;
    }
  ASSERT_TRUE(y);
  const Uw px = env_definition_part(x), py = env_definition_part(y);
  const U64 *part = facts_->part_stamp;
  for (Uw i = 0; i < FACTS_PARTS; i++)
    EXPECT_EQ(part[i], facts_->stamp) << i;
  U64 y0 = part[py];
  Tag tm = tag_sym(m), mx = tag_ident(m, x), my = tag_ident(m, y);
  Tag p_symbol = tag_sym(&g_sym_symbol), p_is_a = tag_sym(&g_sym_is_a);
  Tag special = tag_sym(&g_sym_special_operator);
  ASSERT_TRUE(facts_add_tags(facts_, &tm, &p_symbol, &mx));
  EXPECT_EQ(part[px], facts_->stamp);
  EXPECT_EQ(part[py], y0);
  U64 x1 = part[px];
  ASSERT_TRUE(add(1, 2, 3));
  EXPECT_EQ(part[px], x1);
  EXPECT_EQ(part[py], y0);
  ASSERT_TRUE(facts_add_tags(facts_, &my, &p_is_a, &special));
  EXPECT_EQ(part[py], facts_->stamp);
  EXPECT_EQ(part[px], x1);
  U64 y1 = part[py];
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(facts_, &tm, &p_symbol, &mx, &removed));
  EXPECT_TRUE(removed);
  EXPECT_EQ(part[px], facts_->stamp);
  EXPECT_EQ(part[py], y1);
  Tag p_op = tag_sym(&g_sym_op);
  ASSERT_TRUE(facts_add_tags(facts_, &tm, &p_op, &mx));
  for (Uw i = 0; i < FACTS_PARTS; i++)
    EXPECT_EQ(part[i], facts_->stamp) << i;
  U64 all = facts_->stamp;
  ASSERT_TRUE(facts_remove_all(facts_));
  for (Uw i = 0; i < FACTS_PARTS; i++) {
    EXPECT_EQ(part[i], facts_->stamp) << i;
    EXPECT_NE(part[i], all) << i;
  }
}

TEST_F(FactsTest, SerialIdsAreNeverGivenTwice)
{
  EXPECT_EQ(facts_->next_id, 1u);
  EXPECT_EQ(add(1, 2, 3)->id, 1u);
  EXPECT_EQ(add(1, 2, 4)->id, 2u);
  EXPECT_TRUE(remove(1, 2, 4));
  EXPECT_EQ(add(1, 2, 4)->id, 3u);
  EXPECT_EQ(facts_->next_id, 4u);
  EXPECT_EQ(facts_->facts.count, 2u);
  for (FactsIndex *s : {facts_->index, facts_->index_spo,
                        facts_->index_pos, facts_->index_osp})
    EXPECT_EQ(s->count, 2u);
}

TEST_F(FactsTest, DuplicateReturnsTheStoredFactAndChangesNothing)
{
  open_log();
  Tag s = str("page"), p = sym("title"), o = str("Home");
  Fact *first = facts_add_tags(facts_, &s, &p, &o);
  ASSERT_TRUE(first);
  // Stored values are the database's own copies.
  EXPECT_NE(first->subject, &s);
  EXPECT_NE(first->subject->data.str.ptr, s.data.str.ptr);
  std::string logged = log_text();
  Tag s2 = str("page"), o2 = str("Home");
  Fact *again = facts_add_tags(facts_, &s2, &p, &o2);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->id, 1u);
  EXPECT_EQ(facts_->next_id, 2u);
  EXPECT_EQ(usage(s), 1u);
  EXPECT_EQ(usage(o), 1u);
  EXPECT_EQ(log_text(), logged);
  Fact *found = nullptr;
  facts_find_fact_by_tags(facts_, &s2, &p, &o2, &found);
  EXPECT_EQ(found, first);
  Tag absent = str("absent");
  facts_find_fact_by_tags(facts_, &absent, &p, &o2, &found);
  EXPECT_EQ(found, nullptr);
  for (Tag *t : {&s, &o, &s2, &o2, &absent})
    tag_clean(t);
}

// An integer not met lately is interned after the indexes are
// searched: the fact it is in is found stored all the same.
TEST_F(FactsTest, DuplicateOfIntegersReturnsTheStoredFact)
{
  open_log();
  Fact *first = add(7, 8, 9);
  ASSERT_TRUE(first);
  std::string logged = log_text();
  EXPECT_EQ(add(7, 8, 9), first);
  EXPECT_EQ(facts_->next_id, 2u);
  EXPECT_EQ(facts_->facts.count, 1u);
  for (U8 v : {7, 8, 9})
    EXPECT_EQ(usage(u8(v)), 1u);
  EXPECT_EQ(log_text(), logged);
}

// U8 1 and U64 1 are two values of the set but one place of the
// indexes, which keep the fact added first: removing the other fact
// leaves that one where queries find it.
TEST_F(FactsTest, RemovingAnEqualTwinKeepsTheIndexedFact)
{
  Tag s = u8(5), p = u8(6), one = u8(1), wide = u64(1);
  Fact *first = facts_add_tags(facts_, &s, &p, &one);
  ASSERT_TRUE(first);
  ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &wide));
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(facts_, &s, &p, &wide, &removed));
  EXPECT_TRUE(removed);
  for (FactsIndex *x : {facts_->index, facts_->index_spo, facts_->index_pos,
                        facts_->index_osp})
    EXPECT_EQ(x->count, 1u);
  Tag var;
  ASSERT_TRUE(tag_init_pvar(&var, &g_sym_Tag));
  FactsCursor cursor;
  Fact *f = nullptr;
  ASSERT_TRUE(facts_with_tags(facts_, &cursor, &s, &p, &var));
  ASSERT_TRUE(facts_cursor_next(&cursor, &f));
  EXPECT_EQ(f, first);
  ASSERT_TRUE(facts_cursor_next(&cursor, &f));
  EXPECT_EQ(f, nullptr);
  tag_clean(&var);
}

TEST_F(FactsTest, ValueUsedTwiceInOneFactIsInternedOnce)
{
  Tag x = sym("x"), p = sym("p");
  ASSERT_TRUE(facts_add_tags(facts_, &x, &p, &x));
  EXPECT_EQ(facts_->tags.count, 2u);
  EXPECT_EQ(usage(x), 2u);
  bool removed = false;
  facts_remove_fact_tags(facts_, &x, &p, &x, &removed);
  EXPECT_TRUE(removed);
  EXPECT_EQ(facts_->tags.count, 0u);
}

// A value met again is found without hashing: it is the set's own
// item, its uses counted through removals and additions, and a value
// of another type with the same bits stays apart.
TEST_F(FactsTest, ValuesMetAgainAreTheSetsOwn)
{
  for (int round = 0; round < 2; round++) {
    add(1, 2, 3);
    add(4, 2, 3);
    EXPECT_EQ(usage(u8(2)), 2u);
    EXPECT_EQ(usage(u8(3)), 2u);
    EXPECT_TRUE(remove(1, 2, 3));
    EXPECT_TRUE(remove(4, 2, 3));
    EXPECT_EQ(facts_->tags.count, 0u);
  }
  add(5, 2, 3);
  EXPECT_EQ(usage(u8(2)), 1u);
  Tag s = u8(5), p = u8(2), o{}, minus{};
  o.type = TAG_U64;
  o.data.u64 = 3;
  minus.type = TAG_S8;
  minus.data.s8 = -1;
  ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &o));
  ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &minus));
  o.data.u64 = ~0ULL;
  ASSERT_TRUE(facts_add_tags(facts_, &s, &p, &o));
  // 5, 2, U8 3, U64 3, S8 -1 and U64 all ones.
  EXPECT_EQ(facts_->tags.count, 6u);
}

// A look-up answers with the fact of exactly the values asked for,
// however often they were looked up before: identifiers that share
// their module or their name, one without a module, and a symbol of
// the same name are each their own value. Once a value's last fact is
// removed no look-up finds it, and adding it again files it afresh.
TEST_F(FactsTest, LookUpsTellAlikeIdentifiersApart)
{
  auto ident = [](const char *module, const char *name) {
    Tag t{};
    t.type = TAG_IDENT;
    t.data.ident.module = module ? sym_1(module) : nullptr;
    t.data.ident.sym = sym_1(name);
    return t;
  };
  Tag p = sym("p");
  std::vector<Tag> values = {ident("M", "a"), ident("N", "a"),
                             ident("M", "b"), ident(nullptr, "a"),
                             sym("a"), sym("M")};
  std::vector<Fact *> stored;
  for (size_t i = 0; i < values.size(); i++) {
    Tag s = u8(static_cast<U8>(i));
    stored.push_back(facts_add_tags(facts_, &s, &p, &values[i]));
    ASSERT_TRUE(stored.back());
  }
  for (int round = 0; round < 3; round++)
    for (size_t i = 0; i < values.size(); i++)
      for (size_t j = 0; j < values.size(); j++) {
        Tag s = u8(static_cast<U8>(i));
        Fact *found = nullptr;
        ASSERT_TRUE(facts_find_fact_by_tags(facts_, &s, &p, &values[j],
                                            &found));
        EXPECT_EQ(found, i == j ? stored[i] : nullptr) << i << " " << j;
        Tag *interned = nullptr;
        facts_find_tag(facts_, &values[j], &interned);
        ASSERT_TRUE(interned);
        EXPECT_EQ(compare_tag(interned, &values[j]), 0);
      }
  Tag s0 = u8(0);
  bool removed = false;
  ASSERT_TRUE(facts_remove_fact_tags(facts_, &s0, &p, &values[0], &removed));
  ASSERT_TRUE(removed);
  Tag *interned = &p;
  facts_find_tag(facts_, &values[0], &interned);
  EXPECT_EQ(interned, nullptr);
  Fact *again = facts_add_tags(facts_, &s0, &p, &values[0]);
  ASSERT_TRUE(again);
  Fact *found = nullptr;
  facts_find_fact_by_tags(facts_, &s0, &p, &values[0], &found);
  EXPECT_EQ(found, again);
  EXPECT_EQ(facts_->tags.count, values.size() + values.size() + 1);
}

TEST_F(FactsTest, RemovingAnAbsentFactChangesNothing)
{
  open_log();
  add(1, 2, 3);
  std::string logged = log_text();
  EXPECT_FALSE(remove(1, 2, 9));
  EXPECT_FALSE(remove(7, 8, 9));
  EXPECT_EQ(facts_->facts.count, 1u);
  EXPECT_EQ(log_text(), logged);
}

TEST_F(FactsTest, ExhaustedIdsFailTheAdd)
{
  facts_->next_id = UINT64_MAX;
  EXPECT_EQ(add(1, 2, 3), nullptr);
  EXPECT_EQ(err(), "facts_add_fact: facts serial id exhausted\n");
  EXPECT_EQ(facts_->tags.count, 0u);
  EXPECT_EQ(facts_->facts.count, 0u);
  EXPECT_EQ(facts_->next_id, UINT64_MAX);
}

TEST_F(FactsTest, RemoveAllGoesNewestFirst)
{
  add(1, 0, 0);
  add(2, 0, 0);
  add(3, 0, 0);
  open_log();
  EXPECT_EQ(facts_remove_all(facts_), facts_);
  EXPECT_EQ(log_text(),
            "remove {3, 0, 0}\nremove {2, 0, 0}\nremove {1, 0, 0}\n");
  EXPECT_EQ(facts_->facts.count, 0u);
  EXPECT_EQ(facts_->tags.count, 0u);
  EXPECT_EQ(facts_remove_all(facts_), facts_);
}

// With a journal, every removal is written, newest first, whatever
// came and went before.
TEST_F(FactsTest, RemoveAllJournalsEveryFactAfterChanges)
{
  std::vector<std::string> stored;  // in id order
  for (U8 i = 0; i < 200; i++)
    add(i, i % 3, i % 7);
  for (U8 i = 0; i < 200; i += 3)
    remove(i, i % 3, i % 7);
  for (U8 i = 0; i < 200; i += 9)
    add(i, i % 3, i % 7);
  Fact *f;
  FactsCursor cursor;
  TestVar s, p, o;
  ASSERT_TRUE(facts_with_0_id(facts_, &cursor, s.var, p.var, o.var));
  while (facts_cursor_next(&cursor, &f) && f)
    stored.push_back("remove {" + std::to_string(f->subject->data.u8) + ", " +
                     std::to_string(f->predicate->data.u8) + ", " +
                     std::to_string(f->object->data.u8) + "}\n");
  EXPECT_EQ(stored.size(), 200u - 67 + 23);
  std::string expected;
  for (auto i = stored.rbegin(); i != stored.rend(); i++)
    expected += *i;
  open_log();
  EXPECT_EQ(facts_remove_all(facts_), facts_);
  EXPECT_EQ(log_text(), expected);
  EXPECT_EQ(facts_->facts.count, 0u);
  EXPECT_EQ(facts_->tags.count, 0u);
}

// Without a journal the facts go all at once; a value held apart from
// any fact stays, with its own use.
TEST_F(FactsTest, RemoveAllKeepsValuesHeldElsewhere)
{
  Tag kept = str("kept"), gone = str("gone");
  ASSERT_TRUE(facts_ref_tag(facts_, &kept));
  for (U8 i = 0; i < 100; i++) {
    Tag n = u8(i);
    ASSERT_TRUE(facts_add_tags(facts_, &kept, &n, &gone));
    ASSERT_TRUE(facts_add_tags(facts_, &gone, &n, &kept));
  }
  Tag fifty = u8(50);
  bool removed = false;
  facts_remove_fact_tags(facts_, &kept, &fifty, &gone, &removed);
  EXPECT_TRUE(removed);
  EXPECT_EQ(usage(kept), 200u);
  EXPECT_EQ(facts_remove_all(facts_), facts_);
  EXPECT_EQ(facts_->facts.count, 0u);
  EXPECT_EQ(facts_->tags.count, 1u);
  EXPECT_EQ(usage(kept), 1u);
  EXPECT_EQ(usage(gone), 0u);
  for (FactsIndex *x : {facts_->index, facts_->index_spo,
                        facts_->index_pos, facts_->index_osp})
    EXPECT_EQ(x->count, 0u);
  // The database goes on: ids where they were, values interned anew.
  Fact *f = facts_add_tags(facts_, &gone, &gone, &kept);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 201u);
  EXPECT_EQ(usage(kept), 2u);
  EXPECT_TRUE(facts_unref_tag(facts_, &kept));
  tag_clean(&kept);
  tag_clean(&gone);
}

// The sets grow with their contents; the facts and values handed out
// before a growth stay valid, with their use counts.
TEST_F(FactsTest, GrowingKeepsStoredFactsAndValues)
{
  Tag p = sym("p"), zero = u64(0);
  Fact *first = nullptr;
  for (U64 i = 0; i < 3000; i++) {
    Tag s = u64(i), o = u64(i % 7);
    Fact *f = facts_add_tags(facts_, &s, &p, &o);
    ASSERT_TRUE(f);
    if (! i)
      first = f;
  }
  EXPECT_GT(facts_->facts.max, 2048u);
  EXPECT_GT(facts_->tags.max, 2048u);
  EXPECT_LE(facts_->facts.count, facts_->facts.max);
  EXPECT_EQ(first->id, 1u);
  EXPECT_EQ(compare_tag(first->subject, &zero), 0);
  EXPECT_EQ(usage(p), 3000u);
  EXPECT_EQ(usage(zero), 1u + 3000 / 7 + 1);  // one subject, 429 objects
  Fact *found = nullptr;
  facts_find_fact_by_tags(facts_, &zero, &p, &zero, &found);
  EXPECT_EQ(found, first);
  EXPECT_EQ(facts_remove_all(facts_), facts_);
  EXPECT_EQ(facts_->tags.count, 0u);
  EXPECT_EQ(err(), "");
}

// The buckets of the first databases' sets come zeroed out of one
// mapping, those of the later ones out of calloc: databases live
// together past the mapping's room, grown or not, each starts empty and
// holds its own facts alone, and all release.
TEST_F(FactsTest, DatabasesLiveTogetherPastTheFirstMapping)
{
  Tag p = sym("p");
  std::vector<Facts *> dbs;
  for (U8 i = 0; i < 24; i++) {
    Facts *db = facts_new();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->facts.count, 0u);
    // Every fourth grows its sets, leaving its first buckets behind.
    for (U64 n = 0; n < (i % 4 ? 1u : 1500u); n++) {
      Tag s = u8(i), o = u64(n);
      ASSERT_TRUE(facts_add_tags(db, &s, &p, &o));
    }
    dbs.push_back(db);
  }
  Tag zero = u64(0);
  for (U8 i = 0; i < dbs.size(); i++)
    for (U8 j = 0; j < dbs.size(); j++) {
      Tag s = u8(j);
      Fact *found = nullptr;
      facts_find_fact_by_tags(dbs[i], &s, &p, &zero, &found);
      EXPECT_EQ(found != nullptr, i == j);
    }
  for (Facts *db : dbs)
    facts_delete(db);
  EXPECT_EQ(err(), "");
}

TEST_F(FactsTest, LogRecordsAddsAndRemoves)
{
  open_log();
  add(1, 2, 3);
  remove(1, 2, 3);
  EXPECT_EQ(log_text(), "add {1, 2, 3}\nremove {1, 2, 3}\n");
}

// A journal that cannot be written: unbuffered on a full device.
FILE * full_device ()
{
  FILE *fp = fopen("/dev/full", "w");
  if (fp)
    setvbuf(fp, nullptr, _IONBF, 0);
  return fp;
}

TEST_F(FactsTest, UnwritableLogFailsAddsAndRemovals)
{
  Fact *kept = add(1, 2, 3);
  FILE *fp = full_device();
  if (! fp)
    GTEST_SKIP() << "no /dev/full";
  open_log(fp);
  err();
  // A removal the journal does not hold would come back on reload.
  Tag s = u8(1), p = u8(2), o = u8(3);
  bool removed = false;
  EXPECT_EQ(facts_remove_fact_tags(facts_, &s, &p, &o, &removed), nullptr);
  std::string e = err();
  EXPECT_NE(e.find("facts_remove_fact: facts_log_remove\n"), std::string::npos)
    << e;
  Fact *found = nullptr;
  facts_find_fact_by_tags(facts_, &s, &p, &o, &found);
  EXPECT_EQ(found, kept);
  EXPECT_EQ(facts_->index_pos->count, 1u);
  EXPECT_EQ(add(4, 5, 6), nullptr);
  e = err();
  EXPECT_NE(e.find("facts_add_fact: facts_log_add\n"), std::string::npos) << e;
  EXPECT_EQ(facts_->facts.count, 1u);
  EXPECT_EQ(facts_->tags.count, 3u);
  EXPECT_EQ(facts_->next_id, 2u);
  for (FactsIndex *s : {facts_->index, facts_->index_spo,
                        facts_->index_pos, facts_->index_osp})
    EXPECT_EQ(s->count, 1u);
  // Closing the database drops the journal before it empties itself.
  facts_delete(facts_);
  facts_ = facts_new();
  err();
}

TEST_F(FactsTest, ReplaceGivesWayToTheNewObject)
{
  add(1, 2, 3);
  add(1, 2, 4);
  add(1, 9, 9);
  open_log();
  Tag s = u8(1), p = u8(2), o = u8(5);
  Fact *f = facts_replace_tags(facts_, &s, &p, &o);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 4u);
  EXPECT_EQ(log_text(),
            "remove {1, 2, 4}\nremove {1, 2, 3}\nadd {1, 2, 5}\n");
  EXPECT_EQ(facts_->facts.count, 2u);
  EXPECT_EQ(facts_->transaction, nullptr);
  // Nothing matches: only an add.
  Tag q = u8(7);
  f = facts_replace_tags(facts_, &s, &q, &o);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 5u);
  // The only match is the fact itself: it comes back under a new id.
  f = facts_replace_tags(facts_, &s, &q, &o);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 6u);
}

TEST_F(FactsTest, ReplaceTakesTheDatabasesOwnValues)
{
  Tag s = str("only here"), p = str("and here"), o = str("too");
  Fact *stored = facts_add_tags(facts_, &s, &p, &o);
  ASSERT_TRUE(stored);
  for (Tag *t : {&s, &p, &o})
    tag_clean(t);
  // The removal frees the interned values the arguments point at.
  Fact *f = facts_replace_fact(facts_, stored);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->id, 2u);
  EXPECT_EQ(std::string(f->subject->data.str.ptr), "only here");
  EXPECT_EQ(std::string(f->object->data.str.ptr), "too");
  EXPECT_EQ(facts_->tags.count, 3u);
}

TEST_F(FactsTest, ReferenceCount)
{
  EXPECT_EQ(facts_new_ref(facts_), facts_);
  facts_delete(facts_);
  EXPECT_EQ(facts_->ref_count, 1);
  facts_delete(nullptr);
  EXPECT_EQ(err(), "facts_delete: invalid argument\n");
}

TEST(FactsDeathTest, InvalidReferenceCountAborts)
{
  Facts facts = {};
  EXPECT_DEATH(facts_new_ref(&facts), "");
  EXPECT_DEATH(facts_delete(&facts), "");
}

TEST_F(FactsTest, NestedTransactions)
{
  FactsTransaction a, b, never;
  facts_transaction_init(&never);
  facts_transaction_start(facts_, &a);
  facts_transaction_start(facts_, &b);
  EXPECT_EQ(facts_->transaction, &b);
  EXPECT_TRUE(facts_transaction_find(facts_, &a));
  facts_transaction_end(facts_, &b);
  facts_transaction_end(facts_, &a);
  EXPECT_EQ(facts_->transaction, nullptr);
  // Rollback closes every transaction down to the given one and keeps
  // what was added inside them.
  facts_transaction_start(facts_, &a);
  add(1, 2, 3);
  facts_transaction_start(facts_, &b);
  EXPECT_EQ(facts_transaction_rollback(facts_, &a), facts_);
  EXPECT_EQ(facts_->transaction, nullptr);
  EXPECT_EQ(facts_->facts.count, 1u);
  facts_transaction_start(facts_, &a);
  EXPECT_EQ(facts_transaction_rollback(facts_, &never), nullptr);
  EXPECT_EQ(err(), "facts_transaction_find: transaction not found\n");
  EXPECT_EQ(facts_->transaction, &a);
  facts_transaction_end(facts_, &a);
}

TEST_F(FactsTest, RollbackUndoesRecordedActions)
{
  FactsTransaction t;
  facts_transaction_start(facts_, &t);
  Fact *f = add(1, 2, 3);
  FactAction *action = static_cast<FactAction *>(calloc(1, sizeof(FactAction)));
  action->kind = 0;
  action->fact = *f;
  t.actions = action;
  EXPECT_EQ(facts_transaction_rollback(facts_, &t), facts_);
  EXPECT_EQ(facts_->facts.count, 0u);
  EXPECT_EQ(t.actions, nullptr);
}

void end_outer_first ()
{
  Facts *facts = facts_new();
  FactsTransaction a, b;
  facts_transaction_start(facts, &a);
  facts_transaction_start(facts, &b);
  facts_transaction_end(facts, &a);
}

TEST(FactsDeathTest, EndingAnOuterTransactionFirstAborts)
{
  EXPECT_DEATH(end_outer_first(), "");
}

// Above security level 1 the environment's own database takes no
// change: each attempt writes its line and ends the process. Each case
// runs in a child, since the level is only ever raised. The child is a
// fresh start of this program, not a fork: the cleaning flag is
// process-wide and never cleared, and an earlier test that cleaned its
// environment leaves it set in this process.
class FactsSecurityTest : public FactsTest {
protected:
  void SetUp () override
  {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FactsTest::SetUp();
    ASSERT_TRUE(add(1, 2, 3));
  }
  // In the child: reports to stderr, the database the environment's.
  void lock (U8 level = 2)
  {
    Buf *buf = buf_new_alloc(1024);
    buf_file_open_w(buf, stderr);
    env_->err = buf;
    env_->facts = facts_;
    securelevel(level);
  }
};

TEST_F(FactsSecurityTest, ChangesToTheEnvironmentsDatabaseAbort)
{
  Tag a = u8(1), b = u8(2), c = u8(3);
  Fact f;
  fact_init(&f, &a, &b, &c);
  bool removed;
  struct Case {
    std::function<void ()> change;
    const char *message;
  } cases[] = {
    {[&] { facts_add_fact(facts_, &f); },
     "facts_add_fact: cannot add fact to env facts with securelevel > 1"},
    {[&] { facts_add_tags(facts_, &c, &b, &a); },
     "facts_add_tags: cannot add tags to env facts with securelevel > 1"},
    {[&] { facts_remove_fact(facts_, &f, &removed); },
     "facts_remove_fact: cannot remove fact from env facts with "
     "securelevel > 1 unless cleaning global env"},
    {[&] { facts_remove_fact_tags(facts_, &a, &b, &c, &removed); },
     "facts_remove_fact_tags: cannot remove tags from env facts with "
     "securelevel > 1"},
    {[&] { facts_remove_all(facts_); },
     "facts_remove_all: cannot remove all facts from env facts with "
     "securelevel > 1 unless cleaning global env"},
    // A replacement meets the refusal of its first removal.
    {[&] { facts_replace_tags(facts_, &a, &b, &a); },
     "facts_remove_fact: cannot remove fact from env facts with "
     "securelevel > 1 unless cleaning global env"},
  };
  for (const Case &k : cases)
    EXPECT_DEATH({ lock(); k.change(); }, k.message) << k.message;
}

TEST_F(FactsSecurityTest, OtherDatabasesLowerLevelsAndCleaningPass)
{
  // Level 1: the environment's database still changes.
  EXPECT_EXIT({
      lock(1);
      bool ok = add(4, 5, 6) && remove(4, 5, 6);
      _exit(ok ? 0 : 1);  // no leak check of the child's replaced Bufs
    }, testing::ExitedWithCode(0), "");
  // Level 2: a database made by the program is not restricted.
  EXPECT_EXIT({
      lock();
      Facts *other = facts_new();
      Tag x = u8(7);
      bool removed = false;
      bool ok = facts_add_tags(other, &x, &x, &x) &&
        facts_remove_fact_tags(other, &x, &x, &x, &removed) && removed;
      facts_delete(other);
      _exit(ok ? 0 : 1);  // no leak check of the child's replaced Bufs
    }, testing::ExitedWithCode(0), "");
  // Level 3 while the environment is being cleaned: removals pass.
  EXPECT_EXIT({
      lock(3);
      env_cleaning(true);
      bool ok = remove(1, 2, 3) && facts_remove_all(facts_) == facts_;
      _exit(ok ? 0 : 1);  // no leak check of the child's replaced Bufs
    }, testing::ExitedWithCode(0), "");
}

} // namespace
