/* tyx: shared objects of the marshall format: a reference is a marker
 * and the heap offset of the object's body, written once per value;
 * the writer's table finds an object met before by its address, the
 * reader's finds a body read before by its offset. */
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <type_traits>
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/arith/hash.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/base/tyx_assert.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/ptag.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/cell/var.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/plist.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/env/frame.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/number/complex.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_hooks.h"

using namespace marshall_format;

namespace {

// The stored entry whose first element is `key`, or null. A table
// without buckets (no heap in the header, or one that could not be
// made again) holds nothing.
Tag * find (Ht *ht, U64 key)
{
  if (! ht->size)
    return nullptr;
  // The table reads only the key of a probe: it needs no cells of its
  // own.
  Tag cells[2] = {};
  tag_init_u64(cells, key);
  Tag probe = {};
  probe.type = TAG_TUPLE;
  probe.data.tuple.count = 2;
  probe.data.tuple.tag = cells;
  Tag *found = nullptr;
  Tag **r = ht_get(ht, &probe, &found);
  return r ? found : nullptr;
}

// Adds (key, second) to the table; a body being read adds (offset,
// address, in progress, tags made before it). The table keeps a copy
// of the entry, so the entry's cells live on the stack, as a probe's.
bool add (Ht *ht, U64 key, const Tag *second, const Uw *made)
{
  if (! ht->size)
    return false;
  Tag cells[4] = {};
  tag_init_u64(cells, key);
  cells[1] = *second;
  if (made) {
    tag_init_bool(cells + 2, true);
    tag_init_u64(cells + 3, *made);
  }
  Tag entry = {};
  entry.type = TAG_TUPLE;
  entry.data.tuple.count = made ? 4 : 2;
  entry.data.tuple.tag = cells;
  return ht_add(ht, &entry);
}

} // namespace

// The reader's table: open addressing over slots at most half full,
// any number of them (a dump's table is sized from its header and
// touched whole: a power of two would leave up to half of it empty), a
// slot live only when it carries the table's stamp, so that emptying
// the table between two values is one increment. A body lies inside
// data of at most 4 GiB: its offset fits 32 bits.
struct marshall_read_table {
  struct Slot {
    Uw address;
    U64 made;        // tags made by the body; at its start while read
    U32 offset;
    U16 stamp;
    U8 kind;
    U8 body;         // BODY_NONE, BODY_READING or BODY_READ
  };
  Slot *slot;
  Uw size;
  Uw count;
  U16 stamp;
  // The cells of marshall_read_cell, carved out of blocks that serve
  // again once the table is emptied, which releases every cell carved:
  // a dump keeps one for each distinct value of its facts, and an
  // allocation and a release each cost more than reading the value.
  struct CellBlock {
    CellBlock *next;
    Uw used;
    Uw size;
    Tag cell[];
  };
  CellBlock *cells;
  CellBlock *carving;
};

