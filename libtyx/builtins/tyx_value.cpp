// Builtins that reach into values, print and convert them, and read
// values from text, for programs. Each checks its input and hands the
// work to the layer that owns the value.
#include <cstring>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/builtins/tyx_value.h"
#include "libtyx/compound/array.h"
#include "libtyx/compound/key_path.h"
#include "libtyx/compound/list.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/env/env.h"
#include "libtyx/env/env_ident.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/print/str_cast.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

Tag * tyx_access (const Tag *value, List * const *key_path, Tag *dest)
{
  // An empty key path reaches the value itself.
  if (! *key_path)
    return tag_init_copy(dest, value);
  return key_path_access(value, *key_path, dest);
}

Tag * tyx_address_of (const Ident *ident, Tag *dest)
{
  Pointer pointer;
  if (! env_address_of(env_global(), ident, &pointer))
    return nullptr;
  *dest = Tag{};
  dest->type = TAG_POINTER;
  dest->data.pointer = pointer;
  return dest;
}

Tag * tyx_array_dimension (const Array *array, const Tag *index, Tag *dest)
{
  const Sym *type = &g_sym_Uw;
  Uw i;
  if (! uw_init_cast(&i, &type, index))
    return nullptr;
  if (i >= array->dimension_count) {
    err_puts("tyx_array_dimension: index out of bounds");
    return nullptr;
  }
  return tag_init_uw(dest, array->dimensions[i].count);
}

Uw * tyx_offsetof (const Sym * const *module, const Sym * const *member,
                   Uw *dest)
{
  StructType *st;
  Uw i;
  if (! pstruct_type_find(*module, &st) || ! st ||
      ! struct_type_find_key_index(st, *member, &i))
    return nullptr;
  *dest = st->offset[i];
  return dest;
}

Tag * tyx_struct_put (const Tag *value, const Sym * const *member,
                      const Tag *member_value, Tag *dest)
{
  if (value->type != TAG_PSTRUCT) {
    err_puts("tyx_struct_put: not a struct");
    return nullptr;
  }
  Struct *s;
  if (! pstruct_init_put(&s, value->data.pstruct, *member, member_value))
    return nullptr;
  *dest = Tag{};
  dest->type = TAG_PSTRUCT;
  dest->data.pstruct = s;
  return dest;
}

Bool * tyx_must_clean (const Sym * const *type, Bool *dest)
{
  return sym_must_clean(*type, dest);
}

TagType tyx_tag_type (const Tag *value)
{
  return value->type;
}

Tag * tyx_integer_reduce (const Tag *value, Tag *dest)
{
  return tag_integer_reduce(value, dest);
}

Tag * tyx_plist_length (List * const *list, Tag *dest)
{
  Tag count;
  tag_init_sw(&count, list_length(*list));
  return tag_integer_reduce(&count, dest);
}

Tag * tyx_plist_to_array (List * const *list, const Sym * const *array_type,
                          Tag *dest)
{
  Array array;
  if (! list_to_array(*list, *array_type, &array))
    return nullptr;
  *dest = Tag{};
  dest->type = TAG_ARRAY;
  dest->data.array = array;
  return dest;
}

Sw tyx_puts (const Tag *value)
{
  Sw text = value->type == TAG_STR ? io_write_str(&value->data.str)
                                   : io_inspect_tag(value);
  if (text < 0)
    return text;
  Sw newline = io_write_1("\n");
  if (newline < 0)
    return newline;
  Sw flushed = io_flush();
  if (flushed < 0)
    return flushed;
  return text + newline;
}

Str * tyx_str (const Tag *value, Str *dest)
{
  if (value->type == TAG_PLIST)
    return str_init_concatenate_list(dest, value->data.plist);
  if (value->type == TAG_STR)
    return str_init_copy(dest, &value->data.str);
  const Sym *type = &g_sym_Str;
  return str_init_cast(dest, &type, value);
}

Tag * tyx_parse_tag (Tag *dest, const Str *text)
{
  // Exactly one value and nothing after it, not even a blank; an empty
  // text reads nothing and leaves dest as it was.
  if (! text->size)
    return dest;
  Buf buf;
  buf_init_str_const(&buf, text);
  Tag tmp = {};
  Sw r = buf_parse_tag(&buf, &tmp);
  buf_clean(&buf);
  if (r < 0 || static_cast<Uw>(r) != text->size) {
    if (r > 0)
      tag_clean(&tmp);
    err_write_1("tyx_parse_tag: invalid tag: ");
    err_inspect_sw_decimal(r);
    err_write_1(" != ");
    err_inspect_uw_decimal(text->size);
    err_puts("");
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

Tag * tyx_buf_parse_tag (Buf *buf, Tag *dest)
{
  Tag tmp = {};
  if (buf_parse_tag(buf, &tmp) <= 0)
    return nullptr;
  *dest = tmp;
  return dest;
}

namespace {

enum class LineRead { LINE, WAIT, END, FAILED };

// A line into dest; at the end of the source what is left without a
// line end is the last line. WAIT: no complete line yet while the
// source may give more, nothing read. The reader answers that as it
// answers a failed read, so a line end still waiting in the buffer is
// what tells a failure.
LineRead read_line (Buf *buf, Str *dest)
{
  bool ended;
  if (buf_read_line_ended(buf, dest, &ended) >= 0)
    return LineRead::LINE;
  if (ended)
    return LineRead::END;
  if (! memchr(buf->ptr + buf->rpos, '\n', buf->wpos - buf->rpos))
    return LineRead::WAIT;
  return LineRead::FAILED;
}

} // namespace

Str * tyx_buf_read_line (Buf *buf, Str *dest)
{
  switch (read_line(buf, dest)) {
  case LineRead::LINE:
  case LineRead::WAIT:
    return dest;
  default:
    return nullptr;
  }
}

Tag * tyx_buf_read_line_tag (Buf *buf, Tag *dest)
{
  Str line = {};
  switch (read_line(buf, &line)) {
  case LineRead::LINE:
  case LineRead::WAIT:
    tag_init_void(dest);
    dest->type = TAG_STR;
    dest->data.str = line;
    return dest;
  case LineRead::END:
    tag_init_void(dest);
    return dest;
  default:
    return nullptr;
  }
}

Str * tyx_buf_read_to_str (Buf *buf, Str *dest)
{
  return buf_read_to_str(buf, dest) < 0 ? nullptr : dest;
}
