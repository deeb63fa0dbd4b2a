// Structs, records of a module laid out by its struct type.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/value/data.h"
#include "libtyx/arith/hash.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/compound_hooks.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_internal.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/text/str.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_hooks.h"
#include "libtyx/value/value_internal.h"

namespace {

// Creates, copies, reads, writes and releases structs whose layout comes from a struct type.
// Members live either in one data block, at the type's offsets, or in an array of cells in map
// order; struct_clean releases both forms. Initializers build a local and assign it only on
// success, so a failure leaves the destination as it was. Outside the copy mode, copying a struct
// cell takes a reference and the last release frees the struct. This pointer, set through
// struct_clean_call_set, runs a type's own clean callable.
CallableCall g_clean_call = nullptr;

// Releases member data of a plain value type (see StructMember).
void release_plain (TagType cell, void *data)
{
  switch (cell) {
  case TAG_STR:   str_clean(static_cast<Str *>(data));              break;
  case TAG_PLIST: list_delete_all(*static_cast<List **>(data));     break;
  case TAG_TUPLE: tuple_clean(static_cast<Tuple *>(data));          break;
  case TAG_MAP:   map_clean(static_cast<Map *>(data));              break;
  default:                                                          break;
  }
}

// Copies member data of a plain value type into a cell of that type.
Tag * copy_plain (TagType cell, const void *data, Tag *dest)
{
  Tag view;
  Uw size;
  if (! tag_type_size(cell, &size))
    return nullptr;
  // The view shares the member's pointers and is not cleaned, since the member still owns them;
  // the destination gets its own copy.
  view.type = cell;
  memcpy(&view.data, data, size);
  return tag_init_copy(dest, &view);
}

// The address a Ptr or PtrFree cell holds.
void * held_address (const Tag *src)
{
  // Meant for the two pointer types alone: any other cell would be read as a PtrFree.
  return src->type == TAG_PTR ? src->data.ptr : src->data.ptr_free;
}


// A name starting with an underscore, such as _id, marks a read-only member:
// struct_init_from_lists ignores a value given for it, struct_set refuses it, and struct_init_copy
// leaves it zero in a data block.
bool read_only (const Tag *key)
{
  return key->type == TAG_PSYM && key->data.psym->size &&
    key->data.psym->ptr[0] == '_';
}

// A zero-filled data block of the type's size; a type without members
// gets one byte, so that every struct in the data form has a block.
void * alloc_data (const StructType *st)
{
  return alloc(st->size ? st->size : 1);
}

void report_sym (const char *what, const Sym *sym)
{
  err_write_1(what);
  err_write_sym(sym);
  err_write_u8('\n');
  err_flush();
}

// Frees the bare record when init fails, so init must release whatever it took before it answers
// null.
template <typename F>
Struct * new_struct (F init)
{
  Struct *s = static_cast<Struct *>(alloc(sizeof(Struct)));
  if (! s)
    return nullptr;
  if (! init(s)) {
    free(s);
    return nullptr;
  }
  return s;
}

// The slot is written only after make succeeds; a struct it held before is overwritten, not
// released.
template <typename F>
Struct ** slot_init (Struct **slot, F make)
{
  Struct *s = make();
  if (! s)
    return nullptr;
  *slot = s;
  return slot;
}

} // namespace

// Must be set before a struct whose type has a clean callable is released; without it
// struct_type_clean_data only reports.
void struct_clean_call_set (CallableCall call)
{
  g_clean_call = call;
}

// Takes the type from the member table when there is one, otherwise from the default value at the
// same index of the map. The index must be below map.count; null means the default's type could
// not be told.
const Sym * struct_type_member_type (const StructType *st, Uw i)
{
  if (st->member)
    return st->member[i].type;
  const Sym *type;
  return tag_type_var(st->map.value + i, &type) ? type : nullptr;
}