namespace {

using Slot = MarshallReadTable::Slot;
static_assert(sizeof(Slot) == 24, "a slot is three words");

enum : U8 { BODY_NONE, BODY_READING, BODY_READ };

// The first slot to probe for an offset: its mix taken to the table's
// size by a multiplication, which needs no power of two.
[[gnu::always_inline]] inline Uw first_slot (U64 offset, Shared kind,
                                             Uw size)
{
  U64 x = offset << 4 | kind;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  return static_cast<Uw>((static_cast<unsigned __int128>(x) * size) >> 64);
}

// The live slot of a body, or the empty slot where it would go.
[[gnu::always_inline]] inline Slot * probe (const MarshallReadTable *t,
                                            U32 offset, Shared kind)
{
  for (Uw i = first_slot(offset, kind, t->size); ; ) {
    Slot *s = t->slot + i;
    if (s->stamp != t->stamp || (s->offset == offset && s->kind == kind))
      return s;
    if (++i == t->size)
      i = 0;
  }
}

[[gnu::always_inline]] inline Slot * lookup (const MarshallReadTable *t,
                                            U64 offset, Shared kind)
{
  if (! t || offset > U32_MAX)
    return nullptr;
  Slot *s = probe(t, static_cast<U32>(offset), kind);
  return s->stamp == t->stamp ? s : nullptr;
}

bool table_size (MarshallReadTable *t, Uw size)
{
  Slot *slot = static_cast<Slot *>(alloc_table(size * sizeof(Slot)));
  if (! slot)
    return false;
  Slot *old = t->slot;
  Uw old_size = old ? t->size : 0;
  t->slot = slot;
  t->size = size;
  U16 stamp = t->stamp;
  t->stamp = 1;
  for (Uw i = 0; i < old_size; i++)
    if (old[i].stamp == stamp) {
      Slot *s = probe(t, old[i].offset, Shared(old[i].kind));
      *s = old[i];
      s->stamp = 1;
    }
  alloc_table_free(old);
  return true;
}

// Room for `count` bodies: half of the slots at most, so that a probe
// stays short (most look for a body not read yet) and ends.
Uw size_for (Uw count)
{
  return 2 * count + 1;
}

// Records a body, replacing what it held; false when the table cannot
// grow (or there is none).
bool record (MarshallReadTable *t, U64 offset, Shared kind, Uw address,
             U8 body, U64 made)
{
  if (! t || offset > U32_MAX)
    return false;
  Slot *s = probe(t, static_cast<U32>(offset), kind);
  if (s->stamp != t->stamp) {
    if (size_for(t->count + 1) > t->size) {
      if (! table_size(t, 2 * t->size))
        return false;
      s = probe(t, static_cast<U32>(offset), kind);
    }
    t->count++;
  }
  s->offset = static_cast<U32>(offset);
  s->kind = kind;
  s->address = address;
  s->made = made;
  s->body = body;
  s->stamp = t->stamp;
  return true;
}

} // namespace

MarshallReadTable * marshall_format::marshall_read_table_new (Uw count)
{
  Uw size = size_for(count < 16 ? 16 : count);
  MarshallReadTable *t = static_cast<MarshallReadTable *>
    (alloc(sizeof(MarshallReadTable)));
  if (! t)
    return nullptr;
  if (! table_size(t, size)) {
    free(t);
    return nullptr;
  }
  return t;
}

void marshall_format::marshall_read_table_delete (MarshallReadTable *t)
{
  if (! t)
    return;
  while (MarshallReadTable::CellBlock *b = t->cells) {
    t->cells = b->next;
    free(b);
  }
  alloc_table_free(t->slot);
  free(t);
}

namespace {

using CellBlock = MarshallReadTable::CellBlock;

// Small blocks, which fit where small values were released.
constexpr Uw CELLS_A_BLOCK = (1024 - sizeof(CellBlock)) / sizeof(Tag);

} // namespace

Tag * marshall_format::marshall_read_cell (MarshallRead *mr)
{
  MarshallReadTable *t = mr->table;
  if (! t) {
    Tag *cell = static_cast<Tag *>(alloc(sizeof(Tag)));
    return cell && marshall_read_keep(mr, cell) ? cell : nullptr;
  }
  CellBlock *b = t->carving;
  while (b && b->used == b->size)
    b = b->next;
  if (! b) {
    Uw size = CELLS_A_BLOCK;
    b = static_cast<CellBlock *>(alloc_uninit(sizeof(CellBlock) +
                                              size * sizeof(Tag)));
    if (! b)
      return nullptr;
    b->used = 0;
    b->size = size;
    b->next = t->cells;
    t->cells = b;
  }
  t->carving = b;
  Tag *cell = b->cell + b->used++;
  *cell = {};
  return cell;
}

void marshall_format::marshall_table_reset (Ht *ht)
{
  if (! ht->count)
    return;
  Ht fresh = {};
  Uw size = ht->size;
  const Sym *type = ht->type;
  ht_clean(ht);
  if (ht_init(&fresh, type, size)) {
    fresh.compare = marshall_read_ht_compare;
    fresh.hash = marshall_read_ht_hash;
  }
  *ht = fresh;
}

bool marshall_format::marshall_read_keep (MarshallRead *mr, Tag *tag)
{
  if (mr->kept_count == mr->kept_size) {
    Uw size = mr->kept_size ? mr->kept_size * 2 : 64;
    Tag **kept = static_cast<Tag **>(realloc(mr->kept, size * sizeof(Tag *)));
    if (! kept) {
      tag_delete(tag);
      return false;
    }
    mr->kept = kept;
    mr->kept_size = size;
  }
  mr->kept[mr->kept_count++] = tag;
  return true;
}

