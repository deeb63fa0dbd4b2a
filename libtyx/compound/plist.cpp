// Operations on whole lists. The ones that call back into the language
// reach it through the hook that the evaluator hands over; long jumps
// cross them, so no object here has a destructor.
#include <cstring>
#include "libtyx/arith/compare.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/plist.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/value/bool.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_internal.h"

namespace {

CallableCall g_call = nullptr;

bool call_back (Callable *callable, List *args, Tag *dest)
{
  if (! g_call) {
    err_puts("eval_callable_call: no evaluator");
    return false;
  }
  return g_call(callable, args, dest);
}

// Whether a callback result counts as true; false after a report when
// it has no truth value.
bool truth (const Tag *tag, bool *dest)
{
  const Sym *type = &g_sym_Bool;
  Bool b;
  if (! bool_init_cast(&b, &type, tag))
    return false;
  *dest = b;
  return true;
}

// A result list built front to back: `link` is the slot the next node
// goes into.
struct Building {
  List *head;
  List **link;
};

void building_init (Building *b)
{
  b->head = nullptr;
  b->link = &b->head;
}

void building_attach (Building *b, List *node)
{
  *b->link = node;
  b->link = &node->next.data.plist;
}

List * building_append (Building *b)
{
  List *node = list_new(nullptr);
  if (node)
    building_attach(b, node);
  return node;
}

bool building_append_copy (Building *b, const Tag *tag)
{
  List *node = list_new_tag_copy(tag, nullptr);
  if (! node)
    return false;
  building_attach(b, node);
  return true;
}

bool building_append_all (Building *b, const List *list)
{
  for (; list; list = list_next(list))
    if (! building_append_copy(b, &list->tag))
      return false;
  return true;
}

List ** building_fail (Building *b)
{
  list_delete_all(b->head);
  return nullptr;
}

List ** building_done (Building *b, List **dest)
{
  *dest = b->head;
  return dest;
}

// The side of `node` a new element goes: by compare_tag, or by the
// sign of what the comparator answers for (node, element). Negative
// walks on; -2 when the comparator failed.
S8 sort_side (Callable *compare, List *args, const Tag *node,
              const Tag *element)
{
  if (! compare)
    return compare_tag(node, element) < 0 ? -1 : 0;
  List *second = list_next(args);
  if (! tag_init_copy(&args->tag, node))
    return -2;
  if (! tag_init_copy(&second->tag, element)) {
    tag_void(&args->tag);
    return -2;
  }
  Tag result;
  tag_init_void(&result);
  bool called = call_back(compare, args, &result);
  tag_void(&args->tag);
  tag_void(&second->tag);
  if (! called)
    return -2;
  S8 side;
  if (tag_is_number(&result)) {
    // The sign, not the low bits: a difference of 256 is positive.
    Tag zero;
    tag_init_inline(&zero, TAG_U8, U8(0));
    side = compare_tag(&result, &zero);
  }
  else {
    const Sym *type = &g_sym_S8;
    if (! s8_init_cast(&side, &type, &result)) {
      tag_clean(&result);
      return -2;
    }
  }
  tag_clean(&result);
  return side < 0 ? -1 : 0;
}

// Merges two sorted runs of copies, `left` holding elements that came
// later in the source than every element of `right`. A right element
// goes first only when it is strictly less than the left one, asked as
// (earlier element, later element) the way an insertion into the
// growing result asks it: equal elements keep the later one first. On
// a failed comparison *ok turns false and the nodes come back chained
// unsorted, for the caller to release.
List * merge (Callable *compare, List *args, List *left, List *right,
              bool *ok)
{
  List *head = nullptr;
  List **link = &head;
  while (left && right) {
    S8 side = sort_side(compare, args, &right->tag, &left->tag);
    if (side == -2) {
      *ok = false;
      break;
    }
    List **from = side < 0 ? &right : &left;
    List *node = *from;
    *from = list_next(node);
    *link = node;
    link = &node->next.data.plist;
  }
  *link = left ? left : right;
  if (! *ok && left) {
    while (*link)
      link = &(*link)->next.data.plist;
    *link = right;
  }
  return head;
}

// Sorting as inserting each element in turn before the first placed
// element that is not less than it would, in O(n log n) comparisons: a
// stable merge sort of the copies taken in reverse order. The copies
// are merged in place, so nothing but the result is allocated.
List ** sort (List * const *list, Callable *compare, List **dest)
{
  List *args = nullptr;
  if (compare && ! (args = list_new(list_new(nullptr))))
    return nullptr;
  List *copies = nullptr;
  for (const List *l = *list; l; l = list_next(l)) {
    List *node = list_new_tag_copy(&l->tag, copies);
    if (! node) {
      list_delete_all(args);
      list_delete_all(copies);
      return nullptr;
    }
    copies = node;
  }
  // runs[i] holds a sorted run of 2^i copies, all of which came before
  // (in the reversed chain) those of the lower runs.
  List *runs[64] = {};
  bool ok = true;
  List *carry = nullptr;
  while (copies && ok) {
    carry = copies;
    copies = list_next(copies);
    carry->next.data.plist = nullptr;
    Uw i = 0;
    for (; runs[i] && ok; i++) {
      carry = merge(compare, args, runs[i], carry, &ok);
      runs[i] = nullptr;
    }
    if (ok) {
      runs[i] = carry;
      carry = nullptr;
    }
  }
  List *result = nullptr;
  for (Uw i = 0; i < 64 && ok; i++)
    if (runs[i]) {
      result = merge(compare, args, runs[i], result, &ok);
      runs[i] = nullptr;
    }
  list_delete_all(args);
  if (! ok) {
    list_delete_all(copies);
    list_delete_all(carry);
    list_delete_all(result);
    for (List *run : runs)
      list_delete_all(run);
    return nullptr;
  }
  *dest = result;
  return dest;
}

// Calls back for each element in turn, into a temporary released after
// each call; with `test`, stops at the first result that casts to
// false. False when a call or a cast failed; *all tells whether every
// result tested held.
bool each (const List *list, Callable *callable, bool test, bool *all)
{
  // The argument node lives here, not on the heap: a callback that
  // leaves by a jump (a return out of the loop) leaves no node behind.
  List node;
  List *args = list_init(&node, nullptr);
  *all = true;
  for (; list && *all; list = list_next(list)) {
    Tag result;
    tag_init_void(&result);
    if (! tag_copy(&args->tag, &list->tag) ||
        ! call_back(callable, args, &result)) {
      tag_clean(&args->tag);
      return false;
    }
    bool held = true;
    bool cast = ! test || truth(&result, &held);
    tag_clean(&result);
    if (! cast) {
      tag_clean(&args->tag);
      return false;
    }
    *all = held;
  }
  tag_clean(&args->tag);
  return true;
}

} // namespace

