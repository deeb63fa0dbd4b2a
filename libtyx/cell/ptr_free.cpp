// PtrFree, the address of a heap block its holder owns.
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/securelevel.h"
#include "libtyx/cell/ptr_free.h"
#include "libtyx/cell/ptr_internal.h"

void ** ptr_free_init (void **ptr, void *address)
{
  *ptr = address;
  return ptr;
}

// Only native allocation makes an owned block: a number or a borrowed
// address becomes one only with native trust (security level 0), and a
// cast never makes a second owner of a block.
void ** ptr_free_init_cast (void **ptr, const Sym * const *type,
                            const Tag *src)
{
  Uw address;
  bool number = ptr_number_address(src, &address);
  if ((number || src->type == TAG_PTR) && ! securelevel(0)) {
    *ptr = number ? reinterpret_cast<void *>(address) : src->data.ptr;
    return ptr;
  }
  if (src->type == TAG_PTR_FREE) {
    *ptr = nullptr;
    return ptr;
  }
  ptr_cast_report("ptr_free_init_cast", "PtrFree", type ? *type : nullptr,
                  src->type);
  return nullptr;
}

void ** ptr_free_init_copy (void **ptr, void * const *src)
{
  (void) src;
  *ptr = nullptr;
  return ptr;
}

void ** ptr_free_new (void *address)
{
  void **ptr = static_cast<void **>(alloc(sizeof(void *)));
  if (ptr)
    *ptr = address;
  return ptr;
}

void ** ptr_free_new_copy (void * const *src)
{
  (void) src;
  return ptr_free_new(nullptr);
}

void ptr_free_clean (void **ptr)
{
  free(*ptr);
}

void ptr_free_delete (void **ptr)
{
  ptr_free_clean(ptr);
  free(ptr);
}
