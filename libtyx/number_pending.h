/* tyx: stand-ins, inside the numbers, for services of the parser, the
 * printer and the tag operations that are not written yet. Each has
 * the contract of the exported function it is named after; when that
 * function lands, its callers switch to it and the stand-in goes.
 * Not exported. */
#ifndef TYX_NUMBER_PENDING_H
#define TYX_NUMBER_PENDING_H

#include <cstring>
#include "types.h"

/* Readers: an integer or ratio literal, or one literal of a
 * fixed-width type, at the read position. Bytes read, the read
 * position moved past them; 0 when no literal begins there; negative
 * on an error (the parser's own reports are not written). A signed
 * type reads an optional cast keyword ("(S8)") first; keyword is NULL
 * for the unsigned ones. */
Sw pending_buf_parse_integer (Buf *buf, Integer *dest);
Sw pending_buf_parse_ratio (Buf *buf, Ratio *dest);
template <typename T>
Sw pending_buf_parse_fixed (Buf *buf, T *dest, const char *keyword);

/* Printers on the error Buf. */
Sw pending_err_inspect_psym (const Sym *sym);
Sw pending_err_inspect_uw (Uw value);
Sw pending_err_inspect_sw (Sw value);
Sw pending_err_inspect_list (const List *list);
Sw pending_err_inspect_stacktrace (const List *list);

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
