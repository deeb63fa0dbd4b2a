/* tyx: helpers shared by the value-layer sources; not exported. */
#ifndef TYX_VALUE_INTERNAL_H
#define TYX_VALUE_INTERNAL_H

#include <cstring>
#include "libtyx/base/types.h"
#include "libtyx/value/tag.h"

/* tag_clean without the call for a cell that owns nothing (void, a
 * boolean, a machine number): the evaluator releases one on nearly
 * every operator call. */
inline void tag_release (Tag *tag)
{
  TagType t = tag->type;
  if (t == TAG_VOID || t == TAG_BOOL || (t >= TAG_SW && t <= TAG_UW))
    return;
  tag_clean(tag);
}

/* Writes a symbol to the error Buf as a report shows it: a module or
 * array type name bare, any other symbol after ":". */
void err_write_sym (const Sym *sym);

/* Writes the printed name of a type code, or nothing for a code that
 * names no type. */
void err_write_tag_type_name (TagType type);

/* The line a refused cast writes: "<name>: cannot cast <source> to
 * <own>", or "... to <type> aka <own>" when the requested type is
 * another symbol. */
void err_cast_refused (const char *name, TagType source,
                       const Sym * const *type, const Sym *own);

/* The type code of a predefined type symbol, from its own row: false
 * for any other symbol, which only sym_to_tag_type resolves (asking the
 * struct types, reporting an unknown one). */
bool sym_row_tag_type (const Sym *type, TagType *dest);

/* The read-only version of a copy-on-write cell: the second element
 * of its version list; NULL when it was never frozen. */
const Tag * cow_frozen (const Cow *cow);

/* A cell holding one inline value, every other byte zero: what the
 * generated tag_init_u8, tag_init_psym... do, for the layers below
 * them. */
template <typename T>
inline Tag * tag_init_inline (Tag *tag, TagType type, T value)
{
  static_assert(sizeof(T) <= sizeof(tag->data));
  std::memset(tag, 0, sizeof(Tag));
  tag->type = type;
  std::memcpy(&tag->data, &value, sizeof(T));
  return tag;
}

#endif
