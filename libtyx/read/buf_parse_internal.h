/* tyx: what the readers share: the saved position every parse
 * operation keeps in its own activation, the tag wrappers, the move
 * of a record read on the stack to the heap, the name helpers, the
 * byte tables and fast paths, and what is read ahead so that each form
 * is read once; not exported. */
#ifndef TYX_BUF_PARSE_INTERNAL_H
#define TYX_BUF_PARSE_INTERNAL_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include "libtyx/base/alloc.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/read/parse_ascii.h"
#include "libtyx/base/types.h"

/* The saved position of one parse operation, pushed on the Buf's save
 * stack for the operation's lifetime. Every parse operation keeps one,
 * so the stack operations of buf_save.h are written out here inline,
 * with the same effect. */
struct ParseSave {
  Buf *buf;
  BufSave save;
  explicit ParseSave (Buf *b) : buf(b)
  {
    save.next = buf->save;
    save.line = buf->line;
    save.rpos = buf->rpos;
    save.wpos = buf->wpos;
    // The destructor pops it again, which the compiler cannot see
    // through every inlining.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#pragma GCC diagnostic ignored "-Wdangling-pointer"
    buf->save = &save;
#pragma GCC diagnostic pop
  }
  ~ParseSave () { buf->save = save.next; }
  // Rolls the read position back and answers r.
  Sw fail (Sw r)
  {
    restore();
    return r;
  }
  void restore ()
  {
    buf->line = save.line;
    buf->rpos = save.rpos;
  }
  void update ()
  {
    save.line = buf->line;
    save.rpos = buf->rpos;
    save.wpos = buf->wpos;
  }
  ParseSave (const ParseSave &) = delete;
  ParseSave & operator= (const ParseSave &) = delete;
};

/* The answer of a reader whose text stops at the end of the input:
 * no match there, so that the readers tried after it read the text
 * another way (a type name in brackets that ends the input is that
 * name in brackets, not a cast of nothing); r itself elsewhere. */
inline Sw parse_no_match_at_end (const Buf *buf, Sw r)
{
  return r < 0 && buf->rpos >= buf->wpos ? 0 : r;
}

/* How deep forms may nest in the text read, counted in the levels that
 * a ParseDepth marks. Deep enough for any program written by hand (a
 * form nested a thousand deep reads), and shallow enough that reading,
 * evaluating and releasing what was read fit the stack. */
constexpr Uw parse_depth_max = 5000;

/* The reader's nesting on this thread: the levels open, whether one
 * was refused (until the outermost ends), and the lowest stack address
 * a level may reach (all ones until it is found). Initial-exec: the
 * library is linked, not loaded late, and every form read reaches
 * them. */
extern thread_local Uw g_parse_depth
  __attribute__((tls_model("initial-exec")));
extern thread_local bool g_parse_depth_refused
  __attribute__((tls_model("initial-exec")));
extern thread_local uintptr_t g_parse_stack_floor
  __attribute__((tls_model("initial-exec")));

/* The general route of ParseDepth::refused: finds the stack floor when
 * it is not known yet, and reports a level refused. */
bool parse_depth_refuse (const char *who, uintptr_t frame);

/* One level of nesting of the reader on this thread, held while a form,
 * an operand or an array level is read inside another. The level past
 * parse_depth_max is refused with the report "<who>: depth > <max>",
 * and one that would leave less than a reserve of the thread's stack
 * with "<who>: stack exhausted"; its reader answers -1 like any reader
 * that fails on its text. */
class ParseDepth {
public:
  ParseDepth () { g_parse_depth++; }
  ~ParseDepth ()
  {
    if (! --g_parse_depth)
      g_parse_depth_refused = false;
  }
  ParseDepth (const ParseDepth &) = delete;
  ParseDepth & operator= (const ParseDepth &) = delete;
  // Whether this level is one too many; reported when it is.
  bool refused (const char *who) const
  {
    uintptr_t frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    if (! g_parse_depth_refused && g_parse_depth <= parse_depth_max &&
        frame >= g_parse_stack_floor)
      return false;
    return parse_depth_refuse(who, frame);
  }
};

/* Whether a level was refused in the form being read: every form
 * around it then fails. */
bool parse_depth_refusing ();

/* The excerpt of the text around the read position (err_inspect_buf),
 * reported by a reader that gives up; left out while a refused depth
 * unwinds, where every level would repeat the same text. */
