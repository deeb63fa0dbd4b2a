/* tyx: Queue, a first-in, first-out queue of values over list nodes,
 * offered to programs. */
#ifndef TYX_QUEUE_H
#define TYX_QUEUE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The nodes form one proper list from head (the next to leave) to
 * tail (the latest to arrive); the queue owns them and their values.
 * An empty queue has count 0 and null head and tail. */
struct queue {
  Uw count;
  List *head;
  List *tail;
};

TYX_API Queue * queue_init (Queue *queue);
/* Deletes every node and its value; the fields are left as they are. */
TYX_API void    queue_clean (Queue *queue);
/* A new node, holding Void, after the tail; the caller stores the
 * value in its tag. NULL, the queue unchanged, when memory runs out. */
TYX_API List *  queue_enqueue (Queue *queue);
/* Deletes the head node and its value; nothing on an empty queue. */
TYX_API void    queue_dequeue (Queue *queue);
TYX_API List *  queue_first (const Queue *queue);
TYX_API List *  queue_last (const Queue *queue);

TYX_EXTERN_C_END

#endif
