// Struct types, the member layout of a module's records.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/value/data.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/compound/struct_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/value/value_internal.h"

namespace {

// Hooks through which this code copies and releases a type's clean callable without knowing how
// callables work. Until struct_callables_set fills the table its entries are null: release then
// does nothing, and copying a type that has a clean callable fails.
StructCallables g_callables = {};

// Releases a type's clean callable, if the callables were handed over.
void release (Callable *clean)
{
  // A null callable is accepted, so callers can pass a type's clean field unchecked.
  if (clean && g_callables.release)
    g_callables.release(clean);
}

// Size, alignment and must-clean of one member from its default.
bool member_layout (const Tag *def, Uw *size, U8 *align, bool *must_clean)
{
  const Sym *type;
  Bool clean;
  // The outputs are filled one after another, so size and align may already be written when a
  // later lookup fails. Callers may use them only after a true result.
  if (! tag_size(def, size) || ! tag_alignment(def, align) ||
      ! tag_type_var(def, &type) || ! sym_must_clean(type, &clean))
    return false;
  *must_clean = clean;
  return true;
}

// The cell type that holds the data of a member with default def
// whole, for the plain value types; TAG_VOID for any other, a variable
// default included.
TagType plain_cell (const Tag *def)
{
  switch (def->type) {
  case TAG_BOOL: case TAG_CHARACTER: case TAG_F32: case TAG_F64:
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
  case TAG_PSYM: case TAG_STR: case TAG_PLIST: case TAG_TUPLE: case TAG_MAP:
    return def->type;
  default:
    return TAG_VOID;
  }
}

// The member table of a map of defaults, or NULL after a report.
StructMember * members_new (const Map *map)
{
  // Callers build the table only for a map with at least one entry. An entry holds just a type
  // symbol and a cell kind, so freeing the table alone undoes a partial fill.
  StructMember *member =
    static_cast<StructMember *>(alloc(map->count * sizeof(StructMember)));
  if (! member)
    return nullptr;
  for (Uw i = 0; i < map->count; i++) {
    if (! tag_type_var(map->value + i, &member[i].type)) {
      free(member);
      return nullptr;
    }
    member[i].cell = plain_cell(map->value + i);
  }
  return member;
}

} // namespace

// Replaces the whole table by value and releases nothing held under the previous hooks.
void struct_callables_set (const StructCallables &callables)
{
  g_callables = callables;
}

// Rounds offset up to the next multiple of align and raises record_align to the largest alignment
// met so far. Offset 5 with align 4 gives (5 + 3) / 4 * 4 = 8, while offset 8 stays 8. An align of
// 0 counts as 1, and record_align may be null.
Uw struct_type_padding (Uw offset, U8 align, U8 *record_align)
{
  if (! align)
    align = 1;
  if (record_align && align > *record_align)
    *record_align = align;
  return (offset + align - 1) / align * align;
}

// Pads the end of the record so that in an array the next record starts aligned too. An end of 9
// with align 8 gives (9 + 7) / 8 * 8 = 16, and an end of 0 stays 0.
Uw struct_type_compute_size (Uw end, U8 align)
{
  if (! align)
    align = 1;
  return (end + align - 1) / align * align;
}

// Lays members out in spec order, each item being a tuple of key and default value whose type
// fixes the member's size and alignment. Sizes 1 and 4 with alignments 1 and 4 give offsets 0 and
// 4, and a total size of 8. Everything is built in tmp, so st is untouched on failure.
StructType * struct_type_init (StructType *st, const Sym *module,
                               const List *spec)
{
  StructType tmp;
  // The zeroed fields are also the result for an empty spec: no offsets, no member table and size
  // 0.
  memset(&tmp, 0, sizeof(tmp));
  tmp.module = module;
  tmp.align = 1;
  Sw count = list_length(spec);
  // A negative length rejects the spec before anything is allocated.
  if (count < 0)
    return nullptr;
  if (count) {
    if (! map_init(&tmp.map, count))
      return nullptr;
    if (! (tmp.offset = static_cast<Uw *>(alloc(count * sizeof(Uw))))) {
      map_clean(&tmp.map);
      return nullptr;
    }
    Uw sum = 0;
    Uw i = 0;
    for (const List *l = spec; l; l = list_next(l), i++) {
      const Tag *item = &l->tag;
      Uw size;
      U8 align;
      bool must_clean;
      if (item->type != TAG_TUPLE || item->data.tuple.count != 2) {
        err_puts("struct_type_init: invalid spec");
        goto fail;
      }
      if (! tag_init_copy(tmp.map.key + i, item->data.tuple.tag))
        goto fail;
      if (! tag_init_copy(tmp.map.value + i, item->data.tuple.tag + 1))
        goto fail;
      if (! member_layout(tmp.map.value + i, &size, &align, &must_clean))
        goto fail;
      if (must_clean)
        tmp.must_clean = true;
      tmp.offset[i] = struct_type_padding(sum, align, &tmp.align);
      sum = tmp.offset[i] + size;
    }
    tmp.size = struct_type_compute_size(sum, tmp.align);
    // Must follow the loop, since the member table is derived from the defaults copied into the
    // map.
    if (! (tmp.member = members_new(&tmp.map)))
      goto fail;
  }
  tmp.ref_count = 1;
  *st = tmp;
  return st;
 fail:
  // The map may be only partly filled here, so the cells not yet reached must be in a state
  // map_clean accepts.
  map_clean(&tmp.map);
  free(tmp.offset);
  return nullptr;
}