// A body held by several records is one cell, kept once per holder and
// released once.
void marshall_format::marshall_read_table_reset (MarshallRead *mr)
{
  // A dump keeps three values for each of its facts, many of them one
  // cell. Each cell is marked the first time it is met, in a bit no
  // type code uses, and the distinct ones moved to the front; nothing
  // reads the cells meanwhile, and every mark goes before any cell is
  // released.
  constexpr TagType SEEN = TagType(1) << 31;
  Uw distinct = 0;
  for (Uw i = 0; i < mr->kept_count; i++) {
    Tag *t = mr->kept[i];
    if (t->type & SEEN)
      continue;
    t->type |= SEEN;
    mr->kept[distinct++] = t;
  }
  for (Uw i = 0; i < distinct; i++)
    mr->kept[i]->type &= ~SEEN;
  for (Uw i = 0; i < distinct; i++)
    tag_delete(mr->kept[i]);
  free(mr->kept);
  mr->kept = nullptr;
  mr->kept_count = mr->kept_size = 0;
  if (MarshallReadTable *t = mr->table) {
    t->count = 0;
    for (CellBlock *b = t->cells; b; b = b->next) {
      for (Uw i = 0; i < b->used; i++)
        tag_clean(b->cell + i);
      b->used = 0;
    }
    t->carving = t->cells;
    // Stamps wrap after 65535 values: the slots are cleared.
    if (! ++t->stamp) {
      memset(t->slot, 0, t->size * sizeof(Slot));
      t->stamp = 1;
    }
  }
}

S8 marshall_read_ht_compare (const Tag *a, const Tag *b)
{
  if (a->type != b->type)
    return a->type < b->type ? -1 : 1;
  if (a->type != TAG_TUPLE)
    return -2;
  return compare_tag(a->data.tuple.tag, b->data.tuple.tag);
}

