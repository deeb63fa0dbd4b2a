/* tyx: the one writing path of the printers and their size twins;
 * not exported. A printer is written once over a Sink, which either
 * writes into a Buf (moving its Pretty) or only moves a Pretty and
 * counts, so a twin cannot drift from its printer. */
#ifndef TYX_BUF_INSPECT_INTERNAL_H
#define TYX_BUF_INSPECT_INTERNAL_H

#include <cstring>
#include "libtyx/buf/ascii_run.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/pretty.h"
#include "libtyx/base/types.h"

struct Sink {
  Buf *buf;          // NULL when only counting
  Pretty *pretty;
  /* What reserve asks, worked out once: the write position (a zero
   * when counting) must stay within the limit, the size of a Buf
   * without a flush callback, 0 for one with it, and no limit when
   * counting. A Buf's size and callback do not change while printing. */
  const Uw *wpos;
  Uw limit;

  explicit Sink (Buf *b) : buf(b), pretty(&b->pretty), wpos(&b->wpos),
                           limit(b->flush ? 0 : b->size) {}
  explicit Sink (Pretty *p) : buf(nullptr), pretty(p), wpos(&g_zero),
                              limit(~Uw(0)) {}

  bool counting () const { return ! buf; }

  /* Fast path: room for n more bytes in a Buf without a flush
   * callback, so that put_ascii needs no check and no flush is due; a
   * counting sink always has room. */
  __attribute__((always_inline)) bool reserve (Uw n) const
  {
    return *wpos + n <= limit;
  }
  /* n bytes of an ascii_run after reserve: the column moves by n. */
  void put_ascii (const char *p, Uw n)
  {
    if (buf) {
      copy_short(buf->ptr + buf->wpos, p, n);
      buf->wpos += n;
    }
    pretty->column += static_cast<Sw>(n);
  }
  /* After reserve of N - 1 + n + M - 1: the literal `open`, n bytes of
   * an ascii_run and the literal `close`, in one move of the write
   * position and the column. */
  template <Uw N, Uw M>
  void put_ascii_between (const char (&open)[N], const char *p, Uw n,
                          const char (&close)[M])
  {
    if (buf) {
      U8 *d = buf->ptr + buf->wpos;
      memcpy(d, open, N - 1);
      copy_short(d + N - 1, p, n);
      memcpy(d + N - 1 + n, close, M - 1);
      buf->wpos += N - 1 + n + M - 1;
    }
    pretty->column += static_cast<Sw>(N - 1 + n + M - 1);
  }
  /* memcpy without a call for the few bytes most pieces of printed
   * text have: two overlapping moves cover any size in a range. */
  static constexpr Uw g_zero = 0;

  static void copy_short (U8 *d, const char *p, Uw n)
  {
    if (n >= 8 && n <= 16) {
      U64 a, b;
      memcpy(&a, p, 8);
      memcpy(&b, p + n - 8, 8);
      memcpy(d, &a, 8);
      memcpy(d + n - 8, &b, 8);
    }
    else if (n >= 4 && n < 8) {
      U32 a, b;
      memcpy(&a, p, 4);
      memcpy(&b, p + n - 4, 4);
      memcpy(d, &a, 4);
      memcpy(d + n - 4, &b, 4);
    }
    else if (n && n < 4) {
      d[0] = static_cast<U8>(p[0]);
      d[n / 2] = static_cast<U8>(p[n / 2]);
      d[n - 1] = static_cast<U8>(p[n - 1]);
    }
    else if (n)
      copy_long(d, p, n);
  }
  /* Out of line: a caller's short text never takes this branch. */
  __attribute__((noinline)) static void copy_long (U8 *d, const char *p,
                                                   Uw n)
  {
    memcpy(d, p, n);
  }