// Releases what the block holds, while the block itself stays with the caller. A type with a clean
// callable leaves the whole job to it: the members are not walked afterwards. Otherwise they are
// walked only if must_clean is set.
void struct_type_clean_data (const StructType *st, void *data)
{
  if (st->clean) {
    // Zeroed so that tag_clean below gets a valid cell even when the callable was not run.
    Tag result = {};
    List *args = list_new(nullptr);
    if (args)
      tag_init_inline(&args->tag, TAG_PTR, data);
    if (! args || ! g_clean_call || ! g_clean_call(st->clean, args, &result))
      err_puts("struct_clean: env_eval_call_callable_args");
    tag_clean(&result);
    list_delete_all(args);
    return;
  }
  if (! st->must_clean)
    return;
  for (Uw i = 0; i < st->map.count; i++) {
    void *member = static_cast<char *>(data) + st->offset[i];
    // Fast path: a plain value type or Tag, released by its cell type.
    if (st->member) {
      const StructMember *m = st->member + i;
      // TAG_VOID marks a member without a plain cell type, which goes on to the Tag test and then
      // to data_clean.
      if (m->cell != TAG_VOID) {
        release_plain(m->cell, member);
        continue;
      }
      if (m->type == &g_sym_Tag) {
        tag_clean(static_cast<Tag *>(member));
        continue;
      }
    }
    const Sym *type = struct_type_member_type(st, i);
    if (type)
      data_clean(type, member);
  }
}

namespace {

// A struct on the stack over a block it neither owns nor releases.
Struct struct_view (const StructType *st, const void *data)
{
  Struct s;
  memset(&s, 0, sizeof(s));
  // No reference to the type is taken, so a view must not outlive the type nor reach struct_clean,
  // which would release it.
  s.pstruct_type = const_cast<StructType *>(st);
  s.data = const_cast<void *>(data);
  s.ref_count = 1;
  return s;
}

} // namespace

// Both blocks must be laid out by st; the views let compare_struct treat them as ordinary structs.
S8 struct_type_compare_data (const StructType *st, const void *a,
                             const void *b)
{
  Struct x = struct_view(st, a);
  Struct y = struct_view(st, b);
  return compare_struct(&x, &y);
}

// Goes through hash_update_struct, so a raw block is hashed by the same code as a struct that
// holds it.
bool struct_type_hash_data (const StructType *st, Hash *hash,
                            const void *data)
{
  Struct s = struct_view(st, data);
  return hash_update_struct(hash, &s);
}

// A null module gives a struct with no type and no members. Otherwise two failures are told apart:
// the lookup itself failing, and a lookup that succeeds but finds no type. No member storage is
// made here; struct_allocate adds the data block.
Struct * struct_init (Struct *s, const Sym *module)
{
  Struct tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (module) {
    StructType *st;
    if (! pstruct_type_find(module, &st)) {
      err_write_1("struct_init: struct_type_find(");
      err_write_sym(module);
      err_puts(")");
      return nullptr;
    }
    if (! st) {
      report_sym("struct_init: struct_type not found: ", module);
      return nullptr;
    }
    // The struct keeps its own hold on the type, given back by struct_type_delete in struct_clean.
    if (! pstruct_type_init_copy(&tmp.pstruct_type, &st)) {
      report_sym("struct_init: pstruct_type_init_copy: ", module);
      return nullptr;
    }
  }
  tmp.ref_count = 1;
  *s = tmp;
  return s;
}

Struct * struct_new (const Sym *module)
{
  return new_struct([=] (Struct *s) { return struct_init(s, module); });
}

// Serves a caller that already has the type and so skips the lookup by module; st must not be
// null.
Struct * struct_init_with_type (Struct *s, StructType *st)
{
  Struct tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! pstruct_type_init_copy(&tmp.pstruct_type, &st))
    return nullptr;
  tmp.ref_count = 1;
  *s = tmp;
  return s;
}

Struct * struct_new_with_type (StructType *st)
{
  return new_struct([=] (Struct *s) { return struct_init_with_type(s, st); });
}

// The block must already be laid out by the module's type. With free_data true the struct takes it
// over, and struct_clean releases the members and then the block; with false the block must
// outlive the struct. On failure it still belongs to the caller.
Struct * struct_init_with_data (Struct *s, const Sym *module, void *data,
                                Bool free_data)
{
  StructType *st;
  if (! pstruct_type_find(module, &st))
    return nullptr;
  if (! st) {
    report_sym("struct_init_with_data: struct_type not found: ", module);
    return nullptr;
  }
  Struct tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! pstruct_type_init_copy(&tmp.pstruct_type, &st))
    return nullptr;
  tmp.data = data;
  tmp.free_data = free_data;
  tmp.ref_count = 1;
  *s = tmp;
  return s;
}

