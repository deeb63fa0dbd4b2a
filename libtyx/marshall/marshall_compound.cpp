/* tyx: compound values in the marshall format: list nodes, maps,
 * tuples, structs, struct types, arrays, and the typed raw data that
 * structs and arrays hold. Sizes and layouts read from data are held to
 * what the data backs and to the layouts the environment defines. */
#include <cstdlib>
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/compound/array.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/plist.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

using namespace marshall_format;

namespace {

// One string holds what marshall_list writes in three calls: the tag marker, the U8 with
// TAG_PLIST, and the list marker. It has to stay in step with those calls and with the value of
// TAG_PLIST. The hex escape ends at the underscore, which is not a hex digit.
constexpr char list_tag[] = "_TYXTAG__TYXU8_\x16_TYXPLIST_";

// Raw data read for a struct or an array is at most this many times the
// bytes left to read, beyond a small allowance: its members or elements
// are encoded in at least a byte or two each.
constexpr Uw data_per_byte = 8;
// A size up to this one adds nothing to the count that data_backed checks.
constexpr Uw data_allowance = 4096;

// The comparison comes before the subtraction because the type is unsigned: a size of 100 would
// otherwise wrap round to a huge count. A size of 5000 passes on 904, a size of 4096 passes on 0.
bool data_backed (MarshallRead *mr, bool heap, Uw size, const char *who)
{
  return backed(mr, heap, size > data_allowance ? size - data_allowance : 0,
                data_per_byte, who);
}

// The type of member i is derived from value i of the struct type's map, the same index that
// offset, and a struct's tags, use. Null means that no type could be found, and callers must test
// for it.
const Sym * member_type (const StructType *st, Uw i)
{
  const Sym *type;
  return tag_type_var(st->map.value + i, &type) ? type : nullptr;
}

// Two struct types lay out their members alike.
bool same_layout (const StructType *a, const StructType *b)
{
  // The cheap comparisons come first, and the equal counts they establish keep the loop inside
  // both maps.
  if (a->module != b->module || a->size != b->size ||
      a->map.count != b->map.count)
    return false;
  // Members are compared by position, offset and type, not by name. A missing offset table counts
  // as a difference as soon as there is a member; with no members the loop does not run and the
  // types match.
  for (Uw i = 0; i < a->map.count; i++)
    if (! a->offset || ! b->offset || a->offset[i] != b->offset[i] ||
        member_type(a, i) != member_type(b, i))
      return false;
  return true;
}

} // namespace

// The nodes follow one another in a loop: the next reference of a node
// met for the first time is followed at once by that node's body.
Marshall * marshall_list (Marshall *m, bool heap, const List *node)
{
  // For a list of 1, 2 and 3, the first pass writes 1 and a reference to the second node, the next
  // passes write the other two bodies, and the last reference is null. Looping rather than
  // recursing keeps the stack flat however long the list is.
  while (true) {
    if (! marshall_1(m, heap, "_TYXLIST_") ||
        ! marshall_tag(m, heap, &node->tag))
      return nullptr;
    const Tag *next = &node->next;
    // A next field that is not a list ends the chain and is written as an ordinary value, with its
    // own tag.
    if (next->type != TAG_PLIST)
      return marshall_tag(m, heap, next);
    bool present = false;
    if (! marshall_1(m, heap, "_TYXTAG_") ||
        ! marshall_u8(m, heap, TAG_PLIST) ||
        ! marshall_1(m, heap, "_TYXPLIST_") ||
        ! marshall_heap_pointer(m, heap, next->data.plist, &present))
      return nullptr;
    // A null next ends the list. A node whose body is already in the heap ends it too: the rest of
    // the chain was reached from that body.
    if (! next->data.plist || present)
      return m;
    node = next->data.plist;
    // From the second node on, the bodies are shared objects and go to the heap section, even when
    // the first node is in the main one.
    heap = true;
  }
}

