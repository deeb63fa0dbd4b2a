// List, a chain of heap nodes, each an element and a continuation.
// The exported copy of list_next is defined here: the body list.h gives
// its callers to inline stays out of this file, where a second
// definition is refused by some compilers.
#define TYX_LIST_NEXT_OUT_OF_LINE
#include <cstdlib>
#include <cstring>
#include "libtyx/arith/compare.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// A set of node addresses for the cycle test: 128 chained buckets.
struct AddressItem {
  Uw address;
  AddressItem *next;
};

constexpr Uw ADDRESS_BUCKETS = 128;

struct AddressSet {
  AddressItem **bucket;
};

bool address_set_init (AddressSet *set)
{
  set->bucket = static_cast<AddressItem **>
    (alloc(ADDRESS_BUCKETS * sizeof(AddressItem *)));
  return set->bucket != nullptr;
}

void address_set_clean (AddressSet *set)
{
  for (Uw i = 0; i < ADDRESS_BUCKETS; i++) {
    AddressItem *item = set->bucket[i];
    while (item) {
      AddressItem *next = item->next;
      free(item);
      item = next;
    }
  }
  free(set->bucket);
}

AddressItem ** address_bucket (AddressSet *set, Uw address)
{
  // Nodes are at least 16-byte aligned: drop the bits that never vary.
  return &set->bucket[(address >> 4) % ADDRESS_BUCKETS];
}

bool address_set_has (AddressSet *set, Uw address)
{
  for (AddressItem *item = *address_bucket(set, address); item;
       item = item->next)
    if (item->address == address)
      return true;
  return false;
}

bool address_set_add (AddressSet *set, Uw address)
{
  AddressItem **bucket = address_bucket(set, address);
  AddressItem *item = static_cast<AddressItem *>(alloc(sizeof(AddressItem)));
  if (! item)
    return false;
  item->address = address;
  item->next = *bucket;
  *bucket = item;
  return true;
}

// list_next for the walks of this file, which holds its exported copy.
inline List * next_of (const List *list)
{
  return list && list->next.type == TAG_PLIST ? list->next.data.plist
    : nullptr;
}

bool is_pair (const Tag *tag)
{
  return tag->type == TAG_TUPLE && tag->data.tuple.count == 2;
}

} // namespace

List * list_init (List *list, List *next)
{
  memset(list, 0, sizeof(List));
  list->next.type = TAG_PLIST;
  list->next.data.plist = next;
  return list;
}

List * list_new (List *next)
{
  // list_init fills the whole node.
  List *list = static_cast<List *>(alloc_uninit(sizeof(List)));
  if (! list)
    return nullptr;
  return list_init(list, next);
}

List * list_init_bool (List *list, Bool value, List *next)
{
  list_init(list, next);
  tag_init_bool(&list->tag, value);
  return list;
}

List * list_new_bool (Bool value, List *next)
{
  List *list = list_new(next);
  if (! list)
    return nullptr;
  tag_init_bool(&list->tag, value);
  return list;
}

List * list_init_tag_copy (List *list, const Tag *tag, List *next)
{
  list_init(list, next);
  Tag tmp;
  if (! tag_init_copy(&tmp, tag))
    return nullptr;
  memcpy(&list->tag, &tmp, sizeof(Tag));
  return list;
}

List * list_new_tag_copy (const Tag *tag, List *next)
{
  List *list = list_new(next);
  if (! list)
    return nullptr;
  if (! tag_init_copy(&list->tag, tag)) {
    free(list);
    return nullptr;
  }
  return list;
}

List * list_new_uw_reduce (Uw value, List *next)
{
  List *list = list_new(next);
  if (! list)
    return nullptr;
  tag_init_uw_reduce(&list->tag, value);
  return list;
}

List * list_new_list (List *list, List *next)
{
  List *node = list_new(next);
  if (! node)
    return nullptr;
  node->tag.type = TAG_PLIST;
  node->tag.data.plist = list;
  return node;
}

List * list_new_ref (List *list)
{
  return list;
}