Struct * struct_new_with_data (const Sym *module, void *data,
                               Bool free_data)
{
  return new_struct([=] (Struct *s) {
    return struct_init_with_data(s, module, data, free_data);
  });
}

// Builds the cell form, walking both lists again for each member. The first matching key supplies
// the value, and a member without one gets the type's default: for members a and b, keys b, b and
// values 1, 2 give a its default and b the value 1. Keys unknown to the type are passed over, as
// is whatever the longer list has beyond the shorter.
Struct * struct_init_from_lists (Struct *s, const Sym *module,
                                 const List *keys, const List *values)
{
  Struct tmp;
  if (! struct_init(&tmp, module))
    return nullptr;
  const StructType *st = tmp.pstruct_type;
  // A type without members leaves tag null and skips the loop.
  if (st->map.count &&
      ! (tmp.tag = static_cast<Tag *>(alloc(st->map.count * sizeof(Tag))))) {
    struct_clean(&tmp);
    return nullptr;
  }
  for (Uw i = 0; i < st->map.count; i++) {
    // The default stands unless a key below replaces it.
    const Tag *value = st->map.value + i;
    const List *k = keys;
    const List *v = values;
    for (; k && v; k = list_next(k), v = list_next(v)) {
      if (k->tag.type != TAG_PSYM) {
        err_write_1("struct_init_from_lists: key that is not a symbol: ");
        err_write_tag_type_name(k->tag.type);
        err_puts("");
        struct_clean(&tmp);
        return nullptr;
      }
      if (read_only(&k->tag))
        continue;
      if (st->map.key[i].type == TAG_PSYM &&
          k->tag.data.psym == st->map.key[i].data.psym) {
        value = &v->tag;
        break;
      }
    }
    if (! tag_init_copy(tmp.tag + i, value)) {
      struct_clean(&tmp);
      return nullptr;
    }
  }
  *s = tmp;
  return s;
}

// Copies in the source's own form, members and all; a source with neither form gives a struct
// without storage. The new struct starts with one reference and owns its block even when the
// source only borrowed one.
Struct * struct_init_copy (Struct *s, const Struct *src)
{
  Struct tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (src->pstruct_type &&
      ! pstruct_type_init_copy(&tmp.pstruct_type, &src->pstruct_type))
    return nullptr;
  tmp.ref_count = 1;
  const StructType *st = tmp.pstruct_type;
  if (src->data && st) {
    if (! (tmp.data = alloc_data(st)))
      goto fail;
    tmp.free_data = true;
    for (Uw i = 0; i < st->map.count; i++) {
      // Read-only members stay zero in the new block, whereas the cell form below copies every
      // cell.
      if (read_only(st->map.key + i))
        continue;
      const Sym *type = struct_type_member_type(st, i);
      if (! type ||
          ! data_init_copy(type, static_cast<char *>(tmp.data) +
                           st->offset[i],
                           static_cast<const char *>(src->data) +
                           st->offset[i]))
        goto fail;
    }
  }
  else if (src->tag && st) {
    if (! (tmp.tag = static_cast<Tag *>(alloc(st->map.count * sizeof(Tag)))))
      goto fail;
    for (Uw i = 0; i < st->map.count; i++)
      if (! tag_init_copy(tmp.tag + i, src->tag + i))
        goto fail;
  }
  *s = tmp;
  return s;
 fail:
  // Members not yet copied are zero: releasing them releases nothing.
  struct_clean(&tmp);
  return nullptr;
}

Struct * struct_new_copy (const Struct *src)
{
  return new_struct([=] (Struct *s) { return struct_init_copy(s, src); });
}

// Each reference given here is owed one struct_delete. A count of 0 or less is refused, so a
// struct that is no longer live is not revived.
Struct * struct_new_ref (Struct *s)
{
  if (s->ref_count <= 0) {
    err_puts("struct_new_ref: invalid reference count");
    return nullptr;
  }
  s->ref_count++;
  return s;
}