namespace {

// The offsets of the nodes a list read is reading: each is being read
// until the list ends, so a next reference back to one of them (a
// cycle) is refused rather than read without end.
struct Offsets {
  U64 *at;
  Uw count;
  Uw size;
};

bool offsets_push (Offsets *o, U64 offset)
{
  // The array grows by doubling from 16, so the 17th push makes room for 32. The result of realloc
  // goes to a local first: on failure the old block is still in o->at, and marshall_read_list
  // frees it.
  if (o->count == o->size) {
    Uw size = o->size ? 2 * o->size : 16;
    U64 *at = static_cast<U64 *>(realloc(o->at, size * sizeof(U64)));
    if (! at)
      return false;
    o->at = at;
    o->size = size;
  }
  o->at[o->count++] = offset;
  return true;
}

} // namespace

MarshallRead * marshall_read_list (MarshallRead *mr, bool heap, List *dest)
{
  // The first node is a local because its memory belongs to the caller; the later ones come from
  // list_new. It is copied to dest on success only.
  List first = {};
  List *node = &first;
  List *chain = nullptr;     // the nodes made after the first
  Offsets offsets = {};
  bool ok = false;
  while (true) {
    if (! read_marker(mr, heap, "_TYXLIST_")) {
      fail("marshall_read_list", "marshall_read_1 magic");
      break;
    }
    if (! marshall_read_tag(mr, heap, &node->tag))
      break;
    // When the prefix of a list reference is not there, next is some other value and is read as
    // one, which ends the list.
    if (! take_marker(mr, heap, list_tag)) {
      ok = marshall_read_tag(mr, heap, &node->next);
      break;
    }
    U64 offset;
    void *present;
    if (! marshall_read_reference(mr, heap, shared_list, &offset,
                                  &present)) {
      fail("marshall_read_plist", "marshall_read_heap_pointer");
      break;
    }
    node->next.type = TAG_PLIST;
    // Both cases end the chain. A zero offset leaves the null list already in place; a body read
    // before is copied for this holder, once marshall_read_copy_body has agreed to it.
    if (! offset || present) {
      List *shared = static_cast<List *>(present);
      ok = ! offset ||
        (marshall_read_copy_body(mr, shared_list, offset,
                                 "marshall_read_plist") &&
         plist_init_copy(&node->next.data.plist, &shared));
      break;
    }
    // The body lies at its offset in the heap section, so the reader moves there before the next
    // pass reads the node's marker.
    if (! marshall_read_seek_body(mr, offset)) {
      fail("marshall_read_plist", "buf_seek");
      break;
    }
    List *next = list_new(nullptr);
    if (! next)
      break;
    // Until its own next is read, the new node must not look linked to a list, since the cleanup
    // below may meet it in this state.
    next->next.type = TAG_VOID;
    node->next.data.plist = next;
    // This remembers the first node made, from which the cleanup can reach the later ones through
    // their next links.
    if (! chain)
      chain = next;
    // The node is registered before its body is read: that is what makes a reference back to it
    // recognisable as a cycle.
    if (! offsets_push(&offsets, offset) ||
        ! marshall_read_begin_body(mr, shared_list, offset, next)) {
      fail("marshall_read_plist", "marshall_read_ht_add");
      break;
    }
    node = next;
    heap = true;
  }
  // The bodies are marked as finished together, because each node's body includes its next
  // reference and so is complete only when the whole chain is.
  for (Uw i = 0; ok && i < offsets.count; i++)
    marshall_read_end_body(mr, shared_list, offsets.at[i]);
  // The offsets are needed for this read alone and are freed on success and on failure alike. If
  // none was pushed the pointer is null, which free accepts.
  free(offsets.at);
  if (ok) {
    *dest = first;
    return mr;
  }
  // The first node is a local, so its fields are cleaned one by one. A list in its next is skipped
  // here: if nodes were made, chain is that same list and is released just below, and cleaning
  // both would free it twice.
  tag_clean(&first.tag);
  if (first.next.type != TAG_PLIST)
    tag_clean(&first.next);
  list_delete_all(chain);
  return nullptr;
}

// Keys and values are written alternately, key first, and the reader puts each pair back at the
// index it came from.
Marshall * marshall_map (Marshall *m, bool heap, const Map *map)
{
  if (! marshall_1(m, heap, "_TYXMAP_") || ! marshall_uw(m, heap, map->count))
    return nullptr;
  for (Uw i = 0; i < map->count; i++)
    if (! marshall_tag(m, heap, map->key + i) ||
        ! marshall_tag(m, heap, map->value + i))
      return nullptr;
  return m;
}

