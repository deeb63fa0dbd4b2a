// Ptr, a raw address its holder never frees.
#include <cmath>
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/number/integer.h"
#include "libtyx/buf/io.h"
#include "libtyx/cell/ptr.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/cell/ptr_internal.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/value_internal.h"

// Converts cells to raw addresses and manages slots and small heap holders for them. A cast tries
// ptr_number_address first, then the cell types that already carry an address, and ends in
// ptr_cast_report when neither fits. The slot is written only on success. The address is borrowed
// throughout: copying duplicates the word, and deleting a holder leaves the block it points at
// alone.
void ptr_cast_report (const char *fn, const char *name, const Sym *type,
                      TagType src)
{
  err_write_1(fn);
  err_write_1(": cannot cast ");
  err_write_tag_type_name(src);
  if (type && (type->size != strlen(name) ||
               memcmp(type->ptr, name, type->size))) {
    err_write_1(" to ");
    err_write_sym(type);
    err_write_1(" aka ");
  }
  else
    err_write_1(" to ");
  err_puts(name);
}

bool ptr_number_address (const Tag *src, Uw *dest)
{
  switch (src->type) {
  case TAG_F32: case TAG_F64: {
    // An F32 is widened to F64 so that both share one range check. NaN fails the comparisons and
    // is refused like -1.0, and 3.7 is truncated to address 3.
    F64 x = src->type == TAG_F32 ? src->data.f32 : src->data.f64;
    // Only what an unsigned word holds: no wrap of negative or huge
    // numbers into some other address.
    if (! (x >= 0.0 && x < 18446744073709551616.0))
      return false;
    *dest = Uw(x);
    return true;
  }
  case TAG_INTEGER: *dest = integer_to_uw(&src->data.integer); return true;
  // Going through Sw sign-extends: an S8 of -1 becomes 0xFFFFFFFFFFFFFFFF, while a U8 of 255 stays
  // 255.
  case TAG_S8:  *dest = Uw(Sw(src->data.s8));  return true;
  case TAG_S16: *dest = Uw(Sw(src->data.s16)); return true;
  case TAG_S32: *dest = Uw(Sw(src->data.s32)); return true;
  case TAG_U8:  *dest = src->data.u8;  return true;
  case TAG_U16: *dest = src->data.u16; return true;
  case TAG_U32: *dest = src->data.u32; return true;
  // All four are as wide as the word, so reading the bits as uw does for signed and unsigned
  // alike.
  case TAG_SW: case TAG_S64: case TAG_U64: case TAG_UW:
    *dest = src->data.uw;
    return true;
  default:
    return false;
  }
}

void ** ptr_init (void **ptr, void *address)
{
  *ptr = address;
  return ptr;
}

// Above security level 0 an address is only copied: a number or a
// runtime record never becomes one, so native code receives as a record
// only what native code made.
void ** ptr_init_cast (void **ptr, const Sym * const *type, const Tag *src)
{
  if (securelevel(0) && src->type != TAG_PTR && src->type != TAG_PTR_FREE) {
    err_puts("ptr_init_cast: cannot cast to an address with"
             " securelevel > 0");
    return nullptr;
  }
  Uw address;
  if (ptr_number_address(src, &address)) {
    *ptr = reinterpret_cast<void *>(address);
    return ptr;
  }
  switch (src->type) {
  case TAG_PTR:      *ptr = src->data.ptr;      return ptr;
  case TAG_PTR_FREE: *ptr = src->data.ptr_free; return ptr;
  case TAG_PSTRUCT:  *ptr = src->data.pstruct;  return ptr;
  case TAG_PVAR:
    // The result points inside the variable and takes no reference, so it is valid only while
    // another holder keeps the variable alive. A null variable ends in the refusal below.
    if (src->data.pvar) {
      *ptr = &src->data.pvar->value;
      return ptr;
    }
    break;
  default:
    break;
  }
  ptr_cast_report("ptr_init_cast", "Ptr", type ? *type : nullptr, src->type);
  return nullptr;
}

void ** ptr_init_copy (void **ptr, void * const *src)
{
  *ptr = *src;
  return ptr;
}

void ** ptr_new (void *address)
{
  void **ptr = static_cast<void **>(alloc(sizeof(void *)));
  if (ptr)
    *ptr = address;
  return ptr;
}

void ** ptr_new_copy (void * const *src)
{
  return ptr_new(*src);
}

void ptr_delete (void **ptr)
{
  free(ptr);
}