// The tables are keyed by integers (addresses, offsets): a mix of the
// word's bits serves, where a digest of the value would cost most of
// the reading of a dump.
Uw marshall_read_ht_hash (const Tag *tag)
{
  TYX_ASSERT(tag->type == TAG_TUPLE);
  const Tag *key = tag->data.tuple.tag;
  if (key->type != TAG_U64)
    return hash_tag(key);
  U64 x = key->data.u64;
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

Marshall * marshall_offset (Marshall *m, bool heap, U64 offset)
{
  if (! m)
    return fail("marshall_offset", "invalid argument");
  return put(m, heap, &offset, sizeof(offset)) ? m : nullptr;
}

Marshall * marshall_heap_pointer (Marshall *m, bool heap, const void *p,
                                  bool *present)
{
  if (! p)
    return marshall_offset(m, heap, 0);
  U64 address = reinterpret_cast<Uw>(p);
  Tag *entry = find(&m->ht, address);
  if (entry)
    *present = true;
  else {
    *present = false;
    Tag offset;
    tag_init_u64(&offset, header_size + m->heap_pos + (heap ? 8 : 0));
    if (! add(&m->ht, address, &offset, nullptr) ||
        ! (entry = find(&m->ht, address)))
      return nullptr;
    m->heap_count++;
  }
  if (entry->type != TAG_TUPLE || entry->data.tuple.count != 2 ||
      entry->data.tuple.tag[1].type != TAG_U64) {
    err_write_1("marshall_heap_pointer: invalid offset in hash table");
    err_inspect(entry);
    err_write_1("\n");
    return nullptr;
  }
  return marshall_offset(m, heap, entry->data.tuple.tag[1].data.u64);
}

MarshallRead * marshall_read_offset (MarshallRead *mr, bool heap,
                                     U64 *offset)
{
  if (! take(mr, heap, offset, sizeof(*offset)))
    return fail("marshall_read_offset", "buf_read_u64");
  return mr;
}

namespace {

// An offset this large lies outside any data.
constexpr U64 offset_max = U64(1) << 59;

} // namespace

MarshallRead * marshall_read_heap_pointer (MarshallRead *mr, bool heap,
                                           U64 *offset, void **present)
{
  return marshall_read_reference(mr, heap, shared_any, offset, present);
}

MarshallRead * marshall_format::marshall_read_reference (MarshallRead *mr,
                                                         bool heap,
                                                         Shared kind,
                                                         U64 *offset,
                                                         void **present)
{
  if (! marshall_read_offset(mr, heap, offset))
    return nullptr;
  *present = nullptr;
  if (! *offset)
    return mr;
  if (*offset >= offset_max)
    return fail("marshall_read_heap_pointer", "offset out of range");
  const Slot *entry = lookup(mr->table, *offset, kind);
  if (! entry)
    return mr;
  // A body that refers to itself, or to a body that holds it, would be
  // read without end.
  if (entry->body == BODY_READING)
    return fail("marshall_read_heap_pointer",
                "reference to an object being read");
  *present = reinterpret_cast<void *>(entry->address);
  return mr;
}

MarshallRead * marshall_read_ht_add (MarshallRead *mr, U64 offset, void *p)
{
  return marshall_read_known(mr, shared_any, offset, p) ? mr : nullptr;
}

bool marshall_format::marshall_read_known (MarshallRead *mr, Shared kind,
                                           U64 offset, void *p)
{
  return offset < offset_max &&
    record(mr->table, offset, kind, reinterpret_cast<Uw>(p),
           BODY_NONE, 0);
}

bool marshall_format::marshall_read_begin_body (MarshallRead *mr,
                                                Shared kind, U64 offset,
                                                void *p)
{
  return offset < offset_max &&
    record(mr->table, offset, kind, reinterpret_cast<Uw>(p),
           BODY_READING, mr->made);
}

// From here on the entry holds how many tags the body made.
void marshall_format::marshall_read_end_body (MarshallRead *mr, Shared kind,
                                              U64 offset)
{
  Slot *entry = lookup(mr->table, offset, kind);
  if (entry && entry->body == BODY_READING) {
    entry->body = BODY_READ;
    entry->made = mr->made - entry->made;
  }
}

bool marshall_format::marshall_read_copy_body (MarshallRead *mr,
                                               Shared kind, U64 offset,
                                               const char *who)
{
  const Slot *entry = lookup(mr->table, offset, kind);
  Uw weight = entry && entry->body != BODY_NONE ? entry->made : 0;
  Uw most = static_cast<Uw>(marshall_read_size(mr));
  if (weight > most || mr->made > most - weight) {
    fail(who, "copies larger than the data");
    return false;
  }
  mr->made += weight;
  return true;
}

bool marshall_format::marshall_read_seek_body (MarshallRead *mr, U64 offset)
{
  if (offset < header_size || offset >= header_size + mr->heap_pos)
    return false;
  mr->heap.rpos = offset;
  return true;
}

namespace {

// One kind of shared object: its marker, the body's writer and reader,
// and what a later holder of an object already read receives (a copy
// of its own when `deep` says so). A body reader fills its record only
// when it succeeds, so a record that failed is bare memory.
template <typename T>
struct Kind {
  Shared kind;
  const char *name;          // "pcall"
  std::string_view marker;   // "_TYXPCALL_", its length known
  const char *body;          // "marshall_call"
  Marshall * (*write) (Marshall *, bool, const T *);
  MarshallRead * (*read) (MarshallRead *, bool, T *);
  T ** (*copy) (T **dest, T * const *src);
  bool (*deep) ();
  bool print_buf;            // the section follows a marker mismatch
};

bool always ()
{
  return true;
}

bool never ()
{
  return false;
}

template <typename T>
Marshall * write_p (const Kind<T> &k, Marshall *m, bool heap,
                    T * const *p)
{
  char who[32] = "marshall_";
  strncat(who, k.name, sizeof(who) - strlen(who) - 1);
  if (! m || ! p)
    return fail(who, "invalid argument");
  if (! marshall_1(m, heap, k.marker.data()))
    return fail(who, "marshall_1 magic");
  bool present = false;
  if (! marshall_heap_pointer(m, heap, *p, &present))
    return fail(who, "marshall_heap_pointer");
  if (*p && ! present && ! k.write(m, true, *p))
    return fail(who, k.body);
  return m;
}

// The record a body is read into: the reader's own cell (`carve`),
// else allocated for its holder.
template <typename T>
T * new_object (MarshallRead *mr, bool carve)
{
  if constexpr (std::is_same_v<T, Tag>)
    if (carve)
      return marshall_read_cell(mr);
  return static_cast<T *>(alloc(sizeof(T)));
}

// A record whose body could not be read, never filled: the reader's
// own cell stays void until the table is emptied.
template <typename T>
void drop_object (T *object, bool carve)
{
  if (! carve)
    free(object);
}

// The reader's name for a kind, "marshall_read_pcall": made only for
// a report, a dump reads a thousand references.
struct ReaderName {
  char text[32];
  explicit ReaderName (const char *kind)
  {
    strcpy(text, "marshall_read_");
    strncat(text, kind, sizeof(text) - strlen(text) - 1);
  }
};

std::nullptr_t fail_read (const char *kind, const char *what)
{
  return fail(ReaderName(kind).text, what);
}

template <typename T>
MarshallRead * read_p (const Kind<T> &k, MarshallRead *mr, bool heap,
                       T **dest, bool carve = false)
{
  if (! (mr && take_marker(mr, heap, k.marker.data(), k.marker.size())) &&
      ! marshall_read_1(mr, heap, k.marker.data())) {
    fail_read(k.name, "marshall_read_1 magic");
    if (k.print_buf)
      err_inspect_buf(section(mr, heap));
    return nullptr;
  }
  U64 offset;
  void *present;
  if (! marshall_read_reference(mr, heap, k.kind, &offset, &present))
    return fail_read(k.name, "marshall_read_heap_pointer");
  if (! offset) {
    *dest = nullptr;
    return mr;
  }
  if (present) {
    T *object = static_cast<T *>(present);
    if (k.deep() && ! marshall_read_copy_body(mr, k.kind, offset,
                                              ReaderName(k.name).text))
      return nullptr;
    if (! k.copy(dest, &object))
      return fail_read(k.name, "init_copy");
    return mr;
  }
  if (! marshall_read_seek_body(mr, offset))
    return fail_read(k.name, "buf_seek");
  T *object = new_object<T>(mr, carve);
  if (! object)
    return fail_read(k.name, "alloc");
  if (! marshall_read_begin_body(mr, k.kind, offset, object)) {
    drop_object(object, carve);
    return fail_read(k.name, "marshall_read_ht_add");
  }
  if (! k.read(mr, true, object)) {
    drop_object(object, carve);
    return fail_read(k.name, k.body);
  }
  marshall_read_end_body(mr, k.kind, offset);
  *dest = object;
  return mr;
}

// Frames are owned by the function that captured them: a later holder
// gets its own copy of the chain.
Frame ** frame_copy (Frame **dest, Frame * const *src)
{
  Frame *copy = frame_new_copy(*src);
  if (! copy)
    return nullptr;
  *dest = copy;
  return dest;
}

Tag ** tag_same (Tag **dest, Tag * const *src)
{
  return ptag_init_copy(dest, src);
}

Cow ** cow_refused (Cow **, Cow * const *)
{
  return nullptr;
}

const Kind<Call> k_call = {
  shared_call,
  "pcall", "_TYXPCALL_", "marshall_call", marshall_call,
  marshall_read_call, pcall_init_copy, copy_mode, false};
const Kind<Callable> k_callable = {
  shared_callable,
  "pcallable", "_TYXPCALLABLE_", "marshall_callable", marshall_callable,
  marshall_read_callable, pcallable_init_copy, copy_mode, false};
const Kind<Complex> k_complex = {
  shared_complex,
  "pcomplex", "_TYXPCOMPLEX_", "marshall_complex", marshall_complex,
  marshall_read_complex, pcomplex_init_copy, always, false};
const Kind<Cow> k_cow = {
  shared_cow,
  "pcow", "_TYXPCOW_", "marshall_cow", marshall_cow, marshall_read_cow,
  cow_refused, always, false};
const Kind<Frame> k_frame = {
  shared_frame,
  "pframe", "_TYXPFRAME_", "marshall_frame", marshall_frame,
  marshall_read_frame, frame_copy, always, true};
const Kind<List> k_list = {
  shared_list,
  "plist", "_TYXPLIST_", "marshall_list", marshall_list,
  marshall_read_list, plist_init_copy, always, true};
const Kind<Struct> k_struct = {
  shared_struct,
  "pstruct", "_TYXPSTRUCT_", "marshall_struct", marshall_struct,
  marshall_read_struct, pstruct_init_copy, copy_mode, false};
const Kind<StructType> k_struct_type = {
  shared_struct_type,
  "pstruct_type", "_TYXPSTRUCTTYPE_", "marshall_struct_type",
  marshall_struct_type, marshall_read_struct_type, pstruct_type_init_copy,
  copy_mode, false};
const Kind<Tag> k_tag = {
  shared_tag,
  "ptag", "_TYXPTAG_", "marshall_tag", marshall_tag, marshall_read_tag,
  tag_same, never, false};
const Kind<Var> k_var = {
  shared_var,
  "pvar", "_TYXPVAR_", "marshall_var", marshall_var, marshall_read_var,
  pvar_init_copy, never, false};

} // namespace

#define TYX_MARSHALL_POINTER_DEFINE(kind, T, k)                         \
  Marshall * marshall_ ## kind (Marshall *m, bool heap, T * const *p)   \
  {                                                                     \
    return write_p(k, m, heap, p);                                      \
  }                                                                     \
  MarshallRead * marshall_read_ ## kind (MarshallRead *mr, bool heap,   \
                                         T **dest)                      \
  {                                                                     \
    return read_p(k, mr, heap, dest);                                   \
  }