List * list_new_copy_all (const List *list)
{
  List *head = nullptr;
  List **tail = &head;
  List *last = nullptr;
  while (list) {
    List *node = list_new(nullptr);
    if (! node)
      return list_delete_all(head);
    *tail = node;
    // Fast path: a symbol, as a native's argument types are, copies as
    // its pointer.
    if (list->tag.type == TAG_PSYM) {
      node->tag.type = TAG_PSYM;
      node->tag.data.psym = list->tag.data.psym;
    }
    else if (! tag_init_copy(&node->tag, &list->tag)) {
      // The element holds no live value: free the node without
      // cleaning it, then release the copy made so far.
      if (last)
        last->next.data.plist = nullptr;
      else
        head = nullptr;
      free(node);
      return list_delete_all(head);
    }
    last = node;
    tail = &node->next.data.plist;
    const List *next = next_of(list);
    if (! next) {
      // The last node: its continuation is the end or a dotted tail.
      if (list->next.type != TAG_PLIST) {
        Tag copy;
        if (! tag_init_copy(&copy, &list->next))
          return list_delete_all(head);
        memcpy(&node->next, &copy, sizeof(Tag));
      }
    }
    list = next;
  }
  return head;
}

void list_clean (List *list)
{
  // Fast path: a symbol holds nothing to release.
  if (list->tag.type != TAG_PSYM)
    tag_clean(&list->tag);
  if (list->next.type != TAG_PLIST)
    tag_clean(&list->next);
}

List * list_delete (List *list)
{
  if (! list)
    return nullptr;
  List *next = next_of(list);
  list_clean(list);
  alloc_free(list);
  return next;
}

List * list_delete_all (List *list)
{
  while (list)
    list = list_delete(list);
  return nullptr;
}

void list_f_clean (List **field)
{
  list_delete_all(*field);
}

// The copy of the body that list.h gives its callers to inline.
List * list_next (const List *list)
{
  return next_of(list);
}

Sw list_length (const List *list)
{
  Sw length = 0;
  for (; list; list = next_of(list))
    length++;
  return length;
}

Tag * list_at (const List *list, Uw position, Tag *dest)
{
  for (Uw i = 0; list && i < position; i++)
    list = next_of(list);
  if (! list) {
    err_puts("list_at: position exceeds list length");
    return nullptr;
  }
  return tag_init_copy(dest, &list->tag);
}

Tag * list_access (const List *list, const List *key_path, Tag *dest)
{
  // A key that is no number selects nothing, and that is no error.
  const Sym *type = &g_sym_Uw;
  Uw position;
  if (! tag_is_number(&key_path->tag) ||
      ! uw_init_cast(&position, &type, &key_path->tag))
    return tag_init_void(dest);
  const List *rest = key_path_rest(key_path);
  if (! rest)
    return list_at(list, position, dest);
  Tag tmp;
  if (! list_at(list, position, &tmp))
    return nullptr;
  Tag *r = key_path_access(&tmp, rest, dest);
  tag_clean(&tmp);
  return r;
}

bool list_has (const List *list, const Tag *item)
{
  for (; list; list = next_of(list))
    if (! compare_tag(&list->tag, item))
      return true;
  return false;
}

bool list_is_alist (const List *list)
{
  for (; list; list = next_of(list))
    if (! is_pair(&list->tag))
      return false;
  return true;
}

bool list_is_plist (const List *list)
{
  if (! list)
    return false;
  for (; list; list = next_of(list))
    if (! is_pair(&list->tag) ||
        list->tag.data.tuple.tag[0].type != TAG_PSYM)
      return false;
  return true;
}

Sw list_length_until_cycle (const List *list, bool *cycle)
{
  if (! list || ! next_of(list)) {
    *cycle = false;
    return list ? 1 : 0;
  }
  AddressSet set;
  if (! address_set_init(&set))
    return -1;
  Sw count = 0;
  for (; list; list = next_of(list)) {
    Uw address = reinterpret_cast<Uw>(list);
    if (address_set_has(&set, address)) {
      *cycle = true;
      address_set_clean(&set);
      return count;
    }
    if (! address_set_add(&set, address)) {
      address_set_clean(&set);
      return -1;
    }
    count++;
  }
  *cycle = false;
  address_set_clean(&set);
  return count;
}

bool * list_has_cycle (const List *list, bool *dest)
{
  bool cycle;
  if (list_length_until_cycle(list, &cycle) < 0)
    return nullptr;
  *dest = cycle;
  return dest;
}

bool tag_is_alist (const Tag *tag)
{
  return tag && tag->type == TAG_PLIST && list_is_alist(tag->data.plist);
}
