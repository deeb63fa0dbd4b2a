#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "capture.h"

namespace {

class SymTest : public Captured {};

TEST_F(SymTest, InterningGivesOneRecordPerText)
{
  const char *source = "sym_test_interned";
  const Sym *a = sym_1(source);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(sym_1("sym_test_interned"), a);
  EXPECT_EQ(sym_1("Str"), &g_sym_Str);
  EXPECT_EQ(sym_1("Facts*"), &g_sym_Facts_star);
  EXPECT_EQ(sym_1("[]"), &g_sym__brackets);
  EXPECT_EQ(sym_1("TYX.Op"), &g_sym_TYX_Op);
  EXPECT_NE(sym_1("str"), &g_sym_Str);
  // A trailing zero byte makes another text.
  Str with_zero;
  str_init(&with_zero, nullptr, 4, "Str\0");
  EXPECT_NE(str_to_sym(&with_zero), &g_sym_Str);
  // The symbol holds a copy of its text, followed by a zero byte: the
  // text interned from may change.
  EXPECT_EQ(a->ptr[a->size], '\0');
  char text[] = "sym_test_copied";
  const Sym *b = sym_1(text);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(b->ptr, text);
  text[0] = 'X';
  EXPECT_EQ(std::string(b->ptr, b->size), "sym_test_copied");
  EXPECT_EQ(b->ptr[b->size], '\0');
  // A text longer than the blocks texts are carved from, between two
  // short ones.
  std::string names[] = {"sym_test_before_long", std::string(6000, 'L'),
                         "sym_test_after_long"};
  const Sym *made[3];
  for (int i = 0; i < 3; i++)
    ASSERT_NE(made[i] = sym_1(names[i].c_str()), nullptr);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(std::string(made[i]->ptr, made[i]->size), names[i]);
    EXPECT_EQ(sym_1(names[i].c_str()), made[i]);
  }
}

TEST_F(SymTest, FindNeverAdds)
{
  Str text;
  str_init_1(&text, nullptr, "sym_test_never_interned");
  Uw before, after;
  sym_list_size(&before);
  EXPECT_EQ(sym_find(&text), nullptr);
  Tag tag;
  memset(&tag, 0xFF, sizeof(tag));
  sym_find_to_tag(&text, &tag);
  Tag zero = {};
  EXPECT_EQ(memcmp(&tag, &zero, sizeof(Tag)), 0);
  sym_list_size(&after);
  EXPECT_EQ(before, after);
  str_init_1(&text, nullptr, "U8");
  sym_find_to_tag(&text, &tag);
  EXPECT_EQ(tag.type, TAG_PSYM);
  EXPECT_EQ(tag.data.psym, &g_sym_U8);
}

TEST_F(SymTest, RegisterRefusesATextAlreadyInterned)
{
  static const Sym again = {nullptr, 3, "Str"};
  EXPECT_FALSE(sym_register(&again, nullptr));
  EXPECT_EQ(sym_1("Str"), &g_sym_Str);
  EXPECT_EQ(err(), "");
}

TEST_F(SymTest, ConcurrentInterningMakesOneRecord)
{
  constexpr int threads = 8;
  std::vector<const Sym *> got(threads * 50);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([&got, t] {
      for (int i = 0; i < 50; i++) {
        std::string name = "sym_test_race_" + std::to_string(i);
        got[t * 50 + i] = sym_1(name.c_str());
      }
    });
  for (auto &th : pool)
    th.join();
  for (int t = 1; t < threads; t++)
    for (int i = 0; i < 50; i++)
      EXPECT_EQ(got[t * 50 + i], got[i]);
}

