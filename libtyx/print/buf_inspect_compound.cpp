// Printers of lists, maps, tuples, structs and struct types. Lists,
// maps and structs put each element on a line of its own, aligned one
// column right of their opening bracket; tuples stay on one line.
#include "libtyx/compound/array.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_compound.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/arith/compare.h"
#include <type_traits>
#include "libtyx/value/cast_needed.h"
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

// Whether a symbol of this form and size stands as a name bare.
inline bool bare_name (U8 form, Uw n)
{
  return (form & (SYM_FORM_RESERVED | SYM_FORM_ASCII)) == SYM_FORM_ASCII && n;
}

// After reserve of n + 2: the bare name of n bytes and ": ".
template <class S>
inline Sw put_name (S &s, const Sym *sym, Uw n)
{
  if (U8 *d = s.at(); S::writes || d) {
    S::copy_short(d, sym->ptr, n);
    d[n] = ':';
    d[n + 1] = ' ';
  }
  s.advance(n + 2);
  return static_cast<Sw>(n + 2);
}

// A symbol standing as a name before a value: bare, or as a string
// literal when a bare name could not hold it; then ": ".
template <class S>
inline Sw inspect_name (S &s, const Sym *sym, bool without_indent)
{
  U8 form = s.form_of(sym);
  // Fast path: bare ASCII text with room: the text and ": " as one
  // block.
  Uw n = sym->size;
  if (bare_name(form, n) && s.reserve(n + 2))
    return put_name(s, sym, n);
  return s.general([=] (Sink &g) {
    return inspect_name_slow(g, sym, without_indent, form); });
}

// The line end between two entries and the next entry's name; false
// when a piece failed (its result is then in *total). Fast path: the
// line end, the base column's spaces and a bare name with ": " under
// one check of room.
template <class S>
inline bool next_name (S &s, const Sym *sym, Sw *total)
{
  U8 form = s.form_of(sym);
  Uw n = sym->size;
  if (bare_name(form, n) && s.reserve_line_end(2, n + 2)) {
    *total += s.put_line_end(",\n", 2);
    *total += put_name(s, sym, n);
    return true;
  }
  return add(total, s.write_line_end(",\n")) &&
    add(total, inspect_name(s, sym, false));
}

// The general printer of a value, over Sink.
__attribute__((noinline)) Sw inspect_tag_general (Out &s, const Tag *tag)
{
  return s.general([=] (Sink &g) { return inspect_tag(g, tag); });
}

// A fixed-width number in a container over the write-only sink.
template <typename T>
__attribute__((always_inline)) inline Sw fixed_in (Out &s, const Tag *tag,
                                                   T x, bool needed)
{
  bool negative = false;
  U64 m = static_cast<U64>(x);
  if constexpr (std::is_signed_v<T>)
    if (x < 0) {
      negative = true;
      m = 0 - static_cast<U64>(static_cast<S64>(x));
    }
  if (Sw r = put_fixed(s, m, negative, needed))
    return r;
  return inspect_fixed(s, tag);
}

// A value in a list, map or tuple over the write-only sink: the
// values a large text is mostly made of are dispatched here, inline
// in the loops, with the fast paths of the leaves; the containers are
// called out of line.
__attribute__((always_inline)) inline Sw inspect_tag_in (Out &s,
                                                        const Tag *tag)
{
  const tag_data &d = tag->data;
  switch (tag->type) {
  case TAG_PSYM:
    if (Sw r = put_sym(s, d.psym, s.form_of(d.psym)))
      return r;
    return inspect_sym(s, d.psym);
  case TAG_STR:
    if (Sw r = put_str(s, &d.str))
      return r;
    return inspect_str(s, &d.str);
  case TAG_U8:  return fixed_in(s, tag, d.u8, cast_needed_u8(d.u8));
  case TAG_S8:  return fixed_in(s, tag, d.s8, cast_needed_s8(d.s8));
  case TAG_U16: return fixed_in(s, tag, d.u16, cast_needed_u16(d.u16));
  case TAG_S16: return fixed_in(s, tag, d.s16, cast_needed_s16(d.s16));
  case TAG_U32: return fixed_in(s, tag, d.u32, cast_needed_u32(d.u32));
  case TAG_S32: return fixed_in(s, tag, d.s32, cast_needed_s32(d.s32));
  case TAG_U64: return fixed_in(s, tag, d.u64, cast_needed_u64(d.u64));
  case TAG_S64: return fixed_in(s, tag, d.s64, cast_needed_s64(d.s64));
  case TAG_SW: case TAG_UW:
    return inspect_fixed(s, tag);
  case TAG_INTEGER: return inspect_integer(s, &d.integer);
  case TAG_F32:     return inspect_f32(s, d.f32);
  case TAG_F64:     return inspect_f64(s, d.f64);
  case TAG_PLIST:   return inspect_list(s, d.plist);
  case TAG_MAP:     return inspect_map(s, &d.map);
  case TAG_TUPLE:   return inspect_tuple(s, &d.tuple);
  default:          return inspect_tag_general(s, tag);
  }
}

