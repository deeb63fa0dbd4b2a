// Queue: list nodes appended at the tail and deleted at the head.
#include <cstring>
#include "libtyx/compound/list.h"
#include "libtyx/compound/queue.h"

// Enqueue and dequeue keep head, tail and count in step, so adding at one end and removing at the
// other walk no list.
Queue * queue_init (Queue *queue)
{
  memset(queue, 0, sizeof(Queue));
  return queue;
}

void queue_clean (Queue *queue)
{
  list_delete_all(queue->head);
}

List * queue_enqueue (Queue *queue)
{
  List *node = list_new(nullptr);
  if (! node)
    return nullptr;
  if (queue->tail)
    queue->tail->next.data.plist = node;
  else
    queue->head = node;
  queue->tail = node;
  queue->count++;
  return node;
}

void queue_dequeue (Queue *queue)
{
  if (! queue->head)
    return;
  queue->head = list_delete(queue->head);
  // At zero the tail would still point at the node just deleted, and the next enqueue would link
  // behind it.
  if (! --queue->count)
    queue->tail = nullptr;
}

List * queue_first (const Queue *queue)
{
  return queue->head;
}

List * queue_last (const Queue *queue)
{
  return queue->tail;
}