void parse_report_excerpt (Buf *buf);


/* Steps over one ASCII byte at the read position, counting lines and
 * columns as reading it as a character does. */
inline void parse_skip_ascii (Buf *buf, U8 byte)
{
  buf->rpos++;
  if (buf->line < 0)
    return;
  if (byte == '\n') {
    buf->line++;
    buf->pretty.column = 0;
  }
  else
    buf->pretty.column++;
}

/* Steps over the ASCII bytes from the read position up to end, none
 * of them a newline, counting columns as parse_skip_ascii does. */
inline void parse_skip_ascii_line (Buf *buf, Uw end)
{
  if (buf->line >= 0)
    buf->pretty.column += static_cast<Sw>(end - buf->rpos);
  buf->rpos = end;
}

/* Steps over the ASCII bytes from the read position up to end,
 * counting lines and columns as parse_skip_ascii does. */
inline void parse_skip_ascii_to (Buf *buf, Uw end)
{
  if (buf->line >= 0) {
    const U8 *p = buf->ptr;
    Sw line = buf->line;
    Sw column = buf->pretty.column;
    for (Uw i = buf->rpos; i < end; i++) {
      if (p[i] == '\n') {
        line++;
        column = 0;
      }
      else
        column++;
    }
    buf->line = line;
    buf->pretty.column = column;
  }
  buf->rpos = end;
}

/* Where an answer read ahead lies in the text, kept as offsets from a
 * saved position (the anchor) that a refill moves with the text: its
 * start and end, the line and column at its end, and the answer. */
struct ReadSpan {
  Uw start = 0;
  Uw end = 0;
  Sw line = 0;
  Sw column = 0;
  Sw result = 0;
  void begin (const Buf *buf, const BufSave &anchor)
  {
    start = buf->rpos - anchor.rpos;
  }
  void finish (const Buf *buf, const BufSave &anchor, Sw r)
  {
    result = r;
    end = buf->rpos - anchor.rpos;
    line = buf->line;
    column = buf->pretty.column;
  }
  bool starts_here (const Buf *buf, const BufSave &anchor) const
  {
    return buf->rpos == anchor.rpos + start;
  }
  // Moves the read position past the answer, as reading it would,
  // and answers it.
  Sw replay (Buf *buf, const BufSave &anchor) const
  {
    if (result > 0) {
      buf->rpos = anchor.rpos + end;
      buf->line = line;
      buf->pretty.column = column;
    }
    return result;
  }
};

/* The identifier at one position, read once for the readers that try
 * it there in turn: special operators, index and member access,
 * prefix operators, calls and plain identifiers all begin by reading
 * it. buf_parse_tag_primary keeps one open, on the stack, while its
 * levels try them. A name read without interning that was not yet a
 * symbol is kept as unknown, which stays true for what those readers
 * ask: every operator and special operator is a symbol before reading
 * starts. */
class IdentAhead {
public:
  explicit IdentAhead (Buf *buf);
  ~IdentAhead ();
  IdentAhead (const IdentAhead &) = delete;
  IdentAhead & operator= (const IdentAhead &) = delete;

private:
  friend Sw parse_ident (Buf *buf, Ident *dest, bool intern);
  friend Sw parse_ident_read (Buf *buf, Ident *dest, bool intern,
                              IdentAhead *a);
  Buf *buf_;
  IdentAhead *outer_;
  ParseSave anchor_;
  bool held_ = false;
  ReadSpan span_;
  Ident ident_ = {};
};

/* The characters of a bare name moved into `name` (ASCII a byte at a
 * time) while they may go on an identifier (ident) or a symbol, the
 * first one untested when first_taken is set; answers the bytes read,
 * or a negative count when the name outgrows `name` or a read fails,
 * which leaves the read position for the caller to restore. */
Sw parse_name_into (Buf *buf, Buf *name, bool ident, bool first_taken);

/* A string literal read as buf_parse_str reads it, its text interned:
 * the symbol into *dest, without a copy of the text on the heap. */
Sw parse_str_sym (Buf *buf, const Sym **dest);

/* An identifier, interned or, when intern is false, only looked up
 * (see parse_ident_find). */
Sw parse_ident (Buf *buf, Ident *dest, bool intern);

/* Fast paths of the readers of comments, white space and one-byte
 * literals, for an ASCII byte already in the block; each answers as
 * the reader it stands for, which it calls for anything else. */
