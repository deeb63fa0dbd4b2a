/* tyx: hash table of tags. */
#include <cstdlib>
#include "libtyx/compound/ht.h"
#include "libtyx/base/alloc.h"
#include "libtyx/compound/list.h"
#include "libtyx/arith/compare.h"
#include "libtyx/arith/hash.h"
#include "libtyx/buf/io.h"

namespace {

List * next_node (const List *node)
{
  return node->next.type == TAG_PLIST ? node->next.data.plist : nullptr;
}

// The type is set even when next is NULL: search hands out the address of this slot only if it is
// tagged TAG_PLIST, and a new value at the chain's end is linked through it.
void set_next (List *node, List *next)
{
  node->next.type = TAG_PLIST;
  node->next.data.plist = next;
}

// The link that points at the first stored value that does not sort
// before the key (or at the chain's end).
List ** search (Ht *ht, const Tag *key, Uw hash)
{
  // Size must not be 0. In a chain 2, 5, 9, key 5 yields the link to 5 and key 6 the link to 9,
  // which is where 6 would be inserted.
  List **link = ht->buckets + hash % ht->size;
  while (*link && ht->compare(&(*link)->tag, key) < 0) {
    List *node = *link;
    link = node->next.type == TAG_PLIST ? &node->next.data.plist : nullptr;
    if (! link)
      break;
  }
  return link;
}

S8 default_compare (const Tag *a, const Tag *b)
{
  return compare_tag(a, b);
}

Uw default_hash (const Tag *tag)
{
  return hash_tag(tag);
}

} // namespace

Ht * ht_init (Ht *ht, const Sym *type, Uw size)
{
  List **buckets = static_cast<List **>(alloc(size * sizeof(List *)));
  if (! buckets)
    return nullptr;
  // Values that compare equal must also hash equal, or search looks for them in the wrong bucket;
  // whoever replaces one of the two functions must keep them in step.
  ht->compare = default_compare;
  ht->count = 0;
  ht->hash = default_hash;
  ht->buckets = buckets;
  ht->size = size;
  ht->type = type;
  // The first reference belongs to the caller.
  ht->ref_count = 1;
  return ht;
}

void ht_clean (Ht *ht)
{
  for (Uw i = 0; i < ht->size; i++) {
    List *node = ht->buckets[i];
    // list_delete returns the node that follows the released one.
    while (node)
      node = list_delete(node);
  }
  free(ht->buckets);
  ht->buckets = nullptr;
  ht->count = 0;
}

Ht * ht_new_ref (Ht *ht)
{
  if (ht->ref_count <= 0) {
    err_puts("ht_new_ref: invalid reference count");
    return nullptr;
  }
  ht->ref_count++;
  return ht;
}

// The last reference frees the table structure itself, so it must come from the heap; a table
// embedded elsewhere is released with ht_clean.
void ht_delete (Ht *ht)
{
  if (ht->ref_count <= 0) {
    err_puts("ht_delete: invalid reference count");
    return;
  }
  if (--ht->ref_count == 0) {
    ht_clean(ht);
    free(ht);
  }
}

bool ht_add (Ht *ht, const Tag *tag)
{
  return ht_add_hash(ht, tag, ht->hash(tag));
}

// The hash must be the one ht->hash gives for the tag, or ht_get will not find it.
bool ht_add_hash (Ht *ht, const Tag *tag, Uw hash)
{
  List **link = search(ht, tag, hash);
  // The copy is made before anything is unlinked, so a failure leaves the table intact and tag may
  // even be the stored value being replaced.
  List *node = list_new_tag_copy(tag, nullptr);
  if (! node) {
    err_puts("ht_add_hash: ht_item_new");
    return false;
  }
  List *at = *link;
  // Replacing lowers the count here and raises it again below, so 3 values stay 3.
  if (at && ht->compare(&at->tag, tag) == 0) {
    at = list_delete(at);
    ht->count--;
  }
  set_next(node, at);
  if (! at)
    node->next.type = TAG_PLIST;
  *link = node;
  ht->count++;
  return true;
}

Tag ** ht_get (Ht *ht, const Tag *key, Tag **dest)
{
  return ht_get_hash(ht, key, ht->hash(key), dest);
}

// Dest receives a pointer into the table, not a copy; it holds until that value is replaced or the
// table cleaned.
Tag ** ht_get_hash (Ht *ht, const Tag *key, Uw hash, Tag **dest)
{
  List *at = *search(ht, key, hash);
  // Chains are sorted, so the value where search stopped is the only one that can match.
  if (! at || ht->compare(&at->tag, key) != 0)
    return nullptr;
  *dest = &at->tag;
  return dest;
}

bool ht_has (Ht *ht, const Tag *key)
{
  List *at = *search(ht, key, ht->hash(key));
  return at && ht->compare(&at->tag, key) == 0;
}

// No reference is taken, so the table must outlive the iterator.
HtIterator * ht_iterator_init (HtIterator *i, Ht *ht)
{
  if (! i || ! ht) {
    err_puts("ht_iterator_init: invalid argument");
    return nullptr;
  }
  i->ht = ht;
  i->index = 0;
  i->node = nullptr;
  return i;
}

Tag ** ht_iterator_next (HtIterator *i, Tag **dest)
{
  if (! i || ! dest || ! i->ht) {
    err_puts("ht_iterator_next: invalid argument");
    return nullptr;
  }
  // The current node is read to move on, so its value must not be replaced between calls.
  if (i->node)
    i->node = next_node(i->node);
  // Index is the next bucket to open, one past the current node's; empty buckets are skipped.
  while (! i->node && i->index < i->ht->size)
    i->node = i->ht->buckets[i->index++];
  if (! i->node) {
    err_puts("ht_iterator_next: reached end");
    return nullptr;
  }
  *dest = &i->node->tag;
  return dest;
}
