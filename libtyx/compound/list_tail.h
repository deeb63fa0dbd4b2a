/* tyx: a List built at its end, for readers that make their elements
 * in order; internal C++ header, not exported. */
#ifndef TYX_LIST_TAIL_H
#define TYX_LIST_TAIL_H

#include "libtyx/base/types.h"
#include "libtyx/compound/list.h"

struct ListTail {
  List *head = nullptr;
  List **tail = &head;

  /* A new last node holding Void; NULL when it cannot be made. */
  List * add ()
  {
    List *node = list_new(nullptr);
    if (! node)
      return nullptr;
    *tail = node;
    tail = &node->next.data.plist;
    return node;
  }
  /* A new last node that takes the Str over. */
  bool add_str (const Str *str)
  {
    List *node = add();
    if (! node)
      return false;
    node->tag.type = TAG_STR;
    node->tag.data.str = *str;
    return true;
  }
  /* Deletes every node made. */
  void clean ()
  {
    list_delete_all(head);
    head = nullptr;
    tail = &head;
  }
};

#endif
