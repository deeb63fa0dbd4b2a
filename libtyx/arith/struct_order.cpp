// The order and the hash of structs and struct types, by value: the
// type (module and members), then each member's value.
#include <cstdlib>
#include "libtyx/arith/compare.h"
#include "libtyx/value/data.h"
#include "libtyx/arith/hash.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/tag_generic.h"

namespace {

// An absent record first.
bool absent (const void *a, const void *b, S8 *r)
{
  // With both present the answer is false and *r stays unset, so the caller goes on to compare
  // contents. Otherwise *r is final: 0 for two NULLs, -1 when only a is NULL, 1 when only b is.
  if (a && b)
    return false;
  *r = a ? 1 : b ? -1 : 0;
  return true;
}

// The type symbol of member i; NULL when its default names none.
const Sym * member_type (const StructType *st, Uw i)
{
  const Sym *type;
  return tag_type_var(st->map.value + i, &type) ? type : nullptr;
}

const char * member_at (const StructType *st, const void *data, Uw i)
{
  return static_cast<const char *>(data) + st->offset[i];
}

} // namespace

S8 compare_struct_type (const StructType *a, const StructType *b)
{
  S8 r;
  if (a == b)
    return 0;
  if (absent(a, b, &r))
    return r;
  if ((r = compare_sym(a->module, b->module)))
    return r;
  return compare_map(&a->map, &b->map);
}

S8 compare_struct (const Struct *a, const Struct *b)
{
  S8 r;
  if (a == b)
    return 0;
  // Past this point the types compared equal or are both NULL, so a's type serves to walk both
  // records.
  if ((r = compare_struct_type(a->pstruct_type, b->pstruct_type)))
    return r;
  const StructType *st = a->pstruct_type;
  // Without a type there are no members, and the loops below do nothing.
  Uw count = st ? st->map.count : 0;
  if (! a->data && ! b->data) {
    if (a->tag == b->tag)
      return 0;
    if (absent(a->tag, b->tag, &r))
      return r;
    for (Uw i = 0; i < count; i++)
      if ((r = compare_tag(a->tag + i, b->tag + i)))
        return r;
    return 0;
  }
  if (a->data == b->data)
    return 0;
  // A record without data sorts before one with data, whatever its tags hold.
  if (absent(a->data, b->data, &r))
    return r;
  for (Uw i = 0; i < count; i++) {
    const Sym *type = member_type(st, i);
    // An S8 result has no value left to signal failure, so a member without a type ends the
    // process.
    if (! type) {
      err_puts("compare_struct: tag_type");
      abort();
    }
    if ((r = data_compare(type, member_at(st, a->data, i),
                          member_at(st, b->data, i))))
      return r;
  }
  return 0;
}

bool hash_update_struct_type (Hash *h, const StructType *st)
{
  // 11 leaves out the marker's zero byte, while hash_update_struct's 7 includes it: the two
  // markers part at the seventh byte, '_' against 0.
  if (! hash_update(h, "struct_type", 11) ||
      ! hash_update_sym(h, st->module) ||
      ! hash_update_map(h, &st->map))
    return false;
  for (Uw i = 0; i < st->map.count; i++)
    if (! hash_update_uw(h, st->offset[i]))
      return false;
  return hash_update_uw(h, st->size);
}

bool hash_update_struct (Hash *h, const Struct *s)
{
  const StructType *st = s->pstruct_type;
  Uw count = st ? st->map.count : 0;
  // The empty record that the parser fills in place has no type.
  if (! hash_update(h, "struct", 7) ||
      (st && ! hash_update_sym(h, st->module)) ||
      ! hash_update(h, &count, sizeof(count)))
    return false;
  for (Uw i = 0; i < count; i++) {
    if (! hash_update_tag(h, st->map.key + i))
      return false;
    // Looked up even when the values are in tags, so an untyped member makes the hash fail either
    // way.
    const Sym *type = member_type(st, i);
    if (! type)
      return false;
    // Data wins over tags. With neither, the key alone is fed for this member.
    if (s->data) {
      if (! data_hash_update(type, h, member_at(st, s->data, i)))
        return false;
    }
    else if (s->tag && ! hash_update_tag(h, s->tag + i))
      return false;
  }
  return true;
}
