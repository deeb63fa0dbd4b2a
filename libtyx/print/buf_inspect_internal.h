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
#include "libtyx/value/sym_form.h"

/* memcpy without a call for the few bytes most pieces of printed text
 * have: two overlapping moves cover any size in a range. */
struct ShortCopy {
  __attribute__((always_inline)) static void copy_short (U8 *d,
                                                         const char *p,
                                                         Uw n)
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
};

/* The writers every sink shares, over its own primitives: reserve (n)
 * for room, at and advance to write n bytes of ASCII without a newline
 * after reserve, put_line_end, base_column, and the general routes of
 * the Buf writers (general_str, general_str_without_indent,
 * general_character, general_hex) for the pieces the fast paths leave. */
template <class D>
struct SinkOps : ShortCopy {
  D & self () { return static_cast<D &>(*this); }

  /* n bytes of an ascii_run after reserve: the column moves by n. */
  void put_ascii (const char *p, Uw n)
  {
    if (U8 *d = self().at(); D::writes || d)
      copy_short(d, p, n);
    self().advance(n);
  }
  /* After reserve of N - 1 + n + M - 1: the literal `open`, n bytes of
   * an ascii_run and the literal `close`, in one move of the write
   * position and the column. */
  template <Uw N, Uw M>
  __attribute__((always_inline)) void put_ascii_between (
    const char (&open)[N], const char *p, Uw n, const char (&close)[M])
  {
    if (U8 *d = self().at(); D::writes || d) {
      memcpy(d, open, N - 1);
      copy_short(d + N - 1, p, n);
      memcpy(d + N - 1 + n, close, M - 1);
    }
    self().advance(N - 1 + n + M - 1);
  }
  /* Room for a literal line end (one newline, last) and the base
   * column's spaces after it, and extra bytes more; false when the
   * base column is negative, which takes the general route. */
  bool reserve_line_end (Uw n, Uw extra)
  {
    Sw base = self().base_column();
    return base >= 0 && self().reserve(n + static_cast<Uw>(base) + extra);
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
      if (reserve_line_end(n, 0))
        return self().put_line_end(text, n);
    }
    else if (ascii && static_cast<U8>(text[n - 1]) < 0x80 &&
             self().reserve(n)) {
      put_ascii(text, n);
      return static_cast<Sw>(n);
    }
    return write_text(text, n);
  }
  /* write_1 of a literal of ASCII other than a newline, without
   * looking at its bytes. */
  template <Uw N>
  __attribute__((always_inline)) Sw write_ascii (const char (&text)[N])
  {
    if (self().reserve(N - 1)) {
      put_ascii(text, N - 1);
      return static_cast<Sw>(N - 1);
    }
    return write_text(text, N - 1);
  }
  /* write_1 of a literal of ASCII whose one newline is the last byte,
   * without looking at its bytes. */
  template <Uw N>
  __attribute__((always_inline)) Sw write_line_end (const char (&text)[N])
  {
    if (reserve_line_end(N - 1, 0))
      return self().put_line_end(text, N - 1);
    return write_text(text, N - 1);
  }
  Sw write_str (const Str *str)
  {
    if (Sw r = put_text(str->ptr, str->size))
      return r;
    return self().general_str(str);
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
    return self().general_str(&str);
  }
  /* Fast path of write_text, with room: a nonempty ascii_run and at
   * most one newline, at the end, which the base column's spaces
   * follow. 0 leaves the sink untouched for the general route. */
  Sw put_text (const char *p, Uw n)
  {
    Uw run = ascii_run(p, n);
    if (run == n) {
      if (! n || ! self().reserve(n))
        return 0;
      put_ascii(p, n);
      return static_cast<Sw>(n);
    }
    if (run + 1 != n || p[run] != '\n' || ! reserve_line_end(n, 0))
      return 0;
    return self().put_line_end(p, n);
  }
  Sw write_str_without_indent (const Str *str)
  {
    return self().general_str_without_indent(str);
  }
  Sw write_character (Character c)
  {
    // Fast path: ASCII other than a newline, with room.
    if (c < 0x80 && c != '\n' && self().reserve(1)) {
      if (U8 *d = self().at(); D::writes || d)
        *d = static_cast<U8>(c);
      self().advance(1);
      return 1;
    }
    return self().general_character(c);
  }
  /* n bytes of an ascii_run, as n write_character calls would write
   * them: with room as one block. */
  Sw write_characters (const char *p, Uw n)
  {
    if (self().reserve(n)) {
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
    return self().general_hex(byte);
  }
};