MarshallRead * marshall_read_map (MarshallRead *mr, bool heap, Map *dest)
{
  if (! read_marker(mr, heap, "_TYXMAP_"))
    return fail("marshall_read_map", "marshall_read_1 magic");
  Uw count;
  // An entry needs at least two tags, hence twice the minimum size. The check comes before
  // map_init, which allocates by this count.
  if (! marshall_read_uw(mr, heap, &count) ||
      ! backed(mr, heap, count, 2 * tag_size_min, "marshall_read_map"))
    return nullptr;
  Map tmp;
  if (! map_init(&tmp, count))
    return nullptr;
  for (Uw i = 0; i < count; i++)
    if (! marshall_read_tag(mr, heap, tmp.key + i) ||
        ! marshall_read_tag(mr, heap, tmp.value + i)) {
      map_clean(&tmp);
      return nullptr;
    }
  *dest = tmp;
  return mr;
}

Marshall * marshall_tuple (Marshall *m, bool heap, const Tuple *tuple)
{
  // An empty tuple is refused before its count is written, with no message.
  if (! tuple->count || ! marshall_uw(m, heap, tuple->count))
    return nullptr;
  for (Uw i = 0; i < tuple->count; i++)
    if (! marshall_tag(m, heap, tuple->tag + i))
      return nullptr;
  return m;
}

// A tuple has at least two elements.
MarshallRead * marshall_read_tuple (MarshallRead *mr, bool heap,
                                    Tuple *dest)
{
  Uw count;
  if (! marshall_read_uw(mr, heap, &count))
    return nullptr;
  if (count < 2)
    return fail("marshall_read_tuple", "fewer than two elements");
  if (! backed(mr, heap, count, tag_size_min, "marshall_read_tuple"))
    return nullptr;
  // The product cannot overflow, because the check above has limited count to what the bytes left
  // can hold.
  Tag *tags = static_cast<Tag *>(alloc(count * sizeof(Tag)));
  if (! tags)
    return nullptr;
  for (Uw i = 0; i < count; i++)
    if (! marshall_read_tag(mr, heap, tags + i)) {
      err_puts("marshall_read_tuple: read_tag error");
      // Only the tags before i were read in full, so these are cleaned and the failed one is left
      // alone. If the third read fails, i is 2 and tags 0 and 1 are released.
      for (Uw j = 0; j < i; j++)
        tag_clean(tags + j);
      free(tags);
      return nullptr;
    }
  dest->count = count;
  dest->tag = tags;
  return mr;
}

Marshall * marshall_struct (Marshall *m, bool heap, const Struct *s)
{
  if (! m || ! s || ! s->pstruct_type)
    return fail("marshall_struct", "invalid argument");
  const StructType *st = s->pstruct_type;
  if (! marshall_1(m, heap, "_TYXSTRUCT_"))
    return fail("marshall_struct", "marshall_1 magic");
  // The type goes before the members because the reader takes the member count, the types and the
  // offsets from it.
  if (! marshall_pstruct_type(m, heap, &s->pstruct_type))
    return fail("marshall_struct", "marshall_pstruct_type");
  if (! marshall_bool(m, heap, s->tag != nullptr))
    return fail("marshall_struct", "marshall_bool has_tag");
  for (Uw i = 0; s->tag && i < st->map.count; i++)
    if (! marshall_tag(m, heap, s->tag + i))
      return fail("marshall_struct", "marshall_tag");
  // The two flags are independent in the format: member values and raw data may each be present or
  // absent. A struct with neither is its type and two false flags.
  if (! marshall_bool(m, heap, s->data != nullptr))
    return fail("marshall_struct", "marshall_bool has_data");
  for (Uw i = 0; s->data && i < st->map.count; i++) {
    const Sym *type = member_type(st, i);
    if (! type)
      return fail("marshall_struct", "tag_type_var");
    // A raw member is found at its offset from the start of the block, and its type decides how
    // marshall_data encodes it.
    if (! marshall_data(m, heap, type,
                        static_cast<char *>(s->data) + st->offset[i]))
      return fail("marshall_struct", "marshall_data");
  }
  return m;
}