StructType * struct_type_new (const Sym *module, const List *spec)
{
  StructType *st = static_cast<StructType *>(alloc(sizeof(StructType)));
  if (! st)
    return nullptr;
  if (! struct_type_init(st, module, spec)) {
    free(st);
    return nullptr;
  }
  return st;
}

// Makes an independent type with a reference count of 1, whatever the count of src. The layout is
// taken over as it stands and not recomputed from the defaults. Map and offsets are undone where a
// step fails, which leaves only the clean callable for the fail label.
StructType * struct_type_init_copy (StructType *st, const StructType *src)
{
  StructType tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (src->clean) {
    if (! g_callables.copy || ! g_callables.copy(&tmp.clean, &src->clean)) {
      err_puts("struct_type_init_copy: pcallable_init_copy clean");
      return nullptr;
    }
  }
  if (! map_init_copy(&tmp.map, &src->map))
    goto fail;
  tmp.module = src->module;
  tmp.must_clean = src->must_clean;
  tmp.align = src->align;
  tmp.size = src->size;
  if (src->map.count) {
    if (! (tmp.offset =
           static_cast<Uw *>(alloc(src->map.count * sizeof(Uw))))) {
      map_clean(&tmp.map);
      goto fail;
    }
    memcpy(tmp.offset, src->offset, src->map.count * sizeof(Uw));
    // A source without a member table gives a copy without one.
    if (src->member) {
      Uw size = src->map.count * sizeof(StructMember);
      if (! (tmp.member = static_cast<StructMember *>(alloc(size)))) {
        map_clean(&tmp.map);
        free(tmp.offset);
        goto fail;
      }
      memcpy(tmp.member, src->member, size);
    }
  }
  tmp.ref_count = 1;
  *st = tmp;
  return st;
 fail:
  release(tmp.clean);
  return nullptr;
}

StructType * struct_type_new_copy (const StructType *src)
{
  StructType *st = static_cast<StructType *>(alloc(sizeof(StructType)));
  if (! st)
    return nullptr;
  if (! struct_type_init_copy(st, src)) {
    free(st);
    return nullptr;
  }
  return st;
}

// Shares the type by counting one more holder, to be given back with struct_type_delete. A count
// of 0 or less means the type is no longer held, so it is refused.
StructType * struct_type_new_ref (StructType *st)
{
  if (st->ref_count <= 0) {
    err_puts("struct_type_new_ref: invalid reference count");
    return nullptr;
  }
  st->ref_count++;
  return st;
}

// Recomputes offsets, size, alignment, must_clean and member table from the defaults now in the
// map. Module, map, clean callable and reference count carry over through the shallow copy. On
// failure st keeps its former layout.
StructType * struct_type_update_map (StructType *st)
{
  StructType tmp = *st;
  tmp.align = 1;
  tmp.must_clean = false;
  tmp.offset = nullptr;
  tmp.member = nullptr;
  Uw sum = 0;
  // A type without members has no offsets to compute: size 0.
  if (st->map.count) {
    if (! (tmp.offset =
           static_cast<Uw *>(alloc(st->map.count * sizeof(Uw)))))
      return nullptr;
    for (Uw i = 0; i < st->map.count; i++) {
      Uw size;
      U8 align;
      bool must_clean;
      if (! member_layout(st->map.value + i, &size, &align, &must_clean)) {
        free(tmp.offset);
        return nullptr;
      }
      if (must_clean)
        tmp.must_clean = true;
      tmp.offset[i] = struct_type_padding(sum, align, &tmp.align);
      sum = tmp.offset[i] + size;
    }
    if (! (tmp.member = members_new(&st->map))) {
      free(tmp.offset);
      return nullptr;
    }
  }
  tmp.size = struct_type_compute_size(sum, tmp.align);
  *st = tmp;
  return st;
}

