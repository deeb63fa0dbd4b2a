// Printers of lists, maps, tuples, structs and struct types. Lists,
// maps and structs put each element on a line of its own, aligned one
// column right of their opening bracket; tuples stay on one line.
#include "libtyx/compound/array.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_compound.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/arith/compare.h"
#include "libtyx/value/data.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/tag_generic.h"

namespace {

// inspect_name's general route, out of line so that the fast path
// saves no registers for it.
__attribute__((noinline)) Sw inspect_name_slow (Sink &s, const Sym *sym,
                                                bool without_indent, U8 form)
{
  Sw total = 0;
  Sw r;
  if (! sym->size || form & SYM_FORM_RESERVED)
    r = inspect_str(s, sym);
  else
    r = without_indent ? s.write_str_without_indent(sym) : s.write_str(sym);
  if (! add(&total, r) || ! add(&total, s.write_1(": ")))
    return total;
  return total;
}

// A symbol standing as a name before a value: bare, or as a string
// literal when a bare name could not hold it; then ": ".
inline Sw inspect_name (Sink &s, const Sym *sym, bool without_indent)
{
  U8 form = sym_form(sym);
  // Fast path: bare ASCII text with room: the text and ": " as one
  // block.
  Uw n = sym->size;
  if ((form & (SYM_FORM_RESERVED | SYM_FORM_ASCII)) == SYM_FORM_ASCII &&
      n && s.reserve(n + 2)) {
    if (s.buf) {
      U8 *d = s.buf->ptr + s.buf->wpos;
      Sink::copy_short(d, sym->ptr, n);
      d[n] = ':';
      d[n + 1] = ' ';
      s.buf->wpos += n + 2;
    }
    s.pretty->column += static_cast<Sw>(n + 2);
    return static_cast<Sw>(n + 2);
  }
  return inspect_name_slow(s, sym, without_indent, form);
}

} // namespace

Sw inspect_list_tag (Sink &s, const Tag *tag)
{
  if (tag->type == TAG_TUPLE && tag->data.tuple.count == 2 &&
      tag->data.tuple.tag[0].type == TAG_PSYM) {
    Sw total = 0;
    if (! add(&total, inspect_name(s, tag->data.tuple.tag[0].data.psym,
                                   false)) ||
        ! add(&total, inspect_tag(s, tag->data.tuple.tag + 1)))
      return total;
    return total;
  }
  return inspect_tag(s, tag);
}

Sw inspect_list (Sink &s, const List *list)
{
  Sw r = s.write_1("[");
  if (r <= 0)
    return r;
  Sw total = r;
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  for (const List *node = list; node; ) {
    if (! add(&total, inspect_list_tag(s, &node->tag)))
      return total;
    if (node->next.type == TAG_PLIST) {
      node = node->next.data.plist;
      if (node && ! add(&total, s.write_1(",\n")))
        return total;
      continue;
    }
    if (! add(&total, s.write_1(" | ")) ||
        ! add(&total, inspect_tag(s, &node->next)))
      return total;
    break;
  }
  pretty_save_clean(&indent.save, s.pretty);
  if (! add(&total, s.write_1("]")))
    return total;
  return total;
}

Sw inspect_map (Sink &s, const Map *map)
{
  Sw r = s.write_1("%{");
  if (r < 0)
    return r;
  Sw total = r;
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  for (Uw i = 0; i < map->count; i++) {
    const Tag *key = map->key + i;
    if (key->type == TAG_PSYM) {
      if (! add(&total, inspect_name(s, key->data.psym, false)))
        return total;
    }
    else if (! add(&total, inspect_tag(s, key)) ||
             ! add(&total, s.write_1(" => ")))
      return total;
    if (! add(&total, inspect_tag(s, map->value + i)))
      return total;
    if (i + 1 < map->count && ! add(&total, s.write_1(",\n")))
      return total;
  }
  pretty_save_clean(&indent.save, s.pretty);
  if (! add(&total, s.write_1("}")))
    return total;
  return total;
}

Sw inspect_tuple (Sink &s, const Tuple *tuple)
{
  Sw total = 0;
  if (! add(&total, s.write_1("{")))
    return total;
  for (Uw i = 0; i < tuple->count; i++) {
    if (i && ! add(&total, s.write_1(", ")))
      return total;
    if (! add(&total, inspect_tag(s, tuple->tag + i)))
      return total;
  }
  if (! add(&total, s.write_1("}")))
    return total;
  return total;
}

