// Calls as lists. Only lists, tuples and calls are looked into; every
// other value, and whatever it holds, is copied whole.
#include <cstring>
#include "libtyx/code/call.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/print/to_lisp.h"
#include "libtyx/value/tag.h"

// Recurses through the three functions below, so nested calls convert too: f(1, g(2)) becomes the
// list of f, 1 and the list of g, 2.
Tag * to_lisp (const Tag *tag, Tag *dest)
{
  switch (tag->type) {
  case TAG_PLIST:
    return to_lisp_list(tag->data.plist, dest);
  case TAG_PCALL:
    return to_lisp_call(tag->data.pcall, dest);
  case TAG_TUPLE:
    return to_lisp_tuple(&tag->data.tuple, dest);
  default:
    return tag_init_copy(dest, tag);
  }
}

Tag * to_lisp_list (const List *list, Tag *dest)
{
  // The elements only: a dotted tail is left behind.
  List *head = nullptr;
  List **link = &head;
  for (; list; list = list_next(list)) {
    List *node = list_new(nullptr);
    // The node is linked before its element is converted, so that on failure list_delete_all(head)
    // releases it with the earlier ones.
    if (node)
      *link = node;
    if (! node || ! to_lisp(&list->tag, &node->tag)) {
      list_delete_all(head);
      return nullptr;
    }
    link = &node->next.data.plist;
  }
  *dest = Tag{};
  // An empty list gives a TAG_PLIST with a null pointer, not a void tag.
  dest->type = TAG_PLIST;
  dest->data.plist = head;
  return dest;
}

Tag * to_lisp_call (const Call *call, Tag *dest)
{
  Tag arguments;
  if (! to_lisp_list(call->arguments, &arguments))
    return nullptr;
  // The new head node takes the converted arguments as its tail; if it cannot be made, they are
  // still owned here and have to be cleaned.
  List *node = list_new(arguments.data.plist);
  if (! node) {
    tag_clean(&arguments);
    return nullptr;
  }
  node->tag.type = TAG_IDENT;
  node->tag.data.ident = call->ident;
  *dest = Tag{};
  dest->type = TAG_PLIST;
  dest->data.plist = node;
  return dest;
}

Tag * to_lisp_tuple (const Tuple *tuple, Tag *dest)
{
  Tuple tmp;
  if (! tuple_init(&tmp, tuple->count))
    return nullptr;
  for (Uw i = 0; i < tuple->count; i++)
    if (! to_lisp(tuple->tag + i, tmp.tag + i)) {
      // Cleans the whole tuple, including entries not yet converted, so it relies on the state
      // tuple_init left them in.
      tuple_clean(&tmp);
      return nullptr;
    }
  *dest = Tag{};
  dest->type = TAG_TUPLE;
  // The entries move to dest with the struct, so tmp must not be cleaned after this.
  dest->data.tuple = tmp;
  return dest;
}