  /* Inlined, so that for a literal the length and the test below are
   * worked out when compiling. */
  __attribute__((always_inline)) Sw write_1 (const char *text)
  {
    if (! text)
      return -1;
    Uw n = strlen(text);
    // Fast path: ASCII other than a newline, with room; or so ending
    // with one newline, which the base column's spaces follow.
    bool ascii = n > 0;
    for (Uw i = 0; i + 1 < n; i++)
      if (static_cast<U8>(text[i]) >= 0x80 || text[i] == '\n')
        ascii = false;
    if (ascii && text[n - 1] == '\n') {
      Sw base = pretty->base_column;
      if (base >= 0 && reserve(n + static_cast<Uw>(base)))
        return put_line_end(text, n);
    }
    else if (ascii && static_cast<U8>(text[n - 1]) < 0x80 &&
             reserve(n)) {
      put_ascii(text, n);
      return static_cast<Sw>(n);
    }
    return write_text(text, n);
  }
  Sw write_str (const Str *str)
  {
    if (Sw r = put_text(str->ptr, str->size))
      return r;
    return buf ? buf_write_str(buf, str) : buf_write_str_size(pretty, str);
  }
  /* The n bytes at p as write_str writes them. */
  Sw write_text (const char *p, Uw n)
  {
    if (Sw r = put_text(p, n))
      return r;
    Str str;
    str.free = nullptr;
    str.size = static_cast<U32>(n);
    str.ptr = p;
    return buf ? buf_write_str(buf, &str) : buf_write_str_size(pretty, &str);
  }
  /* Fast path of write_text, with room: a nonempty ascii_run and at
   * most one newline, at the end, which the base column's spaces
   * follow. 0 leaves the sink untouched for the general route. */
  Sw put_text (const char *p, Uw n)
  {
    Uw run = ascii_run(p, n);
    if (run == n) {
      if (! n || ! reserve(n))
        return 0;
      put_ascii(p, n);
      return static_cast<Sw>(n);
    }
    Sw base = pretty->base_column;
    if (run + 1 != n || p[run] != '\n' || base < 0 ||
        ! reserve(n + static_cast<Uw>(base)))
      return 0;
    return put_line_end(p, n);
  }
  /* After reserve of n and the base column: n bytes of ASCII whose
   * one newline is the last, and the base column's spaces. */
  __attribute__((always_inline)) Sw put_line_end (const char *p, Uw n)
  {
    Sw base = pretty->base_column;
    if (buf) {
      memcpy(buf->ptr + buf->wpos, p, n);
      fill_spaces(buf->ptr + buf->wpos + n, static_cast<Uw>(base));
      buf->wpos += n + static_cast<Uw>(base);
    }
    pretty->column = base;
    return static_cast<Sw>(n) + base;
  }
  Sw write_str_without_indent (const Str *str)
  {
    return buf ? buf_write_str_without_indent(buf, str)
      : buf_write_str_without_indent_size(pretty, str);
  }
  Sw write_character (Character c)
  {
    // Fast path: ASCII other than a newline, with room.
    if (c < 0x80 && c != '\n' && reserve(1)) {
      char byte = static_cast<char>(c);
      put_ascii(&byte, 1);
      return 1;
    }
    return buf ? buf_write_character_utf8(buf, c)
      : buf_write_character_utf8_size(pretty, c);
  }
  /* n bytes of an ascii_run, as n write_character calls would write
   * them: with room as one block. */
  Sw write_characters (const char *p, Uw n)
  {
    if (reserve(n)) {
      put_ascii(p, n);
      return static_cast<Sw>(n);
    }
    for (Uw i = 0; i < n; i++) {
      Sw r = write_character(static_cast<U8>(p[i]));
      if (r <= 0)
        return r;
    }
    return static_cast<Sw>(n);
  }
  Sw write_hex (const U8 *byte)
  {
    return buf ? buf_u8_to_hex(buf, byte) : buf_u8_to_hex_size(pretty, byte);
  }
};

/* The decimal digits of x written backwards, two at a time, ending
 * just before end; answers where they start. */
inline char * format_decimal (U64 x, char *end)
{
  static constexpr char pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233"
    "34353637383940414243444546474849505152535455565758596061626364656667"
    "6869707172737475767778798081828384858687888990919293949596979899";
  while (x >= 100) {
    U64 q = x / 100;
    end -= 2;
    memcpy(end, pairs + 2 * (x - 100 * q), 2);
    x = q;
  }
  if (x >= 10) {
    end -= 2;
    memcpy(end, pairs + 2 * x, 2);
  }
  else
    *--end = static_cast<char>('0' + x);
  return end;
}

/* The number of decimal digits of x: the power of ten below its
 * highest bit, and one more when x reaches the next. */
inline Uw decimal_digits (U64 x)
{
  static constexpr U64 pow10[] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull,
    10000000ull, 100000000ull, 1000000000ull, 10000000000ull,
    100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull,
    100000000000000000ull, 1000000000000000000ull,
    10000000000000000000ull};
  if (! x)
    return 1;
  Uw t = static_cast<Uw>(64 - __builtin_clzll(x)) * 1233 >> 12;
  return t + (x >= pow10[t]);
}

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
/* The text of a float as the printer writes it after its cast prefix,
 * NUL-terminated into form (float_form_max bytes); answers its
 * length. */
constexpr Uw float_form_max = 64;
Uw float_form (char *form, F32 x);
Uw float_form (char *form, F64 x);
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