// Look-ups that take no lock keep answering the one record of a text
// while another thread interns enough new texts to grow the index
// several times.
TEST_F(SymTest, LookUpsDuringGrowthFindTheRecord)
{
  constexpr int known = 64;
  std::vector<const Sym *> made;
  std::vector<std::string> names;
  for (int i = 0; i < known; i++) {
    names.push_back("sym_test_growth_known_" + std::to_string(i));
    made.push_back(sym_1(names.back().c_str()));
    ASSERT_NE(made.back(), nullptr);
  }
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 4; t++)
    readers.emplace_back([&] {
      do
        for (int i = 0; i < known; i++) {
          Str text;
          str_init(&text, nullptr, names[i].size(), names[i].data());
          if (sym_find(&text) != made[i] || str_to_sym(&text) != made[i])
            wrong++;
        }
      while (! done);
    });
  for (int i = 0; i < 20000; i++) {
    std::string name = "sym_test_growth_new_" + std::to_string(i);
    ASSERT_NE(sym_1(name.c_str()), nullptr);
  }
  done = true;
  for (auto &th : readers)
    th.join();
  EXPECT_EQ(wrong, 0);
  // Texts that differ only past their first bytes, or by length.
  const char *near[] = {"a", "b", "ab", "abc", "abcd", "abce", "abcdefg",
                        "abcdefgh", "abcdefgi", "abcdefghijklmnop",
                        "abcdefghijklmnoq", "abcdefghijklmnopq"};
  std::vector<const Sym *> near_syms;
  for (const char *n : near)
    near_syms.push_back(sym_1((std::string("sym_test_near_") + n).c_str()));
  for (size_t i = 0; i < near_syms.size(); i++)
    for (size_t j = 0; j < i; j++)
      EXPECT_NE(near_syms[i], near_syms[j]) << near[i] << " " << near[j];
}

// Every text answers the record a walk down the list meets first,
// for symbols interned before and after the index grows and for a
// node pushed onto the list by hand.
TEST_F(SymTest, LookUpAnswersWhatTheListHolds)
{
  std::vector<const Sym *> made;
  for (int i = 0; i < 3000; i++) {
    std::string name = "sym_test_many_" + std::to_string(i);
    made.push_back(sym_1(name.c_str()));
    ASSERT_NE(made.back(), nullptr);
  }
  for (int i = 0; i < 3000; i++) {
    std::string name = "sym_test_many_" + std::to_string(i);
    EXPECT_EQ(sym_1(name.c_str()), made[i]) << name;
  }
  EXPECT_EQ(sym_1("Str"), &g_sym_Str);

  // A record made for a text already interned is the one found after.
  Str text;
  str_init_1(&text, nullptr, "sym_test_many_7");
  const Sym *again = sym_new(&text);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, made[7]);
  EXPECT_EQ(sym_find(&text), again);

  static const Sym by_hand = {nullptr, 19, "sym_test_by_hand_01"};
  SymList *node = sym_list_new(&by_hand, nullptr, g_sym_list);
  ASSERT_NE(node, nullptr);
  g_sym_list = node;
  EXPECT_EQ(sym_1("sym_test_by_hand_01"), &by_hand);
  EXPECT_EQ(sym_1("sym_test_many_7"), again);

  std::map<std::string, const Sym *> first;
  for (const SymList *n = g_sym_list; n; n = n->next)
    first.emplace(std::string(n->sym->ptr, n->sym->size), n->sym);
  for (const auto &[name, sym] : first) {
    Str key;
    str_init(&key, nullptr, name.size(), name.data());
    ASSERT_EQ(sym_find(&key), sym) << name;
  }
}

// Runs last in its own process: it releases every symbol.
void release_and_register_again ()
{
    sym_delete_all();
    if (g_sym_list)
      exit(1);
    sym_init_g_sym();
    sym_init_g_sym();
    Uw size = 0, texts = 0, count = 0;
    sym_list_size(&size);
    for (SymList *node = g_sym_list; node; node = node->next) {
      texts += node->sym->size;
      count++;
    }
    exit(count == 121 && size == texts + 121 * (sizeof(Str) + 1) &&
         sym_1("Str") == &g_sym_Str ? 0 : 2);
}

TEST(SymListDeathTest, ReleaseAndRegisterAgain)
{
  EXPECT_EXIT(release_and_register_again(), ::testing::ExitedWithCode(0),
              "");
}

} // namespace