namespace {

// The member values and raw members of a struct whose type `tmp` holds;
// raw members go to `data` (the struct's own block, or the slot of a
// struct held in place).
bool read_members (MarshallRead *mr, bool heap, Struct *tmp, void *data)
{
  const StructType *st = tmp->pstruct_type;
  Bool has;
  if (! marshall_read_bool(mr, heap, &has)) {
    err_puts("marshall_read_struct: marshall_read_bool has tags");
    return false;
  }
  if (has) {
    // Tags are allocated only for a struct with its own block. In a slot tmp->tag stays null, so
    // the loop below refuses member values there unless the type has no members.
    if (! data && st->map.count &&
        ! (tmp->tag = static_cast<Tag *>(alloc(st->map.count *
                                               sizeof(Tag)))))
      return false;
    for (Uw i = 0; i < st->map.count; i++)
      if (! tmp->tag || ! marshall_read_tag(mr, heap, tmp->tag + i))
        return false;
  }
  if (! marshall_read_bool(mr, heap, &has)) {
    err_puts("marshall_read_struct: marshall_read_bool has data");
    return false;
  }
  if (! has)
    return true;
  // No slot was given, so the struct gets a block of the type's size. A zero size is refused, and
  // the size is checked against the data before the allocation.
  if (! data) {
    if (! st->size ||
        ! data_backed(mr, heap, st->size, "marshall_read_struct") ||
        ! (data = alloc(st->size)))
      return false;
    // The block is handed to tmp before its members are read, so that struct_clean releases it if
    // one fails. For a slot tmp->data stays null, as that memory belongs to the caller.
    tmp->data = data;
    tmp->free_data = true;
  }
  for (Uw i = 0; i < st->map.count; i++) {
    const Sym *type = member_type(st, i);
    if (! type || ! marshall_read_data(mr, heap, type,
                                       static_cast<char *>(data) +
                                       st->offset[i]))
      return false;
  }
  return true;
}

} // namespace