TYX_MARSHALL_POINTER_DEFINE(pcall, Call, k_call)
TYX_MARSHALL_POINTER_DEFINE(pcallable, Callable, k_callable)
TYX_MARSHALL_POINTER_DEFINE(pcomplex, Complex, k_complex)
TYX_MARSHALL_POINTER_DEFINE(pframe, Frame, k_frame)
TYX_MARSHALL_POINTER_DEFINE(plist, List, k_list)
TYX_MARSHALL_POINTER_DEFINE(pstruct, Struct, k_struct)
TYX_MARSHALL_POINTER_DEFINE(pstruct_type, StructType, k_struct_type)
TYX_MARSHALL_POINTER_DEFINE(ptag, Tag, k_tag)
TYX_MARSHALL_POINTER_DEFINE(pvar, Var, k_var)
#undef TYX_MARSHALL_POINTER_DEFINE

MarshallRead * marshall_format::marshall_read_ptag_kept (MarshallRead *mr,
                                                        bool heap,
                                                        Tag **dest)
{
  return read_p(k_tag, mr, heap, dest, true);
}

Marshall * marshall_pcow (Marshall *m, bool heap, Cow * const *p)
{
  return write_p(k_cow, m, heap, p);
}

// No cell is ever written, so no reference to one is read, null or not.
MarshallRead * marshall_read_pcow (MarshallRead *mr, bool heap, Cow **dest)
{
  (void) mr;
  (void) heap;
  (void) dest;
  return nullptr;
}