inline Sw parse_comments (Buf *buf)
{
  if (buf->rpos < buf->wpos) {
    U8 byte = buf->ptr[buf->rpos];
    if (byte < 0x80 && byte != '#' && ! g_parse_ascii.space[byte])
      return 0;
  }
  return buf_parse_comments(buf);
}

/* White space (with newlines when asked) that ends on an ASCII byte
 * inside the block, skipped a byte at a time; other text goes to the
 * Buf reader. */
Sw parse_skip_spaces (Buf *buf, bool newline);

inline Sw parse_spaces (Buf *buf)
{
  if (buf->rpos < buf->wpos) {
    U8 byte = buf->ptr[buf->rpos];
    if (byte < 0x80 && ! g_parse_ascii.space[byte])
      return 0;
  }
  return parse_skip_spaces(buf, true);
}

inline Sw parse_spaces_but_newline (Buf *buf)
{
  if (buf->rpos < buf->wpos) {
    U8 byte = buf->ptr[buf->rpos];
    if (byte < 0x80 && (byte == '\n' || ! g_parse_ascii.space[byte]))
      return 0;
  }
  return parse_skip_spaces(buf, false);
}

/* buf_read_1, its answer 0 at once where the first byte, in the
 * block, is not the text's. */
inline Sw parse_read_text (Buf *buf, const char *text)
{
  if (text[0] && buf->rpos < buf->wpos && buf->wpos <= buf->size &&
      buf->ptr[buf->rpos] != static_cast<U8>(text[0]))
    return 0;
  return buf_read_1(buf, text);
}

/* buf_read_1 of a text of one ASCII byte other than a newline. */
inline Sw parse_read_1 (Buf *buf, const char *text)
{
  if (buf->rpos < buf->wpos && buf->wpos <= buf->size) {
    U8 byte = buf->ptr[buf->rpos];
    if (byte != static_cast<U8>(text[0]))
      return 0;
    parse_skip_ascii(buf, byte);
    return 1;
  }
  return buf_read_1(buf, text);
}

/* An identifier read without interning: a module or name that is not
 * yet a symbol leaves both symbols null, and the symbol table as it
 * was. Same answers as buf_parse_ident and buf_peek_ident. */
Sw parse_ident_find (Buf *buf, Ident *dest);
Sw peek_ident_find (Buf *buf, Ident *dest);

/* Fast path: whether the text at the read position certainly names no
 * operator of the current table, seen from its first byte with no
 * name read. Only an ASCII byte that begins no operator's name is
 * certain; an upper-case letter (a module prefix), "_" (a quoted name)
 * and other bytes answer false. */
bool parse_no_operator_here (const Buf *buf);

/* After a first operand of r bytes, read into *form: the rest of an
 * operator expression when a binary operator follows, *form becoming
 * the whole call. Answers the form's count, or a negative error with
 * *form released and the read position left for the caller to
 * restore. */
Sw parse_operand_rest (Buf *buf, Tag *form, Sw r);

/* A form: a first operand, then the rest of an operator expression
 * when a binary operator follows; the operand is read once either way.
 * Same answers as buf_parse_pcall_op followed, on 0, by
 * buf_parse_tag_primary. */
Sw parse_expression (Buf *buf, Tag *dest);

/* A form read while trying one construct and given back when that
 * construct failed: the next buf_parse_tag at the same position takes
 * it instead of reading the text again. A form that failed to read
 * (answered 0) is given back too, as its failure. This keeps reading linear
 * where alternatives begin with the same form (a tuple and a block
 * after "{", a match pattern and the body form it turns out to be),
 * which would otherwise double the time with each level of nesting.
 * The reader that tries such alternatives keeps one open for their
 * duration, on the stack; the innermost one open on a Buf holds what
 * is given back. Positions are kept from its saved position, which a
 * refill moves with the text. */
class FormAhead {
public:
  explicit FormAhead (Buf *buf);
  ~FormAhead ();
  FormAhead (const FormAhead &) = delete;
  FormAhead & operator= (const FormAhead &) = delete;

private:
  friend struct FormMark;
  friend bool form_ahead_take (Buf *buf, Tag *dest, Sw *result);
  Buf *buf_;
  FormAhead *outer_;
  ParseSave anchor_;
  bool held_ = false;
  ReadSpan span_;
  Tag form_ = {};
};

