// Cow, a reference-counted copy-on-write cell.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/cell/cow.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/data.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// Allocates a cell and lets init fill it. The init functions passed in release their own parts
// when they fail, so only the record is freed here.
template <typename Init>
Cow * cow_new_with (Init init)
{
  Cow *cow = static_cast<Cow *>(alloc(sizeof(Cow)));
  if (! cow)
    return nullptr;
  if (! init(cow)) {
    free(cow);
    return nullptr;
  }
  return cow;
}

// The value must be of the declared type, unless that is Tag.
bool type_matches (const Sym *type, const Tag *value, const char *report)
{
  if (type == &g_sym_Tag)
    return true;
  const Sym *value_type = nullptr;
  if (! tag_type(value, &value_type) || ! value_type)
    return false;
  // Types are compared by address, so both sides must be the same Sym object.
  if (value_type != type) {
    err_puts(report);
    return false;
  }
  return true;
}

} // namespace

// A new cell has one node, the read-write version. Until a freeze adds a second, cow_read_only
// gives NULL and cow_thaw fails.
Cow * cow_init (Cow *cow, const Sym *type)
{
  Cow tmp;
  memset(&tmp, 0, sizeof(Cow));
  tmp.type = type;
  if (! (tmp.list = list_new(nullptr)))
    return nullptr;
  tmp.ref_count = 1;
  *cow = tmp;
  return cow;
}

Cow * cow_new (const Sym *type)
{
  return cow_new_with([&] (Cow *c) { return cow_init(c, type); });
}

Cow * cow_init_copy (Cow *cow, const Cow *src)
{
  Cow tmp;
  memset(&tmp, 0, sizeof(Cow));
  tmp.type = src->type;
  // Copies every version, not just the front one.
  if (src->list && ! (tmp.list = list_new_copy_all(src->list)))
    return nullptr;
  tmp.ref_count = 1;
  *cow = tmp;
  return cow;
}

Cow * cow_new_copy (const Cow *src)
{
  return cow_new_with([&] (Cow *c) { return cow_init_copy(c, src); });
}

Cow * cow_init_cast (Cow *cow, const Sym * const *type, const Tag *src)
{
  if (*type == &g_sym_Cow) {
    err_puts("cow_init_cast: cannot cast to Cow");
    return nullptr;
  }
  // The source converted in place into the read-write version, which
  // the freeze then copies to the read-only one.
  Cow tmp;
  if (! cow_init(&tmp, *type))
    return nullptr;
  Tag *rw = &tmp.list->tag;
  void *payload;
  // The order matters: the tag type is set first so that tag_to_pointer can find the payload for
  // it, and data_init_cast then writes the converted value there.
  if (! sym_to_tag_type(*type, &rw->type) ||
      ! tag_to_pointer(rw, *type, &payload) ||
      ! data_init_cast(payload, type, src)) {
    *rw = Tag{};
    // The tag was reset just above so that this does not clean a payload that was never completed.
    cow_clean(&tmp);
    return nullptr;
  }
  if (! cow_freeze(&tmp)) {
    cow_clean(&tmp);
    return nullptr;
  }
  tmp.ref_count = 1;
  *cow = tmp;
  return cow;
}

Cow * cow_new_cast (const Sym * const *type, const Tag *src)
{
  return cow_new_with([&] (Cow *c) { return cow_init_cast(c, type, src); });
}

Cow * cow_init_tag_copy (Cow *cow, const Sym *type, const Tag *value)
{
  if (! type_matches(type, value, "cow_init_tag_copy: type mismatch"))
    return nullptr;
  Cow tmp;
  memset(&tmp, 0, sizeof(Cow));
  tmp.type = type;
  if (! (tmp.list = list_new_tag_copy(value, nullptr)))
    return nullptr;
  tmp.ref_count = 1;
  *cow = tmp;
  return cow;
}

Cow * cow_new_tag_copy (const Sym *type, const Tag *value)
{
  return cow_new_with([&] (Cow *c) {
    return cow_init_tag_copy(c, type, value);
  });
}

Cow * cow_new_ref (Cow *cow)
{
  if (cow->ref_count <= 0) {
    err_puts("cow_new_ref: invalid reference count");
    return nullptr;
  }
  cow->ref_count++;
  return cow;
}

void cow_delete (Cow *cow)
{
  if (cow->ref_count <= 0) {
    err_puts("cow_delete: invalid reference count");
    return;
  }
  // The versions go before the record that points to them.
  if (--cow->ref_count == 0) {
    cow_clean(cow);
    free(cow);
  }
}

void cow_clean (Cow *cow)
{
  list_delete_all(cow->list);
  cow->list = nullptr;
}

// Puts a copy of the read-write version in front; the old front node thereby becomes the newest
// read-only version. With versions 7, 5 (read-write first) the list becomes 7, 7, 5.
Cow * cow_freeze (Cow *cow)
{
  List *front = list_new_tag_copy(&cow->list->tag, cow->list);
  if (! front)
    return nullptr;
  cow->list = front;
  return cow;
}

// Adds value as the newest read-only version and leaves the read-write one alone: 7, 5 with value
// 6 becomes 7, 6, 5.
Cow * cow_freeze_copy (Cow *cow, const Tag *value)
{
  // The new node goes between the read-write version and the rest.
  List *rest = list_next(cow->list);
  List *node = list_new_tag_copy(value, rest);
  if (! node)
    return nullptr;
  // Linked only once the node exists, so a failed allocation leaves the list whole.
  cow->list->next.type = TAG_PLIST;
  cow->list->next.data.plist = node;
  return cow;
}

// Drops the changes in the read-write version by overwriting it with the newest read-only one.
Cow * cow_thaw (Cow *cow)
{
  const Tag *read_only = cow_read_only(cow);
  if (! read_only) {
    err_puts("cow_thaw: nothing to thaw");
    return nullptr;
  }
  return cow_thaw_copy(cow, read_only);
}

Cow * cow_thaw_copy (Cow *cow, const Tag *value)
{
  Tag tmp;
  // Copied before the old value is cleaned, since value may be that very tag, and a failed copy
  // must leave the cell unchanged.
  if (! tag_init_copy(&tmp, value))
    return nullptr;
  tag_clean(&cow->list->tag);
  cow->list->tag = tmp;
  return cow;
}

Tag * cow_read_only (Cow *cow)
{
  List *next = list_next(cow->list);
  return next ? &next->tag : nullptr;
}

// The pointer is borrowed from the front node. After cow_freeze the same address belongs to the
// newest read-only version, so fetch it again before writing.
Tag * cow_read_write (Cow *cow)
{
  return &cow->list->tag;
}
