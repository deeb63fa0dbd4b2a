// Tag operations over arrays, structs and addresses: element access by
// brackets, the casts to Tag and to a struct, and the struct predicate.
#include <cstring>
#include "libtyx/compound/array.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/struct.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// The address a Ptr or PtrFree cell holds.
void * held_address (const Tag *src)
{
  return src->type == TAG_PTR ? src->data.ptr : src->data.ptr_free;
}

} // namespace

Tag * tag_brackets (const Tag *a, const Tag *address, Tag *dest)
{
  if (a->type != TAG_ARRAY || address->type != TAG_ARRAY) {
    err_puts("tag_brackets: invalid arguments");
    return nullptr;
  }
  return array_data_tag(&a->data.array, &address->data.array, dest);
}

// Reading a cell at an address is native trust: refused above security
// level 0. A null address reads nothing and gives Void at any level.
Tag * tag_init_cast (Tag *tag, const Sym * const *type, const Tag *src)
{
  const Tag *at;
  if (*type == &g_sym_Tag && src->type == TAG_POINTER &&
      src->data.pointer.target_type == &g_sym_Tag)
    at = static_cast<const Tag *>(src->data.pointer.ptr);
  else if (*type == &g_sym_Tag && src->type == TAG_PTR)
    at = static_cast<const Tag *>(src->data.ptr);
  else {
    err_puts("tag_init_cast: invalid cast");
    return nullptr;
  }
  if (! at) {
    memset(tag, 0, sizeof(Tag));
    return tag;
  }
  if (securelevel(0)) {
    err_puts("tag_init_cast: cannot cast an address with securelevel > 0");
    return nullptr;
  }
  return tag_init_copy(tag, at);
}

// A struct over the memory at an address borrows that memory: it never
// frees the block nor releases its members. Taking it is native trust.
Tag * tag_init_cast_struct (Tag *tag, const Sym * const *type,
                            const Tag *src)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(tmp));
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

bool tag_is_struct (const Tag *tag, const Sym *module)
{
  return tag && tag->type == TAG_PSTRUCT && tag->data.pstruct &&
    tag->data.pstruct->pstruct_type &&
    tag->data.pstruct->pstruct_type->module == module;
}