/* Where a form is read, noted around one buf_parse_tag: begin before
 * it, end after it; give_back hands the form (moved) to the FormAhead
 * open on the Buf, or answers false when none is, and the caller
 * keeps it. A form that answered 0 is handed as that answer, and the
 * caller keeps *form. */
struct FormMark {
  explicit FormMark (Buf *buf);
  void end (Sw result);
  bool give_back (Tag *form);
  Buf *buf;
  FormAhead *ahead;
  ReadSpan span;
};

/* The form given back at the read position, if any: moves it into
 * *dest, the read position to its end, sets *result to its count (0
 * for a form that failed to read there) and answers true; else
 * false. */
bool form_ahead_take (Buf *buf, Tag *dest, Sw *result);

/* A literal value (a number, a string, a symbol, or a list, tuple or
 * map of them) read directly when nothing but that literal can be at
 * the read position: no operator, comment or name follows it on its
 * line. Answers the count buf_parse_tag would, with the same value in
 * *dest; 0 with the read position as it was wherever buf_parse_tag
 * must read the text itself. */
Sw parse_literal_direct (Buf *buf, Tag *dest);

/* Zeroes a cell with a few wide stores: a memset of its size becomes
 * a string instruction, which costs more than the cell's read. */
template <size_t... K>
inline void parse_tag_zero_16 (Tag *tag, std::index_sequence<K...>)
{
  __m128i zero = _mm_setzero_si128();
  (_mm_storeu_si128(reinterpret_cast<__m128i *>(tag) + K, zero), ...);
}

inline void parse_tag_zero (Tag *tag)
{
#ifdef __SSE2__
  static_assert(sizeof(Tag) % 16 == 0, "a cell is 16-byte words");
  parse_tag_zero_16(tag, std::make_index_sequence<sizeof(Tag) / 16>());
#else
  memset(tag, 0, sizeof(Tag));
#endif
}

/* A cell of one fixed-width integer, every other byte zero, as
 * integer_reduce makes it. */
template <typename T>
inline Tag * parse_fixed_tag (Tag *dest, TagType type, T value)
{
  parse_tag_zero(dest);
  dest->type = type;
  memcpy(&dest->data, &value, sizeof(T));
  return dest;
}

/* The cell the number reader makes of a decimal integer that fits in
 * 64 bits: the smallest fixed width that holds v, as integer_reduce
 * chooses it. Inline: the direct reader makes most numbers here. */
inline Tag * parse_s64_tag (S64 v, Tag *dest)
{
  if (v > U32_MAX)
    return parse_fixed_tag(dest, TAG_U64, static_cast<U64>(v));
  if (v > U16_MAX)
    return parse_fixed_tag(dest, TAG_U32, static_cast<U32>(v));
  if (v > U8_MAX)
    return parse_fixed_tag(dest, TAG_U16, static_cast<U16>(v));
  if (v >= 0)
    return parse_fixed_tag(dest, TAG_U8, static_cast<U8>(v));
  if (v >= S8_MIN)
    return parse_fixed_tag(dest, TAG_S8, static_cast<S8>(v));
  if (v >= S16_MIN)
    return parse_fixed_tag(dest, TAG_S16, static_cast<S16>(v));
  if (v >= S32_MIN)
    return parse_fixed_tag(dest, TAG_S32, static_cast<S32>(v));
  return parse_fixed_tag(dest, TAG_S64, v);
}

/* The prefix calls read within the outermost form, by where they
 * start: a prefix operator's operand is a whole form, which the
 * readers around it may read again from several levels (a chain of
 * prefix and binary operators that fails near its end is read again by
 * each operator before it, doubling the time with each). A call read
 * before at the read position, at the same depth or deeper, is copied
 * into *dest, the read position moved past it, its count in *result:
 * true; else false. A call read is noted from its start. */
bool parse_prefix_taken (Buf *buf, Call **dest, Sw *result);
void parse_prefix_note (Buf *buf, Uw start, const Call *call);

/* Fast path of the gap readers: ASCII white space that ends in the
 * block before a byte starting no comment and no longer character is
 * the whole gap. Answers its count, or -1 (nothing read) where the
 * general reader must go. */
Sw parse_gap_fast (Buf *buf);

/* The gap between two parts of a construct: comments and white space
 * of any kind, newlines included, repeated until neither advances, so
 * that a comment on a line of its own is skipped wherever white space
 * is. Answers the bytes skipped or a negative read error. */