// Symbols are interned: every holder gets the same one, and a body is
// read into no record of its own.
Marshall * marshall_psym (Marshall *m, bool heap, const Sym * const *p)
{
  if (! m || ! p)
    return fail("marshall_psym", "invalid argument");
  if (! marshall_1(m, heap, "_TYXPSYM_"))
    return fail("marshall_psym", "marshall_1 magic");
  bool present = false;
  if (! marshall_heap_pointer(m, heap, *p, &present))
    return fail("marshall_psym", "marshall_heap_pointer");
  if (*p && ! present && ! marshall_sym(m, true, *p))
    return fail("marshall_psym", "marshall_sym");
  return m;
}

MarshallRead * marshall_read_psym (MarshallRead *mr, bool heap,
                                   const Sym **dest)
{
  if (! read_marker(mr, heap, "_TYXPSYM_"))
    return fail("marshall_read_psym", "marshall_read_1 magic");
  U64 offset;
  void *present;
  if (! marshall_read_reference(mr, heap, shared_sym, &offset, &present))
    return fail("marshall_read_psym", "marshall_read_heap_pointer");
  if (! offset) {
    *dest = nullptr;
    return mr;
  }
  if (present) {
    *dest = static_cast<const Sym *>(present);
    return mr;
  }
  if (! marshall_read_seek_body(mr, offset))
    return fail("marshall_read_psym", "buf_seek failed");
  const Sym *sym;
  if (! marshall_read_sym(mr, true, &sym) || ! sym)
    return fail("marshall_read_psym", "marshall_read_sym failed");
  if (! marshall_read_known(mr, shared_sym, offset, const_cast<Sym *>(sym)))
    return fail("marshall_read_psym", "marshall_read_ht_add failed");
  *dest = sym;
  return mr;
}
