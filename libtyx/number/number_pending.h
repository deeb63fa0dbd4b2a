/* tyx: stand-ins, inside the numbers, for services of the parser, the
 * printer and the tag operations that are not written yet. Each has
 * the contract of the exported function it is named after; when that
 * function lands, its callers switch to it and the stand-in goes.
 * Not exported. */
#ifndef TYX_NUMBER_PENDING_H
#define TYX_NUMBER_PENDING_H

#include <cstring>
#include "libtyx/base/types.h"

/* Printer of lists on the error Buf. */
Sw pending_err_inspect_list (const List *list);

/* Tag operations. */
bool pending_tag_is_zero (const Tag *tag);

/* A cell holding one inline value, every other byte zero. */
template <typename T>
inline Tag * pending_tag_init (Tag *tag, TagType type, T value)
{
  static_assert(sizeof(T) <= sizeof(tag->data));
  std::memset(tag, 0, sizeof(Tag));
  tag->type = type;
  std::memcpy(&tag->data, &value, sizeof(T));
  return tag;
}

#endif