Sw buf_parse_gap (Buf *buf);

/* Gaps inside brackets: comments, then white space, again until
 * neither advances; `who` (or none) names the reader in the message
 * of a failed step, with its place. */
Sw parse_gaps (Buf *buf, const char *who, int place);
void err_printf_place (const char *who, const char *step, int place);

/* "(" type name, "[size]" groups ")", and a capitalised dotted name;
 * both answer 0 for text that is not theirs. */
Sw parse_paren_type_name (Buf *buf, const Sym **dest);
/* Fast path of both: "(", a name of ASCII letters, digits and other
 * bytes that go on a symbol, with a capital first and shorter than
 * max, and ")", all in the block: the bytes read, the name interned
 * from the block into *dest. 0 with nothing read for any other text,
 * which the general reader reads; -1 without memory. */
Sw parse_paren_name_fast (Buf *buf, const Sym **dest, Uw max);
Sw parse_module_name_sym (Buf *buf, const Sym **dest);
/* buf_parse_tag_<name>: `parse` reads the payload `field` of the cell,
 * whose type becomes `code` when it read something. */
#define TYX_PARSE_TAG(name, parse, field, code)                         \
  Sw buf_parse_tag_ ## name (Buf *buf, Tag *dest)                       \
  {                                                                     \
    Sw r = parse(buf, &dest->data.field);                               \
    if (r > 0)                                                          \
      dest->type = code;                                                \
    return r;                                                           \
  }

/* A record moved into a new heap block, or NULL. */
template <typename T>
T * parse_to_heap (const T *value)
{
  T *p = static_cast<T *>(alloc(sizeof(T)));
  if (p)
    *p = *value;
  return p;
}

/* The end of a reader that built its record on the stack: the record
 * moved to a new heap block at *dest, and `total` answered; without
 * memory the record is cleaned, the text rolled back and -1 answered. */
template <typename T>
Sw parse_keep (ParseSave &save, T *value, void (*clean) (T *), T **dest,
               Sw total)
{
  T *p = parse_to_heap(value);
  if (! p) {
    clean(value);
    return save.fail(-1);
  }
  *dest = p;
  return total;
}

/* A record read by `parse` on the stack and kept on the heap at *dest. */
template <typename T>
Sw parse_new (Buf *buf, T **dest, Sw (*parse) (Buf *, T *),
              void (*clean) (T *))
{
  ParseSave save(buf);
  T value;
  Sw r = parse(buf, &value);
  if (r <= 0)
    return r;
  return parse_keep(save, &value, clean, dest, r);
}

/* A record built from text by `init` in a new heap block, or NULL. */
template <typename T>
T * parse_new_1 (const char *text, T * (*init) (T *, const char *))
{
  T *p = static_cast<T *>(alloc(sizeof(T)));
  if (p && ! init(p, text)) {
    free(p);
    return nullptr;
  }
  return p;
}

/* One construct read by `parse` from the whole text into *dest;
 * otherwise what was read is released (with clean), the parser's
 * result r reported (with report) and NULL answered, dest untouched. */
template <typename T, typename Clean, typename Report>
T * read_whole (T *dest, const char *text, Sw (*parse) (Buf *, T *),
                Clean clean, Report report)
{
  Buf buf;
  Uw size = strlen(text);
  buf_init_const(&buf, size, reinterpret_cast<const U8 *>(text));
  T tmp = {};
  Sw r = parse(&buf, &tmp);
  buf_clean(&buf);
  if (r <= 0 || static_cast<Uw>(r) != size) {
    if (r > 0)
      clean(&tmp);
    report(r);
    return nullptr;
  }
  *dest = tmp;
  return dest;
}

/* Moves one character of the input into a name buffer; -1 when it
 * does not fit. */
Sw parse_move_character (Buf *buf, Buf *name);
/* The quoted form of a name: the one-byte prefix the caller peeked,
 * then a string literal; its symbol in *dest, interned or, when intern
 * is false, only found (NULL when the text is no symbol). A failure
 * rolls the text back to `save`. */
Sw parse_quoted_sym (Buf *buf, ParseSave &save, const Sym **dest,
                     bool intern = true);

/* Appends a cell (moved) at a list's tail link and advances it. */
bool parse_list_append (List ***tail, Tag *tag);

#endif