struct Sink : SinkOps<Sink> {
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
   * callback, so that put needs no check and no flush is due; a
   * counting sink always has room. */
  __attribute__((always_inline)) bool reserve (Uw n) const
  {
    return *wpos + n <= limit;
  }
  /* Where the next bytes go, NULL when counting; after reserve of n,
   * n bytes of ASCII other than a newline written there are taken in
   * by advance (n), which moves the column by n. */
  static constexpr bool writes = false;
  U8 * at () const { return buf ? buf->ptr + buf->wpos : nullptr; }
  __attribute__((always_inline)) void advance (Uw n)
  {
    if (buf)
      buf->wpos += n;
    pretty->column += static_cast<Sw>(n);
  }
  Sw base_column () const { return pretty->base_column; }
  Sw column () const { return pretty->column; }
  U8 form_of (const Sym *sym) const { return sym_form(sym); }
  void set_base_column (Sw column) { pretty->base_column = column; }
  static constexpr Uw g_zero = 0;

  /* After reserve_line_end: n bytes of ASCII whose one newline is the
   * last, and the base column's spaces. */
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
  Sw general_str (const Str *str)
  {
    return buf ? buf_write_str(buf, str) : buf_write_str_size(pretty, str);
  }
  Sw general_str_without_indent (const Str *str)
  {
    return buf ? buf_write_str_without_indent(buf, str)
      : buf_write_str_without_indent_size(pretty, str);
  }
  Sw general_character (Character c)
  {
    return buf ? buf_write_character_utf8(buf, c)
      : buf_write_character_utf8_size(pretty, c);
  }
  Sw general_hex (const U8 *byte)
  {
    return buf ? buf_u8_to_hex(buf, byte) : buf_u8_to_hex_size(pretty, byte);
  }
  /* A printer over Sink, for the sinks that share the templates. */
  template <class F>
  Sw general (F f) { return f(*this); }
};

/* The write-only sink of a Buf without a flush callback, for the
 * printers written as templates over their sink: the write position,
 * the end of the buffer, the start of the line (the column is the
 * distance from it) and the base column are kept here while printing,
 * so that a piece with room is a copy and a move of one pointer. The
 * Buf is brought up to date (sync) before any general route and read
 * again (load) after it. */
struct Out : SinkOps<Out> {
  Buf *buf;
  U8 *p;
  U8 *end;
  U8 *line;
  Sw base;
  SymFormCache *forms;

  /* For a Buf without a flush callback whose write position is within
   * its size. */
  explicit Out (Buf *b) : buf(b), forms(sym_form_cache()) { load(); }

  static bool fits (const Buf *b) { return ! b->flush && b->wpos <= b->size; }

  void load ()
  {
    p = buf->ptr + buf->wpos;
    end = buf->ptr + buf->size;
    line = p - buf->pretty.column;
    base = buf->pretty.base_column;
  }
  void sync ()
  {
    buf->wpos = static_cast<Uw>(p - buf->ptr);
    buf->pretty.column = static_cast<Sw>(p - line);
    buf->pretty.base_column = base;
  }

  bool counting () const { return false; }
  __attribute__((always_inline)) bool reserve (Uw n) const
  {
    return n <= static_cast<Uw>(end - p);
  }
  static constexpr bool writes = true;
  U8 * at () const { return p; }
  __attribute__((always_inline)) void advance (Uw n) { p += n; }
  Sw base_column () const { return base; }
  Sw column () const { return static_cast<Sw>(p - line); }
  /* Through the thread's cache, asked for once per printed value. */
  U8 form_of (const Sym *sym) const { return sym_form_cached(forms, sym); }
  void set_base_column (Sw column) { base = column; }
  __attribute__((always_inline)) Sw put_line_end (const char *text, Uw n)
  {
    memcpy(p, text, n);
    fill_spaces(p + n, static_cast<Uw>(base));
    p += n + static_cast<Uw>(base);
    line = p - base;
    return static_cast<Sw>(n) + base;
  }
  /* A printer over Sink on the Buf itself; out of line, as the route
   * that fast paths leave. */
  template <class F>
  __attribute__((noinline)) Sw general (F f)
  {
    sync();
    Sink s(buf);
    Sw r = f(s);
    load();
    return r;
  }
  Sw general_str (const Str *str)
  {
    return general([str] (Sink &g) { return buf_write_str(g.buf, str); });
  }
  Sw general_str_without_indent (const Str *str)
  {
    return general([str] (Sink &g) {
      return buf_write_str_without_indent(g.buf, str); });
  }
  Sw general_character (Character c)
  {
    return general([c] (Sink &g) {
      return buf_write_character_utf8(g.buf, c); });
  }
  Sw general_hex (const U8 *byte)
  {
    return general([byte] (Sink &g) { return buf_u8_to_hex(g.buf, byte); });
  }
};

/* The decimal digits of x written backwards, two at a time, ending
 * just before end; answers where they start. */
__attribute__((always_inline)) inline char * format_decimal (U64 x,
                                                             char *end)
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

/* The fast paths of the symbol, string and fixed-width number
 * printers, inline for the write-only sink's dispatch: each answers
 * 0, leaving the sink untouched, where the general printer is due. */