// The members start as zero bytes, not as the type's defaults. The struct must have a type, and
// one that already has a block is refused, because replacing it would lose the old one.
Struct * struct_allocate (Struct *s)
{
  if (s->data) {
    err_puts("struct_allocate: data != NULL");
    return nullptr;
  }
  void *data = alloc_data(s->pstruct_type);
  if (! data)
    return nullptr;
  s->data = data;
  s->free_data = true;
  return s;
}

// Members of a borrowed block belong to the block's owner: only a
// struct that owns its block releases them.
void struct_clean (Struct *s)
{
  if (s->data && s->free_data) {
    if (s->pstruct_type)
      struct_type_clean_data(s->pstruct_type, s->data);
    alloc_free(s->data);
  }
  // Unlike the data block, the cell array has no borrowed form, so no flag is asked.
  if (s->tag) {
    Uw count = s->pstruct_type ? s->pstruct_type->map.count : 0;
    for (Uw i = 0; i < count; i++)
      tag_clean(s->tag + i);
    alloc_free(s->tag);
  }
  // The type goes last, because the offsets and the member count used above are read from it.
  if (s->pstruct_type)
    struct_type_delete(s->pstruct_type);
}

namespace {

// Drops a reference to the struct, every one in the copy mode; true
// when that freed it. The copy mode is asked once: every struct cell
// released passes here.
bool release (Struct *s)
{
  // A count of 2 drops to 1 and answers false with the struct still alive; a count of 1 drops to 0
  // and falls through to the freeing. In the copy mode pstruct_init_copy gives each holder a
  // struct of its own, so the count is not consulted.
  if (! copy_mode()) {
    if (s->ref_count <= 0) {
      err_puts("struct_delete: invalid reference count");
      return false;
    }
    if (--s->ref_count > 0)
      return false;
  }
  struct_clean(s);
  alloc_free(s);
  return true;
}

} // namespace

// The caller's pointer keeps its old value; pstruct_clean is the form that nulls it after freeing.
void struct_delete (Struct *s)
{
  release(s);
}

Uw * struct_find_key_index (const Struct *s, const Sym *key, Uw *dest)
{
  return struct_type_find_key_index(s->pstruct_type, key, dest);
}

// The offset is in bytes from the start of the data block and can be asked before a block exists.
Uw * struct_offset (const Struct *s, const Sym * const *key, Uw *dest)
{
  Uw i;
  if (! struct_find_key_index(s, *key, &i)) {
    report_sym("struct_offset: key not found: ", *key);
    return nullptr;
  }
  *dest = s->pstruct_type->offset[i];
  return dest;
}

// The result points into the block and is good only as long as the block is. Null stands both for
// an unknown key and for a struct without a block, including one in the cell form.
const void * struct_get (const Struct *s, const Sym *key)
{
  Uw i;
  if (! s->data || ! struct_find_key_index(s, key, &i))
    return nullptr;
  return static_cast<const char *>(s->data) + s->pstruct_type->offset[i];
}

// The cast is unchecked in this and the following typed getters: the caller must name a member
// declared with exactly that type.
const Sym * const * struct_get_sym (const Struct *s, const Sym *key)
{
  return static_cast<const Sym * const *>(struct_get(s, key));
}

const Tag * struct_get_tag (const Struct *s, const Sym *key)
{
  return static_cast<const Tag *>(struct_get(s, key));
}

// A missing member or block also gives 0, which the caller cannot tell from a stored 0.
U8 struct_get_u8 (const Struct *s, const Sym *key)
{
  const U8 *p = static_cast<const U8 *>(struct_get(s, key));
  return p ? *p : 0;
}

Uw struct_get_uw (const Struct *s, const Sym *key)
{
  const Uw *p = static_cast<const Uw *>(struct_get(s, key));
  return p ? *p : 0;
}

// Writing through the result skips struct_set's read-only test and does not release the old value;
// both are left to the caller.
void * struct_get_w (Struct *s, const Sym *key)
{
  if (! s->data) {
    err_puts("struct_get_w: struct is not allocated");
    return nullptr;
  }
  return const_cast<void *>(struct_get(s, key));
}

const Sym ** struct_get_type (const Struct *s, const Sym *key,
                              const Sym **dest)
{
  Tag k = {};
  k.type = TAG_PSYM;
  k.data.psym = key;
  return map_get_type(&s->pstruct_type->map, &k, dest);
}

