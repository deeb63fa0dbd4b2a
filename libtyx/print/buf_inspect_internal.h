/* tyx: the one writing path of the printers and their size twins;
 * not exported. A printer is written once over a Sink, which either
 * writes into a Buf (moving its Pretty) or only moves a Pretty and
 * counts, so a twin cannot drift from its printer. */
#ifndef TYX_BUF_INSPECT_INTERNAL_H
#define TYX_BUF_INSPECT_INTERNAL_H

#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/pretty.h"
#include "libtyx/base/types.h"

struct Sink {
  Buf *buf;          // NULL when only counting
  Pretty *pretty;

  explicit Sink (Buf *b) : buf(b), pretty(&b->pretty) {}
  explicit Sink (Pretty *p) : buf(nullptr), pretty(p) {}

  bool counting () const { return ! buf; }

  Sw write_1 (const char *text)
  {
    return buf ? buf_write_1(buf, text) : buf_write_1_size(pretty, text);
  }
  Sw write_str (const Str *str)
  {
    return buf ? buf_write_str(buf, str) : buf_write_str_size(pretty, str);
  }
  Sw write_str_without_indent (const Str *str)
  {
    return buf ? buf_write_str_without_indent(buf, str)
      : buf_write_str_without_indent_size(pretty, str);
  }
  Sw write_character (Character c)
  {
    return buf ? buf_write_character_utf8(buf, c)
      : buf_write_character_utf8_size(pretty, c);
  }
  Sw write_hex (const U8 *byte)
  {
    return buf ? buf_u8_to_hex(buf, byte) : buf_u8_to_hex_size(pretty, byte);
  }
};

/* The exported printer `name` over a Buf and its twin name_size over a
 * Pretty, defined together from the one body `call` over the Sink `s`;
 * the parameters after the Buf or the Pretty follow the call. */
#define TYX_TWINS(name, call, ...)                                      \
  Sw name (Buf *buf, __VA_ARGS__) { Sink s(buf); return call; }         \
  Sw name ## _size (Pretty *pretty, __VA_ARGS__)                        \
  { Sink s(pretty); return call; }

/* A saved write position for the all-or-nothing printers; a counting
 * sink has nothing to roll back. */
struct SinkSave {
  Sink &sink;
  BufSave save;
  explicit SinkSave (Sink &s) : sink(s)
  {
    if (sink.buf)
      buf_save_init(sink.buf, &save);
  }
  ~SinkSave ()
  {
    if (sink.buf)
      buf_save_clean(sink.buf, &save);
  }
  void restore ()
  {
    if (sink.buf)
      buf_save_restore_wpos(sink.buf, &save);
  }
  SinkSave (const SinkSave &) = delete;
  SinkSave & operator= (const SinkSave &) = delete;
};

/* The base column, put back on every return. */
struct SinkIndent {
  Pretty *pretty;
  PrettySave save;
  explicit SinkIndent (Sink &s) : pretty(s.pretty)
  {
    pretty_save_init(&save, pretty);
  }
  ~SinkIndent () { pretty_save_clean(&save, pretty); }
  SinkIndent (const SinkIndent &) = delete;
  SinkIndent & operator= (const SinkIndent &) = delete;
};

/* The printers over a sink, shared between the printer sources. */
Sw inspect_tag (Sink &s, const Tag *tag);
Sw inspect_call (Sink &s, const Call *call);
Sw inspect_sym (Sink &s, const Sym *sym);
Sw inspect_paren_sym (Sink &s, const Sym *sym);
Sw inspect_ident_sym (Sink &s, const Sym *sym);
Sw inspect_str (Sink &s, const Str *str);
Sw inspect_bool (Sink &s, Bool b);
Sw inspect_character (Sink &s, Character c);
Sw inspect_integer (Sink &s, const Integer *i);
Sw inspect_ratio (Sink &s, const Ratio *r);
Sw inspect_complex (Sink &s, const Complex *c);
Sw inspect_f32 (Sink &s, F32 x);
Sw inspect_f64 (Sink &s, F64 x);
Sw inspect_fixed (Sink &s, const Tag *tag);
Sw inspect_sw_decimal (Sink &s, Sw x);
Sw inspect_s32_decimal (Sink &s, S32 x);
Sw inspect_s64_decimal (Sink &s, S64 x);
Sw inspect_u8_hexadecimal_pad (Sink &s, U8 width, Character fill, U8 x);
Sw inspect_ident (Sink &s, const Ident *ident);
Sw inspect_do_block (Sink &s, const Block *block);
Sw inspect_do_block_inner (Sink &s, const Block *block);
Sw inspect_callable (Sink &s, const Callable *callable);
Sw inspect_quote (Sink &s, const Quote *quote);
Sw inspect_unquote (Sink &s, const Unquote *unquote);
Sw inspect_match (Sink &s, const Call *call);
Sw inspect_uw (Sink &s, Uw x);
Sw inspect_list (Sink &s, const List *list);
Sw inspect_list_tag (Sink &s, const Tag *tag);
Sw inspect_map (Sink &s, const Map *map);
Sw inspect_tuple (Sink &s, const Tuple *tuple);
Sw inspect_struct (Sink &s, const Struct *st);
Sw inspect_struct_type (Sink &s, const StructType *st);
Sw inspect_array (Sink &s, const Array *a);
Sw inspect_array_data (Sink &s, const Array *a);
Sw inspect_pointer (Sink &s, const Pointer *p);
Sw inspect_ptr (Sink &s, void * const *p);
Sw inspect_ptr_free (Sink &s, void * const *p);
Sw inspect_ptag (Sink &s, Tag * const *p);
Sw inspect_pfacts (Sink &s, Facts * const *p);
Sw inspect_var (Sink &s, const Var *var);
Sw inspect_cow (Sink &s, Cow *cow);
Sw inspect_time (Sink &s, const Time *time);
Sw inspect_data (Sink &s, const Sym *type, const void *data);

/* One line of a facts log: the operation ("add" or "remove"), a
 * space, the fact and a line end; all or nothing. */
Sw buf_inspect_fact_line (Buf *buf, const char *operation,
                          const Fact *fact);

/* Adds a piece's result to a total; false when the piece failed (its
 * result is then in *total). */
inline bool add (Sw *total, Sw r)
{
  if (r < 0) {
    *total = r;
    return false;
  }
  *total += r;
  return true;
}

#endif