MarshallRead * marshall_read_struct (MarshallRead *mr, bool heap,
                                     Struct *dest)
{
  if (! read_marker(mr, heap, "_TYXSTRUCT_"))
    return fail("marshall_read_struct", "marshall_read_1 magic");
  Struct tmp = {};
  if (! marshall_read_pstruct_type(mr, heap, &tmp.pstruct_type))
    return nullptr;
  // A reference to a type can be null, but read_members takes the member count from the type and
  // would follow that null.
  if (! tmp.pstruct_type)
    return fail("marshall_read_struct", "no struct type");
  tmp.ref_count = 1;
  if (! read_members(mr, heap, &tmp, nullptr)) {
    struct_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return mr;
}

Marshall * marshall_struct_type (Marshall *m, bool heap,
                                 const StructType *st)
{
  if (! st->module)
    return nullptr;
  if (! marshall_1(m, heap, "_TYXSTRUCTTYPE_"))
    return fail("marshall_struct_type", "marshall_1 magic");
  // Offsets and size are not written. The reader works them out again from the map, so the data
  // carries no layout of its own that could disagree with it.
  if (! marshall_psym(m, heap, &st->module) ||
      ! marshall_map(m, heap, &st->map) ||
      ! marshall_pcallable(m, heap, &st->clean)) {
    err_write_1("marshall_struct_type: inner fields: ");
    err_write_str(st->module);
    err_write_1("\n");
    return nullptr;
  }
  return m;
}

MarshallRead * marshall_read_struct_type (MarshallRead *mr, bool heap,
                                          StructType *dest)
{
  if (! read_marker(mr, heap, "_TYXSTRUCTTYPE_"))
    return nullptr;
  StructType tmp = {};
  if (! marshall_read_psym(mr, heap, &tmp.module))
    return nullptr;
  // The module is tested before the map is read, while tmp still holds nothing to release.
  if (! tmp.module || ! sym_is_module(tmp.module))
    return fail("marshall_read_struct_type", "invalid module");
  if (! marshall_read_map(mr, heap, &tmp.map))
    return nullptr;
  tmp.ref_count = 1;
  // The keys are the member names, so they must be symbols before the layout is computed from the
  // map.
  for (Uw i = 0; i < tmp.map.count; i++)
    if (tmp.map.key[i].type != TAG_PSYM) {
      struct_type_clean(&tmp);
      return fail("marshall_read_struct_type", "member name not a Sym");
    }
  // struct_type_update_map fills in the layout that the data leaves out. A type without members
  // skips it.
  if (! marshall_read_pcallable(mr, heap, &tmp.clean) ||
      (tmp.map.count && ! struct_type_update_map(&tmp))) {
    struct_type_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return mr;
}

Marshall * marshall_array (Marshall *m, bool heap, const Array *a)
{
  if (! marshall_psym(m, heap, &a->array_type) ||
      ! marshall_psym(m, heap, &a->element_type) ||
      ! marshall_uw(m, heap, a->dimension_count))
    return nullptr;
  // An array without dimensions ends here, and marshall_read_array stops at the same point.
  if (! a->dimension_count)
    return m;
  for (Uw i = 0; i < a->dimension_count; i++)
    if (! marshall_uw(m, heap, a->dimensions[i].count) ||
        ! marshall_uw(m, heap, a->dimensions[i].item_size))
      return nullptr;
  if (! marshall_uw(m, heap, a->count) || ! marshall_uw(m, heap, a->size) ||
      ! marshall_bool(m, heap, a->data != nullptr))
    return nullptr;
  if (a->data) {
    // The item size of the last dimension is the distance from one element to the next. Elements
    // are walked as one flat row of a->count, whatever the number of dimensions.
    Uw step = a->dimensions[a->dimension_count - 1].item_size;
    for (Uw i = 0; i < a->count; i++)
      if (! marshall_data(m, heap, a->element_type,
                          static_cast<char *>(a->data) + i * step))
        return nullptr;
    return m;
  }
  // This second flag is written only when there is no raw data, so the reader must look for it
  // only after a false first flag.
  if (! marshall_bool(m, heap, a->tag != nullptr))
    return nullptr;
  for (Uw i = 0; a->tag && i < a->count; i++)
    if (! marshall_tag(m, heap, a->tag + i))
      return nullptr;
  return m;
}

MarshallRead * marshall_read_dimensions (MarshallRead *mr, bool heap,
                                         ArrayDimension *dest)
{
  ArrayDimension tmp;
  if (! marshall_read_uw(mr, heap, &tmp.count) ||
      ! marshall_read_uw(mr, heap, &tmp.item_size))
    return nullptr;
  *dest = tmp;
  return mr;
}

MarshallRead * marshall_read_array_data (MarshallRead *mr, bool heap,
                                         Array *dest)
{
  (void) mr;
  (void) heap;
  (void) dest;
  return nullptr;
}

namespace {

// The dimensions, element count and size agree with one another and
// with the element type, so that every element read lands inside the
// block.
bool consistent (const Array *a)
{
  Uw element_size;
  if (! sym_type_size(a->element_type, &element_size) || ! element_size)
    return false;
  Uw n = a->dimension_count;
  if (a->dimensions[n - 1].item_size != element_size)
    return false;
  Uw count = 1;
  for (Uw i = 0; i < n; i++) {
    const ArrayDimension *d = a->dimensions + i;
    // The division tests for overflow before the product is formed. A dimension of zero is
    // excluded from it, and makes the whole count zero.
    if (d->count && count > U64_MAX / d->count)
      return false;
    count *= d->count;
    if (i + 1 < n) {
      const ArrayDimension *in = d + 1;
      if (in->count && in->item_size > U64_MAX / in->count)
        return false;
      // One item of a dimension is the whole of the next inner one, so its size must be that one's
      // count times its item size.
      if (d->item_size != in->count * in->item_size)
        return false;
    }
  }
  // The division comes first so that count * element_size cannot wrap round to a value that
  // happens to equal the size.
  return count == a->count && count <= U64_MAX / element_size &&
    count * element_size == a->size;
}

} // namespace

MarshallRead * marshall_read_array (MarshallRead *mr, bool heap,
                                    Array *dest)
{
  Array tmp = {};
  Uw n;
  if (! marshall_read_psym(mr, heap, &tmp.array_type) ||
      ! marshall_read_psym(mr, heap, &tmp.element_type) ||
      ! marshall_read_uw(mr, heap, &n))
    return nullptr;
  if (! tmp.element_type || ! tmp.array_type)
    return fail("marshall_read_array", "no type");
  if (! n) {
    *dest = tmp;
    return mr;
  }
  if (! backed(mr, heap, n, 46, "marshall_read_array"))
    return nullptr;
  tmp.dimensions =
    static_cast<ArrayDimension *>(alloc(n * sizeof(ArrayDimension)));
  if (! tmp.dimensions)
    return nullptr;
  // The count is set once the dimensions exist, so array_clean does not see a count without its
  // array.
  tmp.dimension_count = n;
  Bool has;
  bool ok = true;
  for (Uw i = 0; ok && i < n; i++)
    ok = marshall_read_dimensions(mr, heap, tmp.dimensions + i);
  ok = ok && marshall_read_uw(mr, heap, &tmp.count) &&
    marshall_read_uw(mr, heap, &tmp.size) &&
    marshall_read_bool(mr, heap, &has);
  // This must pass before an element is read: the loop below computes addresses from these numbers
  // and does not check them again.
  if (ok && ! consistent(&tmp)) {
    fail("marshall_read_array", "dimensions and size disagree");
    ok = false;
  }
  if (ok && has) {
    Uw step = tmp.dimensions[n - 1].item_size;
    // The count and the size are both checked against the data before array_allocate makes the
    // block. Data announced with a size of zero is refused.
    ok = backed(mr, heap, tmp.count, 1, "marshall_read_array") &&
      data_backed(mr, heap, tmp.size, "marshall_read_array") &&
      tmp.size && array_allocate(&tmp);
    for (Uw i = 0; ok && i < tmp.count; i++)
      ok = marshall_read_data(mr, heap, tmp.element_type,
                              static_cast<char *>(tmp.data) + i * step);
  }
  else if (ok) {
    ok = marshall_read_bool(mr, heap, &has);
    if (ok && has) {
      // Tags announced for an array with no elements are refused. With neither data nor tags
      // announced, the array is accepted with its dimensions alone.
      ok = tmp.count &&
        backed(mr, heap, tmp.count, tag_size_min, "marshall_read_array") &&
        (tmp.tag = static_cast<Tag *>(alloc(tmp.count * sizeof(Tag))));
      for (Uw i = 0; ok && i < tmp.count; i++)
        ok = marshall_read_tag(mr, heap, tmp.tag + i);
    }
  }
  if (! ok) {
    array_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return mr;
}

namespace {

// The slot of a struct type named by a module, held in place.
Marshall * write_struct_in_place (Marshall *m, bool heap,
                                  const Sym *type, void *data)
{
  StructType *st;
  if (! pstruct_type_find(type, &st))
    return fail("marshall_data", "pstruct_type_find");
  // With no type found in st, nothing is written for the slot. The reader makes the same test and
  // reads nothing, which keeps the two in step.
  if (! st)
    return m;
  // This struct is a view made for the call: it borrows the type and the slot, owns neither, and
  // so is not cleaned.
  Struct s = {};
  s.pstruct_type = st;
  s.data = data;
  if (! marshall_struct(m, heap, &s))
    return fail("marshall_data", "marshall_struct");
  return m;
}

// A struct read in place fills the slot only when the struct type read
// lays out its members as the environment's type of that name does:
// the slot has that type's size.
MarshallRead * read_struct_in_place (MarshallRead *mr, bool heap,
                                     const Sym *type, void *data)
{
  StructType *st;
  if (! pstruct_type_find(type, &st))
    return nullptr;
  if (! st)
    return mr;
  if (! read_marker(mr, heap, "_TYXSTRUCT_"))
    return fail("marshall_read_struct", "marshall_read_1 magic");
  Struct tmp = {};
  if (! marshall_read_pstruct_type(mr, heap, &tmp.pstruct_type))
    return nullptr;
  // The layouts are compared before a member is read, because read_members writes to the slot at
  // the offsets of the type that was read.
  bool ok = tmp.pstruct_type && same_layout(tmp.pstruct_type, st);
  if (! ok)
    fail("marshall_read_data", "struct type differs from the slot's");
  ok = ok && read_members(mr, heap, &tmp, data);
  // The reference to the type read is released on success too: the slot keeps the member data but
  // not the type. The slot itself is left to the caller.
  pstruct_type_clean(&tmp.pstruct_type);
  return ok ? mr : nullptr;
}

} // namespace

// A row gives the type symbol's suffix, the function's suffix, the C type of the slot, and a star
// where the writer takes its argument by value. The U8 row thus calls marshall_u8 with the value
// in the slot, and the Str row calls marshall_str with the slot's address. Callable, Cfn and Fn
// slots share the pcallable functions.
#define TYX_MARSHALL_DATA_ROWS(X)                                       \
  X(Bool, bool, Bool, *)                                                \
  X(Character, character, Character, *)                                \
  X(F32, f32, F32, *) X(F64, f64, F64, *)                               \
  X(S8, s8, S8, *) X(S16, s16, S16, *) X(S32, s32, S32, *)              \
  X(S64, s64, S64, *) X(Sw, sw, Sw, *)                                  \
  X(U8, u8, U8, *) X(U16, u16, U16, *) X(U32, u32, U32, *)              \
  X(U64, u64, U64, *) X(Uw, uw, Uw, *)                                  \
  X(Ptr, ptr, void *, *) X(PtrFree, ptr_free, void *, *)                \
  X(Ident, ident, Ident, ) X(Integer, integer, Integer, )               \
  X(Map, map, Map, ) X(Quote, quote, Quote, ) X(Str, str, Str, )        \
  X(Time, time, Time, ) X(Tuple, tuple, Tuple, ) X(Tag, tag, Tag, )     \
  X(Call, pcall, Call *, ) X(Complex, pcomplex, Complex *, )            \
  X(Cow, pcow, Cow *, ) X(List, plist, List *, )                        \
  X(Struct, pstruct, Struct *, ) X(StructType, pstruct_type,            \
                                   StructType *, )                     \
  X(Var, pvar, Var *, ) X(Sym, psym, const Sym *, )                     \
  X(Ptag, ptag, Tag *, )                                                \
  X(Callable, pcallable, Callable *, ) X(Cfn, pcallable, Callable *, )  \
  X(Fn, pcallable, Callable *, )

Marshall * marshall_data (Marshall *m, bool heap, const Sym *type,
                          void *data)
{
  if (! m || ! type || ! data)
    return fail("marshall_data", "invalid argument");
  // Array types are tested by a predicate, since they are a family of symbols and not one row of
  // the table.
  if (type == &g_sym_Array || sym_is_array_type(type))
    return marshall_array(m, heap, static_cast<Array *>(data)) ? m
      : fail("marshall_data", "marshall_array");
  if (type == &g_sym_Void)
    return m;
#define TYX_MARSHALL_DATA_WRITE(name, kind, T, deref)                   \
  if (type == &g_sym_ ## name)                                          \
    return marshall_ ## kind(m, heap, deref static_cast<T *>(data)) ? m \
      : fail("marshall_data", "marshall_" #kind);
  TYX_MARSHALL_DATA_ROWS(TYX_MARSHALL_DATA_WRITE)
#undef TYX_MARSHALL_DATA_WRITE
  if (type == &g_sym_Fact)
    return fail("marshall_data", "marshall_fact");
  // A type that matched nothing above is taken for the name of a struct type.
  return write_struct_in_place(m, heap, type, data);
}

MarshallRead * marshall_read_data (MarshallRead *mr, bool heap,
                                   const Sym *type, void *data)
{
  if (! mr || ! type || ! data)
    return nullptr;
  if (type == &g_sym_Array || sym_is_array_type(type))
    return marshall_read_array(mr, heap, static_cast<Array *>(data));
  if (type == &g_sym_Void)
    return mr;
// The readers take the slot's address for all rows, so deref is unused here.
#define TYX_MARSHALL_DATA_READ(name, kind, T, deref)                    \
  if (type == &g_sym_ ## name)                                          \
    return marshall_read_ ## kind(mr, heap, static_cast<T *>(data));
  // Ptag has a row in the shared table, so this refusal has to come before the rows are expanded;
  // after them it would not be reached for that type.
  if (type == &g_sym_Ptag || type == &g_sym_Fact)
    return fail("marshall_read_data", "not read as a value");
  TYX_MARSHALL_DATA_ROWS(TYX_MARSHALL_DATA_READ)
#undef TYX_MARSHALL_DATA_READ
  return read_struct_in_place(mr, heap, type, data);
}