const Sym ** struct_get_var_type (const Struct *s, const Sym *key,
                                  const Sym **dest)
{
  Tag k = {};
  k.type = TAG_PSYM;
  k.data.psym = key;
  return map_get_var_type(&s->pstruct_type->map, &k, dest);
}

namespace {

// The address and declared type of a member, or NULL after a report.
void * member_address (Struct *s, const Sym *key, const Sym **type)
{
  // Fast path: an allocated struct that has the key, found by one pass
  // of symbol compares (symbols are interned). The rest takes the
  // general route for its reports.
  const StructType *st = s->pstruct_type;
  Uw i;
  if (s->data && struct_type_find_key_index(st, key, &i))
    return (*type = struct_type_member_type(st, i)) ?
      static_cast<char *>(s->data) + st->offset[i] : nullptr;
  // For a known key in a struct without a block, it is struct_get_w that reports the missing
  // block.
  if (! struct_get_var_type(s, key, type))
    return nullptr;
  return struct_get_w(s, key);
}

// Cells of these types hold their value in the data union itself:
// what tag_to_pointer gives for them, once the type is known to match.
bool payload_is_data (TagType type)
{
  return type != TAG_VOID && type != TAG_POINTER && type != TAG_PSTRUCT &&
    type != TAG_PVAR;
}

} // namespace