// Releases what the type holds but not the StructType itself, and ignores the reference count.
// Shared types go through struct_type_delete.
void struct_type_clean (StructType *st)
{
  map_clean(&st->map);
  alloc_free(st->offset);
  alloc_free(st->member);
  release(st->clean);
}

void struct_type_delete (StructType *st)
{
  // In copy mode pstruct_type_init_copy duplicates types instead of sharing them, so each holder
  // has its own and the count is not consulted.
  if (! copy_mode()) {
    if (st->ref_count <= 0) {
      err_puts("struct_type_delete: invalid reference count");
      abort();
    }
    if (--st->ref_count > 0)
      return;
  }
  struct_type_clean(st);
  alloc_free(st);
}

// Copies member by member at the same offset in both blocks, so padding bytes in dest are not
// written. dest must have room for st->size bytes.
void * struct_type_copy_data (const StructType *st, void *dest,
                              const void *src)
{
  for (Uw i = 0; i < st->map.count; i++) {
    const Sym *type = struct_type_member_type(st, i);
    if (! type)
      return nullptr;
    if (! data_init_copy(type, static_cast<char *>(dest) + st->offset[i],
                         static_cast<const char *>(src) + st->offset[i]))
      return nullptr;
  }
  return dest;
}

// Compares symbols by address and returns the first match. The result is dest itself, which tells
// index 0 from an absent key; dest is left alone when the key is absent.
Uw * struct_type_find_key_index (const StructType *st, const Sym *key,
                                 Uw *dest)
{
  for (Uw i = 0; i < st->map.count; i++) {
    const Tag *k = st->map.key + i;
    if (k->type == TAG_PSYM && k->data.psym == key) {
      *dest = i;
      return dest;
    }
  }
  return nullptr;
}

StructType ** pstruct_type_init (StructType **st, const Sym *module,
                                 const List *spec)
{
  StructType *tmp = struct_type_new(module, spec);
  if (! tmp)
    return nullptr;
  *st = tmp;
  return st;
}

// Shares the type through its reference count, or duplicates it in copy mode, matching what
// struct_type_delete expects.
StructType ** pstruct_type_init_copy (StructType **st,
                                      StructType * const *src)
{
  StructType *tmp = copy_mode() ? struct_type_new_copy(*src)
    : struct_type_new_ref(*src);
  if (! tmp)
    return nullptr;
  *st = tmp;
  return st;
}

// Stores a copy of src whose clean callable is a copy of the given one; src itself is not changed.
StructType ** pstruct_type_init_clean (StructType **st,
                                       const StructType *src,
                                       Callable *clean)
{
  StructType *tmp = static_cast<StructType *>(alloc(sizeof(StructType)));
  if (! tmp)
    return nullptr;
  if (! struct_type_init_copy(tmp, src)) {
    free(tmp);
    return nullptr;
  }
  Callable *c = nullptr;
  if (! g_callables.copy || ! g_callables.copy(&c, &clean)) {
    // The fresh copy has a count of 1, so this frees it together with the callable it took from
    // src.
    struct_type_delete(tmp);
    return nullptr;
  }
  // The old callable goes only once its replacement exists, so the failure path above still finds
  // a whole type.
  release(tmp->clean);
  tmp->clean = c;
  *st = tmp;
  return st;
}

// Converts nothing: only a struct type cell asked for as exactly StructType passes, and the result
// is then shared or copied as in pstruct_type_init_copy.
StructType ** pstruct_type_init_cast (StructType **st,
                                      const Sym * const *type,
                                      const Tag *src)
{
  if (src->type == TAG_PSTRUCT_TYPE && *type == &g_sym_StructType)
    return pstruct_type_init_copy(st, &src->data.pstruct_type);
  err_write_1("struct_type_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  err_puts(" to StructType");
  return nullptr;
}

// Accepts an empty slot. The slot keeps its old pointer, which must not be used afterwards unless
// another reference is held.
void pstruct_type_clean (StructType **st)
{
  if (*st)
    struct_type_delete(*st);
}