Sw inspect_struct (Sink &s, const Struct *st)
{
  const char *name = s.counting() ? "buf_inspect_struct_size"
    : "buf_inspect_struct";
  Sw total = 0;
  if (! add(&total, s.write_1("%")))
    return total;
  const StructType *type = st->pstruct_type;
  if (! type || ! sym_is_module(type->module)) {
    err_write_1(name);
    err_puts(": sym_is_module(s->pstruct_type->module)");
    return -1;
  }
  if (! add(&total, s.write_str_without_indent(type->module)) ||
      ! add(&total, s.write_1("{")))
    return total;
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  if (st->data || st->tag) {
    const Map *map = &type->map;
    Uw last = 0;
    for (Uw i = 0; i < map->count; i++)
      if (st->data || compare_tag(st->tag + i, map->value + i))
        last = i;
    for (Uw i = 0; i < map->count; i++) {
      if (! st->data && ! compare_tag(st->tag + i, map->value + i))
        continue;
      const Tag *key = map->key + i;
      if (key->type != TAG_PSYM) {
        err_write_1(name);
        err_write_1(": key type is not a symbol: ");
        err_inspect_tag(key);
        err_write_1(" (");
        err_write_1(tag_type_to_string(key->type));
        err_puts(")");
        return -1;
      }
      Sw r = inspect_name(s, key->data.psym, true);
      if (r < 0)
        return -1;
      total += r;
      if (st->data) {
        const Sym *member_type;
        if (! tag_type_var(map->value + i, &member_type))
          return -1;
        r = inspect_data(s, member_type,
                         static_cast<const char *>(st->data) +
                         type->offset[i]);
      }
      else
        r = inspect_tag(s, st->tag + i);
      if (r < 0)
        return -1;
      total += r;
      if (i < last) {
        if ((r = s.write_1(",\n")) < 0)
          return -1;
        total += r;
      }
    }
  }
  pretty_save_clean(&indent.save, s.pretty);
  if (! add(&total, s.write_1("}")))
    return total;
  return total;
}

Sw inspect_struct_type (Sink &s, const StructType *st)
{
  Sw total = 0;
  if (! add(&total, s.write_1("%StructType{")))
    return total;
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  if (! add(&total, s.write_1("module: ")) ||
      ! add(&total, inspect_sym(s, st->module)) ||
      ! add(&total, s.write_1(",\nmap: ")) ||
      ! add(&total, inspect_map(s, &st->map)) ||
      ! add(&total, s.write_1(",\noffset: ")))
    return total;
  Array offsets;
  Uw count = st->map.count;
  if (! array_init(&offsets, &g_sym_Uw_brackets, 1, &count))
    return -1;
  offsets.data = st->offset;
  Sw r = inspect_array(s, &offsets);
  offsets.data = nullptr;
  array_clean(&offsets);
  if (! add(&total, r) ||
      ! add(&total, s.write_1(",\nsize: ")) ||
      ! add(&total, inspect_uw(s, st->size)) ||
      ! add(&total, s.write_1("}")))
    return total;
  return total;
}

TYX_TWINS(buf_inspect_list, inspect_list(s, v), const List *v)
TYX_TWINS(buf_inspect_list_tag, inspect_list_tag(s, v), const Tag *v)
TYX_TWINS(buf_inspect_plist, inspect_list(s, *v), List * const *v)

Sw buf_inspect_plist_paren (Buf *buf, List * const *list)
{
  return buf_inspect_list_paren(buf, *list);
}
TYX_TWINS(buf_inspect_map, inspect_map(s, v), const Map *v)
TYX_TWINS(buf_inspect_tuple, inspect_tuple(s, v), const Tuple *v)
TYX_TWINS(buf_inspect_struct, inspect_struct(s, v), const Struct *v)
TYX_TWINS(buf_inspect_pstruct, inspect_struct(s, *v), Struct * const *v)
TYX_TWINS(buf_inspect_struct_type, inspect_struct_type(s, v),
          const StructType *v)
TYX_TWINS(buf_inspect_pstruct_type, inspect_struct_type(s, *v),
          StructType * const *v)