// Answers a copy that the caller must release. Past the fast path it prepares a cell of the
// member's declared type, finds where that cell keeps its value and copies the member there.
Tag * struct_access_sym (Struct *s, const Sym *key, Tag *dest)
{
  // Fast path: a member of a plain value type or Tag of an allocated
  // struct, copied by its cell type.
  const StructType *st = s->pstruct_type;
  Uw i;
  if (s->data && st->member && struct_type_find_key_index(st, key, &i)) {
    const StructMember *m = st->member + i;
    const void *data = static_cast<const char *>(s->data) + st->offset[i];
    if (m->cell != TAG_VOID)
      return copy_plain(m->cell, data, dest);
    if (m->type == &g_sym_Tag)
      return tag_init_copy(dest, static_cast<const Tag *>(data));
  }
  const Sym *type;
  void *member = member_address(s, key, &type);
  if (! member)
    return nullptr;
  Tag tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (type != &g_sym_Tag) {
    if (! sym_to_tag_type(type, &tmp.type))
      return nullptr;
    // Time keeps the cell type chosen above and is not looked up as a struct type.
    if (type != &g_sym_Time) {
      StructType *st;
      if (! pstruct_type_find(type, &st))
        return nullptr;
      if (st) {
        tmp.type = TAG_PSTRUCT;
        if (! pstruct_init_with_type(&tmp.data.pstruct, st))
          return nullptr;
        // The nested struct needs a block of its own before the member's data can be copied into
        // it.
        if (! struct_allocate(tmp.data.pstruct)) {
          tag_clean(&tmp);
          return nullptr;
        }
      }
    }
  }
  void *payload;
  // Plain values are copied straight into the cell's union; a Tag or a nested struct has its
  // address worked out by tag_to_pointer.
  if (type != &g_sym_Tag && payload_is_data(tmp.type))
    payload = &tmp.data;
  else if (! tag_to_pointer(&tmp, type, &payload)) {
    tag_clean(&tmp);
    return nullptr;
  }
  if (! data_init_copy(type, payload, member)) {
    tag_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

// The path must have at least one element, since its first cell is read at once.
Tag * struct_access (Struct *s, const List *key_path, Tag *dest)
{
  // A struct may be a request or a session: the reports name its
  // module, never its contents.
  const Tag *key = &key_path->tag;
  if (key->type != TAG_PSYM) {
    err_write_1("struct_access: key is not a Sym: (");
    err_write_sym(s->pstruct_type->module);
    err_write_1(", ");
    err_inspect_tag(key);
    err_puts(")");
    return nullptr;
  }
  const List *rest = key_path_rest(key_path);
  Tag tmp;
  // For the path a, b the member a goes to tmp and key_path_access then takes b out of it; for a
  // alone the member is written straight to dest.
  if (! struct_access_sym(s, key->data.psym, rest ? &tmp : dest)) {
    err_write_1("struct_access: struct_access_sym(");
    err_write_sym(s->pstruct_type->module);
    err_write_1(", ");
    err_inspect_tag(key);
    err_puts(")");
    err_stacktrace();
    return nullptr;
  }
  if (! rest)
    return dest;
  Tag *r = key_path_access(&tmp, rest, dest);
  // The intermediate copy is released whether or not the rest of the path was found.
  tag_clean(&tmp);
  return r;
}

// Looks for the member by symbol address, then takes the value as the member's declared type.
// Every step that can fail comes before the old value is released, so a null answer means the
// struct is unchanged.
Struct * struct_set (Struct *s, const Sym *key, const Tag *value)
{
  StructType *st = s->pstruct_type;
  for (Uw i = 0; i < st->map.count; i++) {
    const Tag *k = st->map.key + i;
    if (k->type != TAG_PSYM) {
      err_puts("struct_set: struct type map key is not a Sym");
      return nullptr;
    }
    if (k->data.psym != key)
      continue;
    if (read_only(k)) {
      report_sym("struct_set: cannot set read only member ", key);
      return nullptr;
    }
    const Sym *type;
    if (! tag_type_var(st->map.value + i, &type)) {
      err_puts("struct_set: tag_type");
      return nullptr;
    }
    void *src;
    if (! tag_to_pointer(const_cast<Tag *>(value), type, &src)) {
      err_puts("struct_set: tag_to_const_pointer");
      return nullptr;
    }
    Uw size;
    if (! sym_type_size(type, &size))
      return nullptr;
    if (! s->data) {
      err_puts("struct_get_w: struct is not allocated");
      return nullptr;
    }
    // The copy is made aside first: a failed copy leaves the member
    // as it was.
    void *tmp = alloc(size ? size : 1);
    if (! tmp)
      return nullptr;
    // Copying before the old value is cleaned also keeps the source intact when value refers to
    // the very member being replaced.
    if (! data_init_copy(type, tmp, src)) {
      err_puts("struct_set: data_init_copy");
      free(tmp);
      return nullptr;
    }
    void *member = static_cast<char *>(s->data) + st->offset[i];
    data_clean(type, member);
    // Moving the bytes hands ownership to the member, so tmp is then freed as bare memory;
    // cleaning it as data would release the new value.
    memcpy(member, tmp, size);
    free(tmp);
    return s;
  }
  report_sym("struct_set: key not found: ", key);
  return nullptr;
}

Struct ** pstruct_init (Struct **s, const Sym *module)
{
  return slot_init(s, [=] { return struct_new(module); });
}

Struct ** pstruct_init_with_type (Struct **s, StructType *st)
{
  return slot_init(s, [=] { return struct_new_with_type(st); });
}

Struct ** pstruct_init_with_data (Struct **s, const Sym *module, void *data,
                                  Bool free_data)
{
  return slot_init(s, [=] {
    return struct_new_with_data(module, data, free_data);
  });
}

// Outside the copy mode both pointers lead to one struct, so a change made through one shows
// through the other. The source pointer must not be null.
Struct ** pstruct_init_copy (Struct **s, Struct * const *src)
{
  return slot_init(s, [=] {
    return copy_mode() ? struct_new_copy(*src) : struct_new_ref(*src);
  });
}

// The source block must be laid out by the module's type and stays the caller's; the new struct
// owns a separate block.
Struct ** pstruct_init_copy_data (Struct **s, const Sym *module,
                                  const void *data)
{
  Struct *tmp = nullptr;
  if (! pstruct_init(&tmp, module)) {
    report_sym("pstruct_init_copy_data: pstruct_init ", module);
    return nullptr;
  }
  if (! struct_allocate(tmp) ||
      ! struct_type_copy_data(tmp->pstruct_type, tmp->data, data)) {
    pstruct_clean(&tmp);
    return nullptr;
  }
  *s = tmp;
  return s;
}

// Sets the member only if the value's own type is the declared one, or the member is a Tag, which
// takes other types too. A U8 cell for a Uw member is thus refused. The refusals made here print
// nothing, so a caller can try another way; the actual store is left to struct_set.
Struct * struct_set_exact (Struct *s, const Sym *key, const Tag *value)
{
  StructType *st = s->pstruct_type;
  if (! st || ! s->data || value->type == TAG_PVAR)
    return nullptr;
  for (Uw i = 0; i < st->map.count; i++) {
    const Tag *k = st->map.key + i;
    if (k->type != TAG_PSYM || k->data.psym != key)
      continue;
    const Sym *type = struct_type_member_type(st, i);
    const Sym *own = nullptr;
    if (read_only(k) || ! type ||
        (type != &g_sym_Tag && (! tag_type(value, &own) || own != type)))
      return nullptr;
    return struct_set(s, key, value);
  }
  return nullptr;
}

// Changes a full copy, even outside the copy mode, so src and everyone sharing it keep the old
// value. Read-only members of a data block come out zero, as struct_init_copy skips them.
Struct ** pstruct_init_put (Struct **s, const Struct *src, const Sym *key,
                            const Tag *value)
{
  Struct *tmp = struct_new_copy(src);
  if (! tmp) {
    err_puts("pstruct_init_put: struct_new_copy");
    return nullptr;
  }
  if (! struct_set(tmp, key, value)) {
    err_puts("struct_put: struct_set");
    struct_delete(tmp);
    return nullptr;
  }
  *s = tmp;
  return s;
}

Struct ** pstruct_init_cast (Struct **s, const Sym * const *type,
                             const Tag *src)
{
  // The module is compared by symbol address, so only a struct of exactly that module passes, and
  // no member is converted.
  if (src->type == TAG_PSTRUCT && src->data.pstruct &&
      src->data.pstruct->pstruct_type &&
      src->data.pstruct->pstruct_type->module == *type)
    return pstruct_init_copy(s, &src->data.pstruct);
  // A Ptr is the address of a slot holding a struct: reading it is
  // native trust, and the struct must be of the wanted module.
  if (src->type == TAG_PTR && ! securelevel(0) && src->data.ptr) {
    Struct * const *slot = static_cast<Struct * const *>(src->data.ptr);
    if (*slot && (*slot)->pstruct_type &&
        (*slot)->pstruct_type->module == *type)
      return pstruct_init_copy(s, slot);
  }
  err_write_1("struct_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  err_write_1(" to %");
  err_write_sym(*type);
  err_puts("{}");
  return nullptr;
}

void pstruct_clean (Struct **s)
{
  // The pointer is nulled only when the struct was freed. While other references remain it keeps
  // its value, although this holder's reference is gone and must not be used again.
  if (*s && release(*s))
    *s = nullptr;
}

// A struct over the memory at an address borrows that memory: it never
// frees the block nor releases its members. Taking it is native trust.
Tag * tag_init_cast_struct (Tag *tag, const Sym * const *type,
                            const Tag *src)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(tmp));
  // A struct already of the wanted module is shared, or duplicated in the copy mode, whatever the
  // securelevel.
  if (tag_is_struct(src, *type)) {
    tmp.type = TAG_PSTRUCT;
    if (! pstruct_init_copy(&tmp.data.pstruct, &src->data.pstruct))
      return nullptr;
    *tag = tmp;
    return tag;
  }
  if (src->type != TAG_PTR && src->type != TAG_PTR_FREE) {
    err_puts("tag_init_cast_struct: invalid cast");
    return nullptr;
  }
  void *address = held_address(src);
  // A null address skips the securelevel test and the struct, and the result is a zeroed cell.
  if (address) {
    if (securelevel(0)) {
      err_puts("tag_init_cast_struct: cannot cast an address with"
               " securelevel > 0");
      return nullptr;
    }
    tmp.type = TAG_PSTRUCT;
    if (! pstruct_init_with_data(&tmp.data.pstruct, *type, address, false))
      return nullptr;
  }
  *tag = tmp;
  return tag;
}

// The tests run from the outside in, so a null tag, another cell type, a null struct or a struct
// without a type answers false before anything behind it is read.
bool tag_is_struct (const Tag *tag, const Sym *module)
{
  return tag && tag->type == TAG_PSTRUCT && tag->data.pstruct &&
    tag->data.pstruct->pstruct_type &&
    tag->data.pstruct->pstruct_type->module == module;
}
