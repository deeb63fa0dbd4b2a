/* tyx: tuples and association lists. */
#include <cstdlib>
#include <cstring>
#include "libtyx/compound/tuple.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/compound/list.h"
#include "libtyx/arith/compare.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/base/tyx_assert.h"

// Builds, copies, casts and releases tuples, and looks values up in association lists, which are
// lists of two-element tuples. The other constructors go through tuple_init, which allocates the
// cells and requires a count of at least 2. Copies are assembled in a temporary, so the
// destination is written only on success. Lookups return a copy that the caller must clean, and
// alist_access hands the rest of a longer key path to key_path_access.
Tuple * tuple_init (Tuple *tuple, Uw count)
{
  TYX_ASSERT(count >= 2);
  if (count < 2)
    return nullptr;
  // Zero-filled cells are Void.
  Tag *tags = static_cast<Tag *>(alloc(count * sizeof(Tag)));
  if (! tags)
    return nullptr;
  tuple->count = count;
  tuple->tag = tags;
  return tuple;
}

Tuple * tuple_new (Uw count)
{
  Tuple *tuple = static_cast<Tuple *>(alloc(sizeof(Tuple)));
  if (! tuple)
    return nullptr;
  if (! tuple_init(tuple, count)) {
    free(tuple);
    return nullptr;
  }
  return tuple;
}

Tuple * tuple_init_2 (Tuple *tuple, const Tag *a, const Tag *b)
{
  Tuple tmp;
  if (! tuple_init(&tmp, 2))
    return nullptr;
  if (! tag_init_copy(tmp.tag, a)) {
    free(tmp.tag);
    return nullptr;
  }
  if (! tag_init_copy(tmp.tag + 1, b)) {
    tag_clean(tmp.tag);
    free(tmp.tag);
    return nullptr;
  }
  *tuple = tmp;
  return tuple;
}

Tuple * tuple_init_copy (Tuple *tuple, const Tuple *src)
{
  Tuple tmp;
  if (! tuple_init(&tmp, src->count))
    return nullptr;
  for (Uw i = 0; i < src->count; i++)
    if (! tag_init_copy(tmp.tag + i, src->tag + i)) {
      // Undoes only the cells already copied: a failure at index 2 cleans cells 1 and 0 and leaves
      // the failed one alone.
      while (i--)
        tag_clean(tmp.tag + i);
      free(tmp.tag);
      return nullptr;
    }
  *tuple = tmp;
  return tuple;
}

// Only a tuple cell is accepted, and it is copied. The type serves just to word the error message.
Tuple * tuple_init_cast (Tuple *tuple, const Sym * const *type,
                         const Tag *tag)
{
  if (tag->type == TAG_TUPLE)
    return tuple_init_copy(tuple, &tag->data.tuple);
  err_write_1("tuple_init_cast: cannot cast ");
  err_write_1(tag_type_to_string(tag->type));
  if (*type == &g_sym_Tuple)
    err_puts(" to Tuple");
  else {
    // Symbol names that need quotes wait for the symbol printer.
    err_write_1(" to ");
    err_write_str(*type);
    err_puts(" aka Tuple");
  }
  return nullptr;
}

void tuple_clean (Tuple *tuple)
{
  // The pointer is nulled below, so cleaning the same tuple again does nothing.
  if (! tuple->tag)
    return;
  for (Uw i = tuple->count; i-- > 0; )
    tag_clean(tuple->tag + i);
  alloc_free(tuple->tag);
  tuple->tag = nullptr;
}

// For tuples on the heap, as from tuple_new; one embedded in another object takes tuple_clean.
void tuple_delete (Tuple *tuple)
{
  tuple_clean(tuple);
  alloc_free(tuple);
}

// The first pair with an equal key wins, and items that are not pairs are skipped. NULL means
// either no match or a failed copy.
Tag * alist_get (const List *alist, const Tag *key, Tag *dest)
{
  for (const List *l = alist; l; l = key_path_rest(l)) {
    const Tuple *pair = &l->tag.data.tuple;
    // The type is tested first, so count is read only when the cell really holds a tuple.
    if (l->tag.type != TAG_TUPLE || pair->count != 2)
      continue;
    if (compare_tag(key, pair->tag) == 0) {
      Tag tmp;
      if (! tag_init_copy(&tmp, pair->tag + 1))
        return nullptr;
      *dest = tmp;
      return dest;
    }
  }
  return nullptr;
}

Tag * alist_access (const List *alist, const List *key_path, Tag *dest)
{
  if (! list_is_alist(alist)) {
    err_puts("alist_access: not an associative list");
    return nullptr;
  }
  // key_path must hold at least one key. With one key the value is returned directly; with two,
  // the first is looked up here and the second is applied to the value found.
  const List *rest = key_path_rest(key_path);
  if (! rest)
    return alist_get(alist, &key_path->tag, dest);
  Tag tmp;
  if (! alist_get(alist, &key_path->tag, &tmp)) {
    // The list may hold request headers or cookies: name its type,
    // never its contents.
    err_write_1("alist_access: alist_get(List, ");
    err_inspect_tag(&key_path->tag);
    err_puts(")");
    return nullptr;
  }
  Tag *r = key_path_access(&tmp, rest, dest);
  // The intermediate value is a copy owned here, so it is cleaned whether or not the deeper access
  // succeeded.
  tag_clean(&tmp);
  return r;
}