/* Whether 8 bytes are all plain, as a string literal holds them: no
 * byte below 0x20 or above 0x7E, and none equal to either quote. */
inline bool plain_word (U64 w)
{
  constexpr U64 ones = 0x0101010101010101ull;
  U64 quote = w ^ (ones * '"');
  U64 backslash = w ^ (ones * '\\');
  U64 odd = ((w - ones * 0x20) & ~w) | (w + ones) | w |
    ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash);
  return ! (odd & (ones * 0x80));
}

/* all_plain of a text longer than a word. */
bool all_plain_long (const char *p, Uw n);

/* Whether all n bytes at p are plain, in overlapping words: a short
 * text in one word (its two halves, or its first, middle and last
 * bytes with plain filler). */
inline bool all_plain (const char *p, Uw n)
{
  U64 w;
  if (n > 8)
    return all_plain_long(p, n);
  if (n == 8)
    memcpy(&w, p, 8);
  else if (n >= 4) {
    U32 low, high;
    memcpy(&low, p, 4);
    memcpy(&high, p + n - 4, 4);
    w = low | static_cast<U64>(high) << 32;
  }
  else if (n)
    w = 0x6161616161000000ull | static_cast<U8>(p[0]) |
      static_cast<U64>(static_cast<U8>(p[n / 2])) << 8 |
      static_cast<U64>(static_cast<U8>(p[n - 1])) << 16;
  else
    return true;
  return plain_word(w);
}

/* A symbol of bare ASCII text with room: ":" and the text as one
 * block. */
template <class S>
__attribute__((always_inline)) inline Sw put_sym (S &s, const Sym *sym,
                                                  U8 form)
{
  Uw n = sym->size;
  constexpr U8 other = SYM_FORM_RESERVED | SYM_FORM_MODULE |
    SYM_FORM_ARRAY_TYPE;
  if ((form & (other | SYM_FORM_ASCII)) == SYM_FORM_ASCII && n &&
      s.reserve(n + 1)) {
    s.put_ascii_between(":", sym->ptr, n, "");
    return static_cast<Sw>(n) + 1;
  }
  return 0;
}

/* A string of plain ASCII only, with room: the quoted text as one
 * block. */
template <class S>
__attribute__((always_inline)) inline Sw put_str (S &s, const Str *str)
{
  Uw n = str->size;
  if (all_plain(str->ptr, n) && s.reserve(n + 2)) {
    s.put_ascii_between("\"", str->ptr, n, "\"");
    return static_cast<Sw>(n) + 2;
  }
  return 0;
}

/* A fixed-width number of magnitude m, with "-" first when negative,
 * that needs no cast prefix, with room: formatted straight into the
 * buffer once its digits are counted. */
template <class S>
__attribute__((always_inline)) inline Sw put_fixed (S &s, U64 m,
                                                    bool negative,
                                                    bool needed)
{
  // One digit, the most common case in containers, without counting.
  bool one = m < 10;
  Uw n = (one ? 1 : decimal_digits(m)) + negative;
  if (needed || ! s.reserve(n))
    return 0;
  if (U8 *d = s.at(); S::writes || d) {
    char *p = reinterpret_cast<char *>(d + n);
    if (one)
      *--p = static_cast<char>('0' + m);
    else
      p = format_decimal(m, p);
    if (negative)
      p[-1] = '-';
  }
  s.advance(n);
  return static_cast<Sw>(n);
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

/* The base column, put back on every return, in the printers written
 * as templates over their sink; the base column starts at the current
 * column. */
template <class S>
struct IndentHere {
  S &sink;
  Sw saved;
  explicit IndentHere (S &s) : sink(s), saved(s.base_column())
  {
    // As pretty_indent_from_column(pretty, 0).
    if (Sw column = s.column(); column >= 0)
      s.set_base_column(column);
  }
  void restore () { sink.set_base_column(saved); }
  ~IndentHere () { restore(); }
  IndentHere (const IndentHere &) = delete;
  IndentHere & operator= (const IndentHere &) = delete;
};

/* The printers over the write-only sink: the values a large printed
 * text is mostly made of; inspect_tag(Out &) takes the general
 * printer over Sink for the others. */
Sw inspect_tag (Out &s, const Tag *tag);
Sw inspect_sym (Out &s, const Sym *sym);
Sw inspect_str (Out &s, const Str *str);
Sw inspect_integer (Out &s, const Integer *i);
Sw inspect_f32 (Out &s, F32 x);
Sw inspect_f64 (Out &s, F64 x);
Sw inspect_fixed (Out &s, const Tag *tag);
Sw inspect_list (Out &s, const List *list);
Sw inspect_map (Out &s, const Map *map);
Sw inspect_tuple (Out &s, const Tuple *tuple);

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