inline Sw inspect_tag_in (Sink &s, const Tag *tag)
{
  return inspect_tag(s, tag);
}

template <class S>
Sw inspect_list_tag_of (S &s, const Tag *tag)
{
  if (tag->type == TAG_TUPLE && tag->data.tuple.count == 2 &&
      tag->data.tuple.tag[0].type == TAG_PSYM) {
    Sw total = 0;
    if (! add(&total, inspect_name(s, tag->data.tuple.tag[0].data.psym,
                                   false)) ||
        ! add(&total, inspect_tag_in(s, tag->data.tuple.tag + 1)))
      return total;
    return total;
  }
  return inspect_tag_in(s, tag);
}

template <class S>
Sw inspect_list_of (S &s, const List *list)
{
  Sw r = s.write_ascii("[");
  if (r <= 0)
    return r;
  Sw total = r;
  IndentHere<S> indent(s);
  for (const List *node = list; node; ) {
    if (! add(&total, inspect_list_tag_of(s, &node->tag)))
      return total;
    if (node->next.type == TAG_PLIST) {
      node = node->next.data.plist;
      if (node && ! add(&total, s.write_line_end(",\n")))
        return total;
      continue;
    }
    if (! add(&total, s.write_ascii(" | ")) ||
        ! add(&total, inspect_tag_in(s, &node->next)))
      return total;
    break;
  }
  indent.restore();
  if (! add(&total, s.write_ascii("]")))
    return total;
  return total;
}

template <class S>
Sw inspect_map_of (S &s, const Map *map)
{
  Sw r = s.write_ascii("%{");
  if (r < 0)
    return r;
  Sw total = r;
  IndentHere<S> indent(s);
  for (Uw i = 0; i < map->count; i++) {
    const Tag *key = map->key + i;
    // Each entry after the first begins with the line end after the
    // one before.
    if (key->type == TAG_PSYM) {
      if (i ? ! next_name(s, key->data.psym, &total)
          : ! add(&total, inspect_name(s, key->data.psym, false)))
        return total;
    }
    else if ((i && ! add(&total, s.write_line_end(",\n"))) ||
             ! add(&total, inspect_tag_in(s, key)) ||
             ! add(&total, s.write_ascii(" => ")))
      return total;
    if (! add(&total, inspect_tag_in(s, map->value + i)))
      return total;
  }
  indent.restore();
  if (! add(&total, s.write_ascii("}")))
    return total;
  return total;
}

template <class S>
Sw inspect_tuple_of (S &s, const Tuple *tuple)
{
  Sw total = 0;
  if (! add(&total, s.write_ascii("{")))
    return total;
  for (Uw i = 0; i < tuple->count; i++) {
    if (i && ! add(&total, s.write_ascii(", ")))
      return total;
    if (! add(&total, inspect_tag_in(s, tuple->tag + i)))
      return total;
  }
  if (! add(&total, s.write_ascii("}")))
    return total;
  return total;
}

} // namespace

Sw inspect_list_tag (Sink &s, const Tag *tag)
{
  return inspect_list_tag_of(s, tag);
}

Sw inspect_list (Sink &s, const List *list)
{
  return inspect_list_of(s, list);
}

__attribute__((noinline)) Sw inspect_list (Out &s, const List *list)
{
  return inspect_list_of(s, list);
}

Sw inspect_map (Sink &s, const Map *map)
{
  return inspect_map_of(s, map);
}

__attribute__((noinline)) Sw inspect_map (Out &s, const Map *map)
{
  return inspect_map_of(s, map);
}

Sw inspect_tuple (Sink &s, const Tuple *tuple)
{
  return inspect_tuple_of(s, tuple);
}

__attribute__((noinline)) Sw inspect_tuple (Out &s, const Tuple *tuple)
{
  return inspect_tuple_of(s, tuple);
}

Sw inspect_tag (Out &s, const Tag *tag)
{
  if (! tag)
    return inspect_tag_general(s, tag);
  return inspect_tag_in(s, tag);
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