void plist_call_set (CallableCall hook)
{
  g_call = hook;
}

Bool * plist_all (List * const *list, Callable * const *callable, Bool *dest)
{
  bool all;
  if (! each(*list, *callable, true, &all))
    return nullptr;
  *dest = all;
  return dest;
}

Bool * plist_each (List * const *list, Callable * const *callable,
                   Bool *dest)
{
  bool all;
  if (! each(*list, *callable, false, &all))
    return nullptr;
  *dest = true;
  return dest;
}

List ** plist_filter (List * const *list, Callable * const *callable,
                      List **dest)
{
  List *args = list_new(nullptr);
  if (! args)
    return nullptr;
  Building b;
  building_init(&b);
  for (const List *l = *list; l; l = list_next(l)) {
    List **link = b.link;
    List *node;
    bool keep;
    if (! tag_copy(&args->tag, &l->tag) || ! (node = building_append(&b)))
      goto fail;
    if (! call_back(*callable, args, &node->tag)) {
      // A failed call leaves the node's cell unset.
      tag_init_void(&node->tag);
      goto fail;
    }
    if (! truth(&node->tag, &keep))
      goto fail;
    if (! keep) {
      *link = list_delete(node);
      b.link = link;
    }
  }
  list_delete_all(args);
  return building_done(&b, dest);
 fail:
  list_delete_all(args);
  return building_fail(&b);
}

Tag * plist_find_if (List * const *list, Callable * const *callable,
                     Tag *dest)
{
  List *args = list_new(nullptr);
  if (! args)
    return nullptr;
  for (const List *l = *list; l; l = list_next(l)) {
    Tag result;
    tag_init_void(&result);
    // The callable sees the element itself, lent, not a copy.
    std::memcpy(&args->tag, &l->tag, sizeof(Tag));
    bool called = call_back(*callable, args, &result);
    tag_init_void(&args->tag);
    bool found;
    if (! called) {
      list_delete_all(args);
      return nullptr;
    }
    if (! truth(&result, &found)) {
      tag_clean(&result);
      list_delete_all(args);
      return nullptr;
    }
    if (found) {
      list_delete_all(args);
      std::memcpy(dest, &result, sizeof(Tag));
      return dest;
    }
    tag_clean(&result);
  }
  list_delete_all(args);
  return tag_init_bool(dest, false);
}

