// Lists: building, releasing, walking, dotted tails and cycles.
#include <cstring>
#include "capture.h"

namespace {

class ListTest : public Captured {
protected:
  // [1, 2 | "tail"]
  static List * dotted ()
  {
    List *list = list_new_u8(1, list_new_u8(2, nullptr));
    List *last = list_next(list);
    // The string takes the place of the null list in the last node's next tag, which is what makes
    // the list dotted.
    tag_init_str_1_alloc(&last->next, "tail");
    return list;
  }
};

TEST_F(ListTest, DottedTail)
{
  List *list = dotted();
  // The length counts nodes, not the tail, and list_next gives null where the tail is not a list.
  EXPECT_EQ(list_length(list), 2);
  EXPECT_EQ(list_next(list_next(list)), nullptr);

  List *copy = list_new_copy_all(list);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(list_length(copy), 2);
  const Tag &tail = list_next(copy)->next;
  ASSERT_EQ(tail.type, TAG_STR);
  EXPECT_EQ(std::string(tail.data.str.ptr), "tail");
  // The tail must be a separate string, because the original is deleted before the copy is used
  // again.
  EXPECT_NE(tail.data.str.ptr, list_next(list)->next.data.str.ptr);
  list_delete_all(list);
  EXPECT_EQ(list_next(copy)->tag.data.u8, 2);
  list_delete_all(copy);
  EXPECT_EQ(list_new_copy_all(nullptr), nullptr);
}

// A copy holds the same symbols and copies of every other value, a
// nested list copied whole.
TEST_F(ListTest, ACopyHoldsTheSameSymbolsAndItsOwnValues)
{
  List *inner = list_new_psym(&g_sym_Tag, list_new_u8(7, nullptr));
  // The last node starts out empty and receives the nested list below.
  List *list = list_new_psym(&g_sym_Sym, list_new_u8(1, list_new_psym(
    &g_sym_Result, list_new(nullptr))));
  List *last = list_next(list_next(list_next(list)));
  last->tag.type = TAG_PLIST;
  // The outer list now owns inner, so deleting the outer list releases both.
  last->tag.data.plist = inner;
  List *copy = list_new_copy_all(list);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(list_length(copy), 4);
  EXPECT_EQ(compare_list(copy, list), 0);
  EXPECT_EQ(copy->tag.type, TAG_PSYM);
  EXPECT_EQ(copy->tag.data.psym, &g_sym_Sym);
  EXPECT_EQ(list_next(list_next(copy))->tag.data.psym, &g_sym_Result);
  const Tag &nested = list_next(list_next(list_next(copy)))->tag;
  ASSERT_EQ(nested.type, TAG_PLIST);
  EXPECT_NE(nested.data.plist, inner);
  // Deleting the original first proves that the nested copy, read just below, shares no node with
  // it.
  list_delete_all(list);
  EXPECT_EQ(nested.data.plist->tag.data.psym, &g_sym_Tag);
  EXPECT_EQ(list_next(nested.data.plist)->tag.data.u8, 7);
  list_delete_all(copy);
}

TEST_F(ListTest, ATailThatIsAListContinuesTheChain)
{
  // [0 | [1, 2]] is [0, 1, 2].
  List *list = list_new_u8(0, list_new_u8(1, list_new_u8(2, nullptr)));
  EXPECT_EQ(list_length(list), 3);
  Tag t;
  ASSERT_EQ(list_at(list, 2, &t), &t);
  EXPECT_EQ(t.data.u8, 2);
  list_delete_all(list);
}

TEST_F(ListTest, PositionAccess)
{
  List *list = dotted();
  Tag t;
  ASSERT_EQ(list_at(list, 1, &t), &t);
  EXPECT_EQ(t.type, TAG_U8);
  EXPECT_EQ(t.data.u8, 2);

  // The value 99 is a marker: a position past the end must leave the destination as it was. The
  // list has two nodes, so position 2 is already too far, and the tail cannot be reached this way.
  tag_init_u8(&t, 99);
  EXPECT_EQ(list_at(list, 2, &t), nullptr);
  EXPECT_EQ(err(), "list_at: position exceeds list length\n");
  EXPECT_EQ(t.data.u8, 99);
  // A null list is an empty one, so even position 0 is past its end.
  EXPECT_EQ(list_at(nullptr, 0, &t), nullptr);
  EXPECT_EQ(err(), "list_at: position exceeds list length\n");
  list_delete_all(list);
}

TEST_F(ListTest, CopyOfATagCopiesTheWholeChain)
{
  Tag a, b;
  // The tag takes over the list, and tag_clean releases the whole chain with its tail.
  tag_init_plist(&a, dotted());
  ASSERT_EQ(tag_init_copy(&b, &a), &b);
  EXPECT_NE(b.data.plist, a.data.plist);
  tag_clean(&a);
  EXPECT_EQ(list_length(b.data.plist), 2);
  tag_clean(&b);

  // An empty list is a null pointer under a list tag; its copy is the same and holds nothing to
  // release.
  tag_init_plist(&a, nullptr);
  ASSERT_EQ(tag_init_copy(&b, &a), &b);
  EXPECT_EQ(b.type, TAG_PLIST);
  EXPECT_EQ(b.data.plist, nullptr);
}

TEST_F(ListTest, Cycles)
{
  // Each flag is preset to true so that a function which fails to write false is noticed.
  bool cycle = true;
  EXPECT_EQ(list_length_until_cycle(nullptr, &cycle), 0);
  EXPECT_FALSE(cycle);
  List *one = list_new_u8(1, nullptr);
  cycle = true;
  EXPECT_EQ(list_length_until_cycle(one, &cycle), 1);
  EXPECT_FALSE(cycle);
  bool has = true;
  EXPECT_EQ(list_has_cycle(one, &has), &has);
  EXPECT_FALSE(has);
  list_delete_all(one);

  List *three = list_new_u8(1, list_new_u8(2, list_new_u8(3, nullptr)));
  EXPECT_EQ(list_length_until_cycle(three, &cycle), 3);
  EXPECT_FALSE(cycle);
  List *last = list_next(list_next(three));
  // The last node now points to the first: 1, 2, 3, 1 and so on. The length is 3, the nodes seen
  // before one repeats.
  last->next.data.plist = three;
  EXPECT_EQ(list_length_until_cycle(three, &cycle), 3);
  EXPECT_TRUE(cycle);
  EXPECT_EQ(list_has_cycle(three, &has), &has);
  EXPECT_TRUE(has);
  // A cycle into the middle counts the nodes before the repeat.
  last->next.data.plist = list_next(three);
  EXPECT_EQ(list_length_until_cycle(three, &cycle), 3);
  EXPECT_TRUE(cycle);
  // The chain is cut open again before deletion, which would otherwise follow the cycle back to
  // nodes already freed.
  last->next.data.plist = nullptr;
  list_delete_all(three);

  // Longer chains share the buckets.
  List *long_list = nullptr;
  for (int i = 0; i < 1000; i++)
    long_list = list_new_uw(i, long_list);
  EXPECT_EQ(list_length_until_cycle(long_list, &cycle), 1000);
  EXPECT_FALSE(cycle);
  list_delete_all(long_list);
}

TEST_F(ListTest, HandWrittenConstructors)
{
  List *list = list_new_bool(true, nullptr);
  EXPECT_EQ(list->tag.type, TAG_BOOL);
  EXPECT_EQ(list->tag.data.bool_, true);
  List *inner = list_new_u8(5, nullptr);
  // The nested list becomes one item, owned by the new node.
  list = list_new_list(inner, list);
  EXPECT_EQ(list->tag.type, TAG_PLIST);
  EXPECT_EQ(list->tag.data.plist, inner);
  list = list_new_uw_reduce(255, list);
  EXPECT_EQ(list->tag.type, TAG_U16);
  EXPECT_EQ(list_new_ref(list), list);
  // Three items: the number, the nested list counted once, and the boolean.
  EXPECT_EQ(list_length(list), 3);

  Tag s;
  tag_init_str_1_alloc(&s, "s");
  list = list_new_tag_copy(&s, list);
  EXPECT_EQ(list->tag.type, TAG_STR);
  // The node holds its own string, so s is released separately.
  EXPECT_NE(list->tag.data.str.ptr, s.data.str.ptr);
  tag_clean(&s);
  list = list_delete_all(list);
  EXPECT_EQ(list, nullptr);

  // A failed copy leaves the node Void and the list with the caller.
  Tag bad;
  memset(&bad, 0, sizeof(Tag));
  // No valid tag has this type, so the copy must fail.
  bad.type = 7;
  List *rest = list_new_u8(1, nullptr);
  EXPECT_EQ(list_new_tag_copy(&bad, rest), nullptr);
  EXPECT_EQ(err(), "tag_init_copy: invalid tag type\n");
  List node;
  EXPECT_EQ(list_init_tag_copy(&node, &bad, rest), nullptr);
  EXPECT_EQ(node.tag.type, TAG_VOID);
  EXPECT_EQ(list_next(&node), rest);
  // Reading the text drops the message of the second failure, which is not checked.
  err();
  list_delete_all(rest);
}

TEST_F(ListTest, AssociationAndKeywordLists)
{
  // The empty list counts as an association list but not as a keyword list.
  EXPECT_TRUE(list_is_alist(nullptr));
  EXPECT_FALSE(list_is_plist(nullptr));

  // [{:str, 1}, {:cast, 3}], its items borrowed from the stack.
  Tag items[2][2];
  tag_init_psym(&items[0][0], &g_sym_str);
  tag_init_u8(&items[0][1], 1);
  tag_init_psym(&items[1][0], &g_sym_cast);
  tag_init_u8(&items[1][1], 3);
  List *list = nullptr;
  // Built from the last item to the first, as each new node goes in front.
  for (int i = 1; i >= 0; i--) {
    list = list_new(list);
    list->tag.type = TAG_TUPLE;
    list->tag.data.tuple.count = 2;
    // The tuple only borrows the stack array; nothing here may be freed through the list.
    list->tag.data.tuple.tag = items[i];
  }
  EXPECT_TRUE(list_is_alist(list));
  EXPECT_TRUE(list_is_plist(list));
  Tag t;
  // t borrows the list as well and is never cleaned.
  tag_init_plist(&t, list);
  EXPECT_TRUE(tag_is_alist(&t));
  EXPECT_FALSE(tag_is_alist(nullptr));

  // [{:str, 1}, {2, 3}] is an association list, not a keyword list.
  tag_init_u8(&items[1][0], 2);
  EXPECT_TRUE(list_is_alist(list));
  EXPECT_FALSE(list_is_plist(list));

  // A tuple of three items makes neither.
  list_next(list)->tag.data.tuple.count = 3;
  EXPECT_FALSE(list_is_alist(list));

  // Each node is reset to Void before deletion, so that list_delete_all does not try to release
  // the borrowed tuples.
  for (List *l = list; l; l = list_next(l))
    tag_init_void(&l->tag);
  list_delete_all(list);
}

} // namespace
