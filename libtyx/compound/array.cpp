// N-dimensional typed arrays over raw typed data.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/compound/array.h"
#include "libtyx/value/data.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"
#include "libtyx/value/value_internal.h"

namespace {

// The largest 64-bit value has 20 digits, so with its terminator it takes 21 of the 24 bytes.
void err_write_uw (Uw value)
{
  char text[24];
  snprintf(text, sizeof(text), "%llu", (unsigned long long) value);
  err_write_1(text);
}

// A type that sym_must_clean cannot judge counts as one with nothing to release.
bool must_clean (const Sym *type)
{
  Bool b;
  return sym_must_clean(type, &b) && b;
}

// Releases the first n elements of a data block, last first.
void clean_elements (const Sym *type, void *data, Uw n, Uw item_size)
{
  while (n--)
    data_clean(type, static_cast<char *>(data) + n * item_size);
}

} // namespace

// Sets up the shape only; the data pointer stays NULL until array_allocate. The result is built in
// tmp, so a failure leaves array as it was. With no dimensions, count and size stay 0 and the item
// size is never looked up.
Array * array_init (Array *array, const Sym *array_type,
                    Uw dimension_count, const Uw *dimensions)
{
  Array tmp;
  memset(&tmp, 0, sizeof(tmp));
  if (! (tmp.element_type = sym_array_type(array_type)))
    return nullptr;
  tmp.array_type = array_type;
  if (dimension_count) {
    Uw item_size;
    if (! sym_type_size(tmp.element_type, &item_size))
      return nullptr;
    if (! item_size) {
      err_puts("array_init: zero item size");
      return nullptr;
    }
    tmp.dimensions = static_cast<ArrayDimension *>
      (alloc(dimension_count * sizeof(ArrayDimension)));
    if (! tmp.dimensions)
      return nullptr;
    tmp.dimension_count = dimension_count;
    tmp.count = 1;
    for (Uw i = 0; i < dimension_count; i++) {
      tmp.dimensions[i].count = dimensions[i];
      tmp.count *= dimensions[i];
    }
    // Item sizes are filled from the last dimension back, each being the bytes one step along that
    // dimension skips. For dimensions 2 and 3 of 8-byte elements, the last gets 8, the first 3 * 8
    // = 24, and the size is 2 * 24 = 48.
    Uw i = dimension_count;
    tmp.dimensions[--i].item_size = item_size;
    while (i--)
      tmp.dimensions[i].item_size =
        tmp.dimensions[i + 1].count * tmp.dimensions[i + 1].item_size;
    tmp.size = tmp.dimensions[0].count * tmp.dimensions[0].item_size;
  }
  *array = tmp;
  return array;
}

// Needs the size array_init worked out. A block the array already holds is not released here, so
// call array_free first when allocating again.
Array * array_allocate (Array *array)
{
  void *data = alloc(array->size);
  if (! data)
    return nullptr;
  array->data = array->free_data = data;
  return array;
}

// Releases the block but not what its elements own. The shape stays, so array_allocate can follow,
// and with data NULL a later array_clean skips the elements.
void array_free (Array *array)
{
  array->data = nullptr;
  free(array->free_data);
  array->free_data = nullptr;
}

// Elements are released before the block that holds them. The pointers are left as they were, so
// the array must be initialized again before any further use.
void array_clean (Array *array)
{
  free(array->dimensions);
  if (array->data && must_clean(array->element_type)) {
    Uw item_size;
    if (sym_type_size(array->element_type, &item_size) && item_size)
      for (Uw i = 0; i < array->count; i++)
        data_clean(array->element_type,
                   static_cast<char *>(array->data) + i * item_size);
  }
  free(array->free_data);
  if (array->tag) {
    for (Uw i = 0; i < array->count; i++)
      tag_clean(array->tag + i);
    free(array->tag);
  }
}

// Address must hold one coordinate per dimension. With dimensions 2 and 3 of 8-byte elements,
// address 1, 2 gives 1 * 24 + 2 * 8 = 40 bytes.
void * array_data (const Array *array, const Uw *address)
{
  Uw offset = 0;
  for (Uw i = 0; i < array->dimension_count; i++) {
    // Each coordinate is checked by itself: in a 2 by 3 array, address 0, 4 would still fall
    // inside the block, but on the element at 1, 1.
    if (address[i] >= array->dimensions[i].count) {
      err_write_1("array_data: address overflow: ");
      err_write_uw(i);
      err_write_1(": [");
      err_write_uw(address[i]);
      err_write_1(" >= ");
      err_write_uw(array->dimensions[i].count);
      err_puts("]");
      return nullptr;
    }
    offset += address[i] * array->dimensions[i].item_size;
  }
  return static_cast<char *>(array->data) + offset;
}

