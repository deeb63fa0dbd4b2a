/*
 * Checks a Queue made of List nodes, and the set-up and cleaning of a Sequence. Both tests take an
 * object on the stack through init, use and clean, then read err() last, so that a report from any
 * step fails the test.
 */
#include "capture.h"

namespace {

class QueueTest : public Captured {};

TEST_F(QueueTest, FirstInFirstOut)
{
  Queue q;
  queue_init(&q);
  queue_dequeue(&q);  // empty: nothing happens
  EXPECT_EQ(q.count, 0u);
  EXPECT_EQ(queue_first(&q), nullptr);
  EXPECT_EQ(queue_last(&q), nullptr);
  for (U8 i = 1; i <= 3; i++) {
    // A new node holds Void, and the caller writes the value into it.
    List *node = queue_enqueue(&q);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->tag.type, TAG_VOID);
    tag_init_u8(&node->tag, i);
    EXPECT_EQ(queue_first(&q)->tag.data.u8, 1);
    EXPECT_EQ(queue_last(&q), node);
  }
  EXPECT_EQ(q.count, 3u);
  EXPECT_EQ(list_length(q.head), 3);
  for (U8 i = 1; i <= 3; i++) {
    EXPECT_EQ(queue_first(&q)->tag.data.u8, i);
    queue_dequeue(&q);
  }
  EXPECT_EQ(q.count, 0u);
  EXPECT_EQ(q.head, nullptr);
  EXPECT_EQ(q.tail, nullptr);
  // With head and tail both null again, one enqueue has to set the two of them.
  List *again = queue_enqueue(&q);
  EXPECT_EQ(queue_first(&q), again);
  EXPECT_EQ(queue_last(&q), again);
  // Cleaning releases the nodes and their values.
  tag_init_str_1_alloc(&queue_enqueue(&q)->tag, "owned");
  queue_clean(&q);
  EXPECT_EQ(err(), "");
}

bool scene (Sequence *) { return true; }

TEST_F(QueueTest, SequenceOwnsItsStateOnly)
{
  Sequence s;
  // Fills the memory with a pattern, so a field that sequence_init leaves unset fails its check
  // below.
  memset(&s, 0xAB, sizeof(s));
  // Only compared as an address, never read as a Window.
  Window *window = reinterpret_cast<Window *>(&s);
  sequence_init(&s, 2.5, "title", scene, scene, nullptr, window);
  EXPECT_EQ(s.tag.type, TAG_VOID);
  EXPECT_EQ(s.duration, 2.5);
  EXPECT_STREQ(s.title, "title");
  EXPECT_EQ(s.load, scene);
  EXPECT_EQ(s.render, scene);
  EXPECT_EQ(s.unload, nullptr);
  EXPECT_EQ(s.window, window);
  EXPECT_EQ(s.button, nullptr);
  EXPECT_EQ(s.frame, 0u);
  EXPECT_EQ(s.dt, 0.0);
  EXPECT_EQ(s.t0.tv_sec, 0);
  EXPECT_EQ(s.reserved, nullptr);
  ASSERT_TRUE(tag_init_map_1(&s.tag, "%{a: 1, b: \"x\"}"));
  sequence_clean(&s);
  EXPECT_EQ(err(), "");
}

} // namespace
