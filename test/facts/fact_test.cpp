/*
 * Checks how facts are built, compared, copied and cast. A Fact holds pointers to tags that stay
 * with the caller, while a FactW holds tags of its own and is released with fact_w_clean. The cast
 * tests read the captured error text after each refusal, so each expected message stands alone.
 */
#include "capture.h"
#include "values.h"

namespace {

class FactTest : public Captured {};

TEST_F(FactTest, HashAndEqualityIgnoreTheId)
{
  Tag a = u8(1), b = sym("is"), c = str("x"), c2 = str("x");
  Fact f1, f2;
  fact_init(&f1, &a, &b, &c);
  fact_init(&f2, &a, &b, &c2);
  EXPECT_EQ(f1.id, 0u);
  f1.id = 3;
  f2.id = 5;
  // The two results start out different, so the comparison below can hold only if the hash calls
  // write them.
  Uw h1 = 0, h2 = 1;
  ASSERT_TRUE(fact_hash_uw(&f1, &h1));
  ASSERT_TRUE(fact_hash_uw(&f2, &h2));
  EXPECT_EQ(h1, h2);
  tag_clean(&c);
  tag_clean(&c2);
}

TEST_F(FactTest, CastsAndTheirReports)
{
  Tag a = u8(1);
  Tag fact_tag{};
  fact_tag.type = TAG_FACT;
  fact_init(&fact_tag.data.fact, &a, &a, &a);
  fact_tag.data.fact.id = 7;
  const Sym *fact_sym = &g_sym_Fact, *other = sym_1("Triple");
  const Sym *fact_w_sym = &g_sym_FactW;
  Fact f;
  ASSERT_EQ(fact_init_cast(&f, &fact_sym, &fact_tag), &f);
  EXPECT_EQ(f.id, 7u);
  EXPECT_EQ(f.subject, &a);
  EXPECT_EQ(fact_init_cast(&f, &fact_sym, &a), nullptr);
  EXPECT_EQ(err(), "fact_init_cast: cannot cast U8 to Fact\n");
  EXPECT_EQ(fact_init_cast(&f, &other, &a), nullptr);
  EXPECT_EQ(err(), "fact_init_cast: cannot cast U8 to Triple aka Fact\n");
  FactW w;
  EXPECT_EQ(fact_w_init_cast(&w, &fact_w_sym, &a), nullptr);
  EXPECT_EQ(err(), "fact_w_init_cast: cannot cast from U8 to FactW\n");
  EXPECT_EQ(fact_w_init_cast(&w, &other, &a), nullptr);
  EXPECT_EQ(err(), "fact_w_init_cast: cannot cast from U8 to Triple aka FactW\n");
  ASSERT_EQ(fact_w_init_cast(&w, &fact_w_sym, &fact_tag), &w);
  // The source fact had id 7: the cast to a FactW copies the three values but leaves the id at 0.
  EXPECT_EQ(w.id, 0u);
  EXPECT_EQ(w.subject.data.u8, 1);
  fact_w_clean(&w);
}

TEST_F(FactTest, FactWOwnsCopiesOfAStoredFact)
{
  Facts *facts = facts_new();
  ASSERT_TRUE(facts);
  Tag s = str("subject"), p = sym("p"), o = str("object");
  Fact *stored = facts_add_tags(facts, &s, &p, &o);
  ASSERT_TRUE(stored);
  FactW w;
  fact_w_init(&w);
  ASSERT_EQ(fact_w_init_fact(&w, stored), &w);
  EXPECT_EQ(w.id, 0u);
  EXPECT_NE(w.subject.data.str.ptr, stored->subject->data.str.ptr);
  fact_w_clean(&w);
  // Cleaning the copy must leave the stored string intact.
  EXPECT_EQ(std::string(stored->subject->data.str.ptr), "subject");
  Fact view;
  fact_init_fact_w(&view, &w);
  // Only addresses are compared, because w has already been cleaned.
  EXPECT_EQ(view.object, &w.object);
  tag_clean(&s);
  tag_clean(&o);
  facts_delete(facts);
}

TEST_F(FactTest, FactListNodes)
{
  EXPECT_EQ(fact_list_delete_all(nullptr), nullptr);
  Fact f = {};
  FactList *second = fact_list_new(&f, nullptr);
  FactList *first = fact_list_new(&f, second);
  // Deleting a node returns its successor and leaves the fact alone, which lets a caller walk a
  // list while freeing it.
  EXPECT_EQ(fact_list_delete(first), second);
  EXPECT_EQ(second->fact, &f);
  EXPECT_EQ(fact_list_delete_all(second), nullptr);
}

} // namespace