// The value must be of the array's element type, since it is copied as raw data of that type. A
// bad address has already been reported by array_data.
Array * array_data_set (Array *array, const Uw *address, const void *value)
{
  void *data = array_data(array, address);
  if (! data || ! data_init_copy(array->element_type, data, value))
    return nullptr;
  return array;
}

// Copies the element out, so dest owns its value and does not depend on the array afterwards. It
// is written only on success.
Tag * array_data_tag (const Array *array, const Array *address, Tag *dest)
{
  if (address->dimension_count != 1) {
    err_puts("array_data_tag: address dimension count != 1");
    return nullptr;
  }
  // Coordinates are read as words: any other element type would be
  // read past its data.
  if (address->element_type != &g_sym_Uw) {
    err_puts("array_data_tag: address element type is not Uw");
    return nullptr;
  }
  // array_data reads as many words as the array has dimensions, so a shorter address would be read
  // past its end.
  if (address->dimensions[0].count != array->dimension_count) {
    err_write_1("array_data_tag: address dimension mismatch: ");
    err_write_uw(address->dimensions[0].count);
    err_write_1(" != ");
    err_write_uw(array->dimension_count);
    err_write_u8('\n');
    err_flush();
    return nullptr;
  }
  // array_data adds the offset without testing the data pointer, so arrays without a block are
  // turned down before the call.
  if (! array->data || ! address->data)
    return nullptr;
  const void *data = array_data(array, static_cast<const Uw *>
                                (address->data));
  if (! data)
    return nullptr;
  // The empty value of the element type: for a struct type, a struct
  // with a block to copy the element's members into.
  Tag tmp;
  void *payload;
  if (! tag_init_sym_type(&tmp, array->element_type))
    return nullptr;
  // Payload points inside tmp, where the element is copied in place; if either step fails,
  // cleaning tmp releases its empty value too.
  if (! tag_to_pointer(&tmp, array->element_type, &payload) ||
      ! data_init_copy(array->element_type, payload, data)) {
    tag_clean(&tmp);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

// The whole key path is taken as coordinates, one key per dimension. An empty path converts to an
// address without dimensions, which array_data_tag refuses.
Tag * array_access (const Array *array, List **key_path, Tag *dest)
{
  Array address;
  if (! list_to_array(*key_path, &g_sym_Uw_brackets, &address)) {
    err_puts("array_access: list_to_array");
    return nullptr;
  }
  Tag *r = array_data_tag(array, &address, dest);
  // The address is only needed for the lookup, and dest holds a copy, so it is released whether or
  // not the lookup worked.
  array_clean(&address);
  return r;
}

// Copies the shape without the elements: data, free_data and tag stay NULL. The dimensions get
// their own block because array_clean frees them for each array.
Array * array_init_copy_shallow (Array *array, const Array *src)
{
  Array tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.array_type = src->array_type;
  tmp.element_type = src->element_type;
  tmp.dimension_count = src->dimension_count;
  tmp.count = src->count;
  tmp.size = src->size;
  if (src->dimension_count) {
    Uw size = src->dimension_count * sizeof(ArrayDimension);
    if (! (tmp.dimensions = static_cast<ArrayDimension *>(alloc(size))))
      return nullptr;
    memcpy(tmp.dimensions, src->dimensions, size);
  }
  *array = tmp;
  return array;
}

// Elements are copied one by one so that each copy owns its value. Raw data takes precedence over
// tags, and a source with neither gives a copy of the shape alone.
Array * array_init_copy (Array *array, const Array *src)
{
  Array tmp;
  if (! array_init_copy_shallow(&tmp, src))
    return nullptr;
  if (tmp.dimension_count && src->data) {
    // In the last dimension one step is one element, so its item size is the element size.
    Uw item_size = tmp.dimensions[tmp.dimension_count - 1].item_size;
    if (! (tmp.data = tmp.free_data = alloc(tmp.size)))
      goto fail;
    for (Uw i = 0; i < tmp.count; i++)
      if (! data_init_copy(tmp.element_type,
                           static_cast<char *>(tmp.data) + i * item_size,
                           static_cast<const char *>(src->data) +
                           i * item_size)) {
        // Element i failed, so only elements 0 to i - 1 exist and are released.
        if (must_clean(tmp.element_type))
          clean_elements(tmp.element_type, tmp.data, i, item_size);
        free(tmp.free_data);
        goto fail;
      }
  }
  else if (tmp.dimension_count && src->tag) {
    if (! (tmp.tag = static_cast<Tag *>(alloc(tmp.count * sizeof(Tag)))))
      goto fail;
    for (Uw i = 0; i < tmp.count; i++)
      if (! tag_init_copy(tmp.tag + i, src->tag + i)) {
        // Counting down from the failed index releases just the tags already copied.
        while (i--)
          tag_clean(tmp.tag + i);
        free(tmp.tag);
        goto fail;
      }
  }
  *array = tmp;
  return array;
 fail:
  // The data or tag block is already freed by the branch that jumped here, so only the dimensions
  // remain.
  free(tmp.dimensions);
  return nullptr;
}

// The array has no dimensions, data or tags, so array_clean has nothing to release. Array is
// written only after the symbol lookup, the one step that can fail.
Array * array_init_void (Array *array)
{
  const Sym *type = sym_1("Void[0]");
  if (! type)
    return nullptr;
  memset(array, 0, sizeof(*array));
  array->array_type = type;
  array->element_type = &g_sym_Void;
  return array;
}

// The wanted type serves only to word the report: an array source is copied with its own element
// type.
Array * array_init_cast (Array *array, const Sym * const *type,
                         const Tag *src)
{
  if (src->type == TAG_VOID)
    return array_init_void(array);
  if (src->type == TAG_ARRAY)
    return array_init_copy(array, &src->data.array);
  err_write_1("array_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  if (*type == &g_sym_Array)
    err_puts(" to Array");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Array");
  }
  return nullptr;
}

// Each item is cast to the element type, so the list may mix types that convert to it. An empty
// list gives an array with no dimensions, not one dimension of count 0.
Array * list_to_array (const List *list, const Sym *array_type, Array *dest)
{
  if (! sym_is_array_type(array_type)) {
    err_puts("list_to_array: not an array type");
    return nullptr;
  }
  Array tmp;
  memset(&tmp, 0, sizeof(tmp));
  tmp.array_type = array_type;
  tmp.element_type = sym_array_type(array_type);
  Uw item_size;
  if (! tmp.element_type || ! sym_type_size(tmp.element_type, &item_size))
    return nullptr;
  if (! item_size) {
    err_puts("list_to_array: zero item size");
    return nullptr;
  }
  // A negative length is list_length's failure and must be caught before it is stored in the
  // unsigned counts.
  Sw length = list_length(list);
  if (length < 0)
    return nullptr;
  if (length) {
    tmp.dimensions = static_cast<ArrayDimension *>
      (alloc(sizeof(ArrayDimension)));
    if (! tmp.dimensions)
      return nullptr;
    tmp.dimension_count = 1;
    tmp.dimensions[0].count = length;
    tmp.dimensions[0].item_size = item_size;
    tmp.count = length;
    tmp.size = length * item_size;
    if (! (tmp.data = tmp.free_data = alloc(tmp.size))) {
      free(tmp.dimensions);
      return nullptr;
    }
    Uw i = 0;
    for (const List *l = list; l; l = list_next(l), i++)
      if (! data_init_cast(static_cast<char *>(tmp.data) + i * item_size,
                           &tmp.element_type, &l->tag)) {
        // Undoes the items cast before the failing one; dest has not been touched yet.
        if (must_clean(tmp.element_type))
          clean_elements(tmp.element_type, tmp.data, i, item_size);
        free(tmp.free_data);
        free(tmp.dimensions);
        return nullptr;
      }
  }
  *dest = tmp;
  return dest;
}

// Only the two tag types are checked here; array_data_tag checks the address's shape and element
// type.
Tag * tag_brackets (const Tag *a, const Tag *address, Tag *dest)
{
  if (a->type != TAG_ARRAY || address->type != TAG_ARRAY) {
    err_puts("tag_brackets: invalid arguments");
    return nullptr;
  }
  return array_data_tag(&a->data.array, &address->data.array, dest);
}