List ** plist_map (List * const *list, Callable * const *callable,
                   List **dest)
{
  List *args = list_new(nullptr);
  if (! args)
    return nullptr;
  Building b;
  building_init(&b);
  for (const List *l = *list; l; l = list_next(l)) {
    List *node;
    if (! tag_copy(&args->tag, &l->tag) || ! (node = building_append(&b)))
      goto fail;
    if (! call_back(*callable, args, &node->tag)) {
      tag_init_void(&node->tag);
      goto fail;
    }
  }
  list_delete_all(args);
  return building_done(&b, dest);
 fail:
  list_delete_all(args);
  return building_fail(&b);
}

List ** plist_sort_by (List * const *list, Callable * const *compare,
                       List **dest)
{
  return sort(list, *compare, dest);
}

List ** plist_sort (List * const *list, List **dest)
{
  return sort(list, nullptr, dest);
}

List ** plist_unique (List * const *list, List **dest)
{
  Building b;
  building_init(&b);
  for (const List *l = *list; l; l = list_next(l))
    if (! list_has(b.head, &l->tag) && ! building_append_copy(&b, &l->tag))
      return building_fail(&b);
  return building_done(&b, dest);
}

List ** plist_reverse (List * const *list, List **dest)
{
  List *result = nullptr;
  for (const List *l = *list; l; l = list_next(l)) {
    List *node = list_new_tag_copy(&l->tag, result);
    if (! node) {
      list_delete_all(result);
      return nullptr;
    }
    result = node;
  }
  *dest = result;
  return dest;
}

List ** plist_slice (List * const *list, const Tag *start, const Tag *end,
                     List **dest)
{
  const Sym *type = &g_sym_Sw;
  Sw from, to;
  if (! sw_init_cast(&from, &type, start) || ! sw_init_cast(&to, &type, end))
    return nullptr;
  Building b;
  building_init(&b);
  Sw position = 0;
  for (const List *l = *list; l && position < to; l = list_next(l)) {
    if (position >= from && ! building_append_copy(&b, &l->tag))
      return building_fail(&b);
    position++;
  }
  return building_done(&b, dest);
}

Tag * plist_last (List * const *list, Tag *dest)
{
  const List *l = *list;
  if (! l)
    return tag_init_void(dest);
  while (list_next(l))
    l = list_next(l);
  return tag_init_copy(dest, &l->tag);
}

Bool * plist_has (List * const *list, const Tag *item, Bool *dest)
{
  *dest = list_has(*list, item);
  return dest;
}

List ** plist_remove_void (List **list)
{
  List **link = list;
  while (*link) {
    List *node = *link;
    if (node->tag.type == TAG_VOID) {
      *link = list_delete(node);
      continue;
    }
    if (node->next.type != TAG_PLIST)
      break;
    link = &node->next.data.plist;
  }
  return list;
}

List ** plist_tail (List **list)
{
  // Defined for proper lists; a dotted tail stops at its last node.
  List **link = list;
  while (*link && (*link)->next.type == TAG_PLIST)
    link = &(*link)->next.data.plist;
  return link;
}

void plist_clean (List **list)
{
  list_delete_all(*list);
}

List ** plist_init_copy (List **dest, List * const *src)
{
  List *copy = list_new_copy_all(*src);
  if (*src && ! copy)
    return nullptr;
  *dest = copy;
  return dest;
}

List ** plist_init_cast (List **dest, const Sym * const *type,
                         const Tag *tag)
{
  if (tag->type == TAG_PLIST)
    return plist_init_copy(dest, &tag->data.plist);
  err_cast_refused("plist_init_cast", tag->type, type, &g_sym_List);
  return nullptr;
}

List ** plist_init_append (List **dest, List * const *a, List * const *b)
{
  Building r;
  building_init(&r);
  if (! building_append_all(&r, *a) || ! building_append_all(&r, *b))
    return building_fail(&r);
  return building_done(&r, dest);
}

List ** plist_init_append_one (List **dest, List * const *list,
                               const Tag *tag)
{
  Building r;
  building_init(&r);
  if (! building_append_all(&r, *list) || ! building_append_copy(&r, tag))
    return building_fail(&r);
  return building_done(&r, dest);
}

List ** plist_init_count (List **dest, const Tag *count)
{
  const Sym *type = &g_sym_Uw;
  Uw n;
  if (! uw_init_cast(&n, &type, count)) {
    err_puts("plist_init_count: cannot cast to Uw");
    return nullptr;
  }
  List *result = nullptr;
  for (Uw i = n; i > 0; i--) {
    List *node = list_new_uw_reduce(i, result);
    if (! node) {
      err_puts("plist_init_count: list_new_uw_reduce");
      list_delete_all(result);
      return nullptr;
    }
    result = node;
  }
  *dest = result;
  return dest;
}
