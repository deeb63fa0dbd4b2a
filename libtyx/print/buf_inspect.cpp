// The printer's frame: the tag dispatch, type names, booleans, void,
// symbols and names, strings, characters and facts.
#include <array>
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/read/buf_parse.h"
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/sym_form.h"
#include "libtyx/value/sym_type.h"
#include "libtyx/value/tag.h"

// Each thread has its own copy, which starts out null.
__thread const Sym *g_buf_inspect_type = nullptr;

namespace {

// A twin reports a counting step that failed; the printer leaves the
// report to the writer that failed.
Sw twin_failed (Sink &s, Sw r, const char *message)
{
  // The result passes through unchanged, so a successful write can be wrapped in this call as well
  // as a failed one.
  if (r <= 0 && s.counting())
    err_puts(message);
  return r;
}

// Turns the result of a failed piece of an all-or-nothing printer into
// its answer: the rolled back piece's negative result, -1 for 0.
Sw failed (SinkSave &save, Sw r)
{
  save.restore();
  return r < 0 ? r : -1;
}

// The number of bytes from p, at most n, that a string literal holds
// as they are: printable ASCII other than '"' and '\\'; eight bytes at
// a time while they all qualify.
Uw plain_run (const char *p, Uw n)
{
  Uw i = 0;
  // The bound i + 8 <= n keeps the load inside the text, and memcpy allows any alignment of p.
  for (; i + 8 <= n; i += 8) {
    U64 w;
    memcpy(&w, p + i, 8);
    if (! plain_word(w))
      break;
  }
  // Finishes the tail shorter than a word, and finds the exact byte inside a word that did not
  // qualify. With ten plain bytes before a quote, the word loop stops at 8 and this one at 10.
  while (i < n) {
    U8 c = static_cast<U8>(p[i]);
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\')
      break;
    i++;
  }
  return i;
}

} // namespace

// Eight bytes at a time and the last eight; out of line, so that the
// short texts most strings are need no registers for its loop.
bool all_plain_long (const char *p, Uw n)
{
  // n must be at least 8, or the final load would begin before p.
  U64 w;
  for (Uw i = 0; i + 8 < n; i += 8) {
    memcpy(&w, p + i, 8);
    if (! plain_word(w))
      return false;
  }
  // The last load ends exactly at the end of the text and may overlap the one before. For n = 20
  // the loop checks the words at 0 and 8, and this one starts at 12.
  memcpy(&w, p + n - 8, 8);
  return plain_word(w);
}

namespace {

// Declared ahead because inspect_str_reserved calls the other two before their definitions.
Sw inspect_str_reserved (Sink &s, const Str *str, bool quotes);
Sw inspect_str_character (Sink &s, Character c);
Sw inspect_str_byte (Sink &s, const U8 *byte);

Sw inspect_void (Sink &s)
{
  return s.write_1("void");
}

Sw inspect_tag_type (Sink &s, TagType type)
{
  const char *name = tag_type_to_string(type);
  return name ? s.write_1(name) : -1;
}

// The name goes out as a string literal behind the colon, so one that holds a space becomes :"a
// b".
Sw inspect_sym_reserved (Sink &s, const Sym *sym)
{
  Sw total = 0;
  if (! add(&total, s.write_1(":")) || ! add(&total, inspect_str(s, sym)))
    return total;
  return total;
}

Sw inspect_ident_sym_reserved (Sink &s, const Sym *sym)
{
  Sw total = 0;
  if (! add(&total, s.write_1("_")) || ! add(&total, inspect_str(s, sym)))
    return total;
  return total;
}

} // namespace

namespace {

// The module of an identifier and its ".", unless it is the module
// being defined; false when a write fails.
bool ident_module (Sink &s, const Ident *ident, Sw *total)
{
  // The tests run left to right: without a module, or inside the module being defined, nothing is
  // written and the answer is true, so the caller goes on to the name.
  return ! ident->module || ident->module == print_defmodule() ||
    (add(total, inspect_sym(s, ident->module)) &&
     add(total, s.write_1(".")));
}

} // namespace

Sw inspect_ident (Sink &s, const Ident *ident)
{
  Sw total = 0;
  if (ident_module(s, ident, &total))
    add(&total, inspect_ident_sym(s, ident->sym));
  return total;
}

namespace {

// An identifier value whose bare name would read as a keyword or as
// another construct is written quoted; the printer's own keywords and
// operators, written through inspect_ident, stay bare.
Sw inspect_ident_value (Sink &s, const Ident *ident)
{
  // The null test comes first, so sym_form is not asked about a missing symbol; inspect_ident then
  // writes void for it.
  if (! ident->sym || ! (sym_form(ident->sym) & SYM_FORM_IDENT_KEYWORD))
    return inspect_ident(s, ident);
  Sw total = 0;
  if (ident_module(s, ident, &total))
    add(&total, inspect_ident_sym_reserved(s, ident->sym));
  return total;
}

Sw inspect_str_reserved (Sink &s, const Str *str, bool quotes)
{
  // Marks the state before the opening quote, so that a failure further on takes back the whole
  // literal.
  SinkSave save(s);
  Sw total = 0;
  Sw r;
  // Nothing has been written before this quote, so a failure returns r as it is instead of going
  // through failed().
  if (quotes) {
    if ((r = s.write_1("\"")) <= 0)
      return twin_failed(s, r,
                         "buf_inspect_str_reserved_size: buf_write_1_size 1");
    total += r;
  }
  // A shallow copy: the steps below advance its ptr and size, and the caller's Str keeps its own.
  Str cursor = *str;
  for (;;) {
    Character c;
    U8 byte;
    // Fast path: a run of plain ASCII, written as one block.
    if (Uw run = plain_run(cursor.ptr, cursor.size)) {
      if ((r = s.write_characters(cursor.ptr, run)) <= 0)
        return failed(save, twin_failed(s, r,
          "buf_inspect_str_reserved_size: buf_inspect_str_character_size"));
      cursor.ptr += run;
      // run is at most cursor.size, so the narrowing loses nothing.
      cursor.size -= static_cast<U32>(run);
    }
    else if (str_read_character_utf8(&cursor, &c) > 0) {
      // Reached for a character that plain_run stops at, such as a quote, a control character or
      // one of several bytes. The cursor has already moved past it.
      if ((r = inspect_str_character(s, c)) <= 0)
        return failed(save, twin_failed(s, r,
          "buf_inspect_str_reserved_size: buf_inspect_str_character_size"));
    }
    else if (str_read_u8(&cursor, &byte) > 0) {
      // A byte is taken alone only after UTF-8 decoding has failed at the cursor. It becomes one
      // escape, and decoding is tried again from the next byte.
      if ((r = inspect_str_byte(s, &byte)) <= 0)
        return failed(save, twin_failed(s, r,
          "buf_inspect_str_reserved_size: buf_inspect_str_byte_size"));
    }
    else
      break;
    // Each branch that gets here leaves a positive r, the length of the piece just written.
    total += r;
  }
  if (quotes) {
    if ((r = s.write_1("\"")) <= 0)
      return failed(save, twin_failed(s, r,
        "buf_inspect_str_reserved_size: buf_write_1_size 2"));
    total += r;
  }
  return total;
}

Sw inspect_str_character (Sink &s, Character c)
{
  // When counting, a value past the last Unicode code point takes the escape route without asking
  // str_character_is_reserved.
  bool reserved = (s.counting() && c > 0x10FFFF) ||
    str_character_is_reserved(c);
  if (! reserved)
    return twin_failed(s, s.write_character(c),
      "buf_inspect_str_character_size: buf_write_character_utf8_size");
  SinkSave save(s);
  Sw total = 0;
  // This backslash serves both routes below, which is why the escape texts in the switch have none
  // of their own.
  Sw r = s.write_1("\\");
  if (r <= 0)
    return failed(save, twin_failed(s, r,
      "buf_inspect_str_character_size: buf_write_1_size 1"));
  total += r;
  const char *escape = nullptr;
  switch (c) {
  case 0:    escape = "0";  break;
  case '\t': escape = "t";  break;
  case '\n': escape = "n";  break;
  case '\v': escape = "v";  break;
  case '\r': escape = "r";  break;
  case '"':  escape = "\""; break;
  case '\\': escape = "\\"; break;
  default:   break;
  }
  // A short escape is two bytes in all: for a newline, the backslash counted in total and the "n"
  // in r.
  if (escape) {
    if ((r = s.write_1(escape)) <= 0)
      return failed(save, twin_failed(s, r,
        "buf_inspect_str_character_size: buf_write_1_size 2"));
    return total + r;
  }
  // Every UTF-8 byte of the character as a byte escape.
  U8 bytes[4];
  // The character is encoded into a Buf laid over the local array; four bytes are enough for any
  // UTF-8 character.
  Buf scratch;
  buf_init(&scratch, false, sizeof(bytes), bytes);
  Sw n = buf_write_character_utf8(&scratch, c);
  // Cleaned before n is tested, so that both outcomes pass here. The encoded bytes stay in the
  // local array for the loop.
  buf_clean(&scratch);
  if (n <= 0)
    return failed(save, twin_failed(s, -1,
      "buf_inspect_str_character_size: buf_write_character_utf8"));
  // The first byte uses the backslash already written and adds 3, each later one adds 4. U+00A0 is
  // encoded as C2 A0 and so takes 1 + 3 + 4 = 8 bytes.
  for (Sw i = 0; i < n; i++) {
    if ((r = s.write_1(i ? "\\x" : "x")) <= 0 ||
        (r = s.write_hex(bytes + i)) <= 0)
      return failed(save, r);
    total += i ? 4 : 3;
  }
  return total;
}

Sw inspect_str_byte (Sink &s, const U8 *byte)
{
  SinkSave save(s);
  Sw r;
  if ((r = s.write_1("\\x")) <= 0 || (r = s.write_hex(byte)) <= 0)
    return failed(save, r);
  // Two bytes for the backslash and the x, and two for the hexadecimal digits.
  return 4;
}

// Writes every byte as an escape, printable ones too. Unlike inspect_str_reserved it keeps no
// save, so a failure leaves the earlier pieces in place.
Sw inspect_str_hex (Sink &s, const Str *str)
{
  SinkIndent indent(s);
  pretty_indent_from_column(s.pretty, 0);
  Sw total = 0;
  Sw r;
  if ((r = s.write_1("\"")) <= 0)
    return r;
  total += r;
  const U8 *bytes = reinterpret_cast<const U8 *>(str->ptr);
  for (Uw i = 0; i < str->size; i++) {
    if ((r = s.write_1("\\x")) != 2)
      return r;
    if ((r = inspect_u8_hexadecimal_pad(s, 2, '0', bytes[i])) != 2)
      return r;
    total += 4;
    // After every eighth byte the literal is closed and a new one opened on the next line: nine
    // bytes give a literal of eight and one of one. The first test keeps a text of exactly eight
    // bytes from ending in an empty literal.
    if (i + 1 < str->size && (i + 1) % 8 == 0) {
      if ((r = s.write_1("\"\n\"")) <= 0)
        return r;
      total += r;
    }
  }
  if ((r = s.write_1("\"")) <= 0)
    return r;
  return total + r;
}

Sw inspect_fact (Sink &s, const Fact *fact)
{
  // A missing fact writes nothing and answers 0, whereas a null subject, predicate or object is
  // written as NULL by inspect_tag.
  if (! fact)
    return 0;
  Sw total = 0;
  if (! add(&total, s.write_1("{")) ||
      ! add(&total, inspect_tag(s, fact->subject)) ||
      ! add(&total, s.write_1(", ")) ||
      ! add(&total, inspect_tag(s, fact->predicate)) ||
      ! add(&total, s.write_1(", ")) ||
      ! add(&total, inspect_tag(s, fact->object)) ||
      ! add(&total, s.write_1("}")))
    return total;
  return total;
}

} // namespace

Sw inspect_bool (Sink &s, Bool b)
{
  // Any byte other than zero prints as true, not just 1.
  return s.write_1((static_cast<U8>(b) & 0xFF) ? "true" : "false");
}

namespace {

// inspect_sym's general route, out of line so that the fast path saves
// no registers for it.
__attribute__((noinline)) Sw inspect_sym_slow (Sink &s, const Sym *sym,
                                               U8 form)
{
  // The empty name is settled first, since a bare colon would not show it.
  if (! sym->size)
    return s.write_1(":\"\"");
  // Tested ahead of the module and array forms, so a name that has both flags is quoted.
  if (form & SYM_FORM_RESERVED)
    return inspect_sym_reserved(s, sym);
  // Module names and array types are written without the colon that other symbols get.
  if (form & (SYM_FORM_MODULE | SYM_FORM_ARRAY_TYPE))
    return s.write_str(sym);
  Sw total = 0;
  if (! add(&total, s.write_1(":")) || ! add(&total, s.write_str(sym)))
    return total;
  return total;
}

} // namespace

namespace {

template <class S>
inline Sw inspect_sym_of (S &s, const Sym *sym)
{
  // The form is worked out once and handed to both routes.
  U8 form = s.form_of(sym);
  // Any result but 0 is final, a negative one included; 0 means that the fast path did not take
  // the symbol and the general route must write it.
  if (Sw r = put_sym(s, sym, form))
    return r;
  // The lambda captures by value and receives a Sink, so one slow function serves both kinds of S.
  return s.general([=] (Sink &g) { return inspect_sym_slow(g, sym, form); });
}

} // namespace

Sw inspect_sym (Sink &s, const Sym *sym)
{
  return inspect_sym_of(s, sym);
}

__attribute__((noinline)) Sw inspect_sym (Out &s, const Sym *sym)
{
  return inspect_sym_of(s, sym);
}

Sw inspect_paren_sym (Sink &s, const Sym *sym)
{
  Sw total = 0;
  Sw r;
  if ((r = s.write_1("(")) <= 0)
    return r;
  total += r;
  // An array type goes out as it stands, even if its form is also marked reserved and inspect_sym
  // would quote it.
  r = sym_form(sym) & SYM_FORM_ARRAY_TYPE ? s.write_str(sym)
    : inspect_sym(s, sym);
  if (r <= 0)
    return r;
  total += r;
  if ((r = s.write_1(")")) <= 0)
    return r;
  return total + r;
}

// A null symbol and an empty one stay apart in the output: void for the first, _"" for the second.
// Other names are written bare unless their form is reserved.
Sw inspect_ident_sym (Sink &s, const Sym *sym)
{
  if (! sym)
    return s.write_1("void");
  if (! sym->size)
    return s.write_1("_\"\"");
  if (sym_form(sym) & SYM_FORM_IDENT_RESERVED)
    return inspect_ident_sym_reserved(s, sym);
  return s.write_str(sym);
}

namespace {

// inspect_str's general route, out of line so that the fast path saves
// no registers for it.
__attribute__((noinline)) Sw inspect_str_slow (Sink &s, const Str *str)
{
  // The answer comes back through the pointer, and starting from false makes the plain route the
  // default.
  bool reserved = false;
  str_has_reserved_characters(str, &reserved);
  if (reserved)
    return inspect_str_reserved(s, str, true);
  SinkSave save(s);
  Sw r;
  if ((r = s.write_1("\"")) <= 0)
    return failed(save, twin_failed(s, r,
      "buf_inspect_str_size: buf_write_1_size 1"));
  // Only a negative result is a failure here, since an empty string rightly writes 0 bytes; the
  // quotes around it must write something.
  if ((r = s.write_str_without_indent(str)) < 0)
    return failed(save, twin_failed(s, r,
      "buf_inspect_str_size: buf_write_str_without_indent_size"));
  if ((r = s.write_1("\"")) <= 0)
    return failed(save, twin_failed(s, r,
      "buf_inspect_str_size: buf_write_1_size 2"));
  // Nothing was escaped on this route, so the length is the text and its two quotes: 7 for a text
  // of 5 bytes.
  return static_cast<Sw>(str->size) + 2;
}

} // namespace

namespace {

template <class S>
inline Sw inspect_str_of (S &s, const Str *str)
{
  // As with symbols, 0 passes the string on to the general route, and any other result is the
  // answer.
  if (Sw r = put_str(s, str))
    return r;
  return s.general([=] (Sink &g) { return inspect_str_slow(g, str); });
}

} // namespace

Sw inspect_str (Sink &s, const Str *str)
{
  return inspect_str_of(s, str);
}

__attribute__((noinline)) Sw inspect_str (Out &s, const Str *str)
{
  return inspect_str_of(s, str);
}

// Uses the same escapes as string literals, between single quotes, so a newline escape takes 4
// bytes in all. If a piece fails, the opening quote is taken back too.
Sw inspect_character (Sink &s, Character c)
{
  SinkSave save(s);
  Sw total = 0;
  Sw r;
  if ((r = s.write_1("'")) <= 0)
    return failed(save, r);
  total += r;
  if ((r = inspect_str_character(s, c)) <= 0)
    return failed(save, r);
  total += r;
  if ((r = s.write_1("'")) <= 0)
    return failed(save, r);
  return total + r;
}

namespace {

using Printer = Sw (*) (Sink &s, const Tag *tag);

// Stands for a missing Tag pointer, while a tag of type TAG_VOID prints as void.
__attribute__((noinline)) Sw inspect_null (Sink &s)
{
  return s.write_1("NULL");
}

// The unnamed Tag parameter is there to match Printer, so that the function can sit in the table
// beside the lambdas.
Sw inspect_unknown (Sink &s, const Tag *)
{
  err_puts(s.counting() ? "buf_inspect_tag_size: unknown tag type"
           : "buf_inspect_tag: unknown tag_type");
  return -1;
}

// The lambda captures nothing, so it converts to a plain Printer pointer. The call given to the
// macro is written in terms of the lambda's own s and tag.
#define TYX_PRINTER(call) [] (Sink &s, const Tag *tag) -> Sw \
  { (void) tag; return call; }

// The printer of each tag type; inspect_unknown for the others.
constexpr Printer printer_of (TagType type)
{
  switch (type) {
  case TAG_VOID:      return TYX_PRINTER(inspect_void(s));
  case TAG_BOOL:      return TYX_PRINTER(inspect_bool(s, tag->data.bool_));
  case TAG_CHARACTER:
    return TYX_PRINTER(inspect_character(s, tag->data.character));
  case TAG_F32:       return TYX_PRINTER(inspect_f32(s, tag->data.f32));
  case TAG_F64:       return TYX_PRINTER(inspect_f64(s, tag->data.f64));
  case TAG_FACT:      return TYX_PRINTER(inspect_fact(s, &tag->data.fact));
  case TAG_INTEGER:
    return TYX_PRINTER(inspect_integer(s, &tag->data.integer));
  case TAG_RATIO:     return TYX_PRINTER(inspect_ratio(s, &tag->data.ratio));
  // These types share one printer, which gets the whole tag because it needs the type to know
  // which member to read.
  case TAG_SW: case TAG_S64: case TAG_S32: case TAG_S16: case TAG_S8:
  case TAG_U8: case TAG_U16: case TAG_U32: case TAG_U64: case TAG_UW:
    return TYX_PRINTER(inspect_fixed(s, tag));
  case TAG_PCOMPLEX:
    return TYX_PRINTER(inspect_complex(s, tag->data.pcomplex));
  case TAG_PSYM:      return TYX_PRINTER(inspect_sym(s, tag->data.psym));
  case TAG_STR:       return TYX_PRINTER(inspect_str(s, &tag->data.str));
  case TAG_IDENT:
    return TYX_PRINTER(inspect_ident_value(s, &tag->data.ident));
  case TAG_PCALL:     return TYX_PRINTER(inspect_call(s, tag->data.pcall));
  case TAG_DO_BLOCK:
    return TYX_PRINTER(inspect_do_block(s, &tag->data.do_block));
  case TAG_PCALLABLE:
    return TYX_PRINTER(inspect_callable(s, tag->data.pcallable));
  case TAG_QUOTE:     return TYX_PRINTER(inspect_quote(s, &tag->data.quote));
  case TAG_UNQUOTE:
    return TYX_PRINTER(inspect_unquote(s, &tag->data.unquote));
  case TAG_ARRAY:     return TYX_PRINTER(inspect_array(s, &tag->data.array));
  case TAG_PLIST:     return TYX_PRINTER(inspect_list(s, tag->data.plist));
  case TAG_MAP:       return TYX_PRINTER(inspect_map(s, &tag->data.map));
  case TAG_TUPLE:     return TYX_PRINTER(inspect_tuple(s, &tag->data.tuple));
  case TAG_PSTRUCT:
    return TYX_PRINTER(inspect_struct(s, tag->data.pstruct));
  case TAG_PSTRUCT_TYPE:
    return TYX_PRINTER(inspect_struct_type(s, tag->data.pstruct_type));
  case TAG_POINTER:
    return TYX_PRINTER(inspect_pointer(s, &tag->data.pointer));
  case TAG_PTR:       return TYX_PRINTER(inspect_ptr(s, &tag->data.ptr));
  case TAG_PTR_FREE:
    return TYX_PRINTER(inspect_ptr_free(s, &tag->data.ptr_free));
  case TAG_PTAG:      return TYX_PRINTER(inspect_ptag(s, &tag->data.ptag));
  case TAG_PFACTS:
    return TYX_PRINTER(inspect_pfacts(s, &tag->data.pfacts));
  case TAG_PVAR:      return TYX_PRINTER(inspect_var(s, tag->data.pvar));
  case TAG_PCOW:      return TYX_PRINTER(inspect_cow(s, tag->data.pcow));
  case TAG_TIME:      return TYX_PRINTER(inspect_time(s, &tag->data.time));
  default:            return inspect_unknown;
  }
}

#undef TYX_PRINTER

// TAG_IDENT has to remain the highest type with a printer. A type numbered above it would be
// reported as unknown until this bound moves too.
constexpr TagType g_printer_count = TAG_IDENT + 1;

// printer_of as a table, built when compiling, so that the dispatch is
// one indexed jump.
constexpr auto g_printers = [] {
  std::array<Printer, g_printer_count> table{};
  // Every slot is filled, and printer_of gives inspect_unknown for numbers without a case, so no
  // null pointer is left in the table.
  for (TagType type = 0; type < g_printer_count; type++)
    table[type] = printer_of(type);
  return table;
}();

} // namespace

Sw inspect_tag (Sink &s, const Tag *tag)
{
  if (! tag)
    return inspect_null(s);
  TagType type = tag->type;
  // The bound is tested before the table is indexed, so a type number beyond its end is reported
  // instead of reading past it.
  return (type < g_printer_count ? g_printers[type] : inspect_unknown)(s, tag);
}

Sw buf_inspect_fact_line (Buf *buf, const char *operation,
                          const Fact *fact)
{
  Sink s(buf);
  SinkSave save(s);
  Sw total = 0;
  // The operation, a space, the fact and a newline stand or fall together: if one piece fails, the
  // restore leaves no partial line behind.
  if (! add(&total, s.write_1(operation)) ||
      ! add(&total, s.write_1(" ")) ||
      ! add(&total, inspect_fact(s, fact)) ||
      ! add(&total, s.write_1("\n")))
    save.restore();
  return total;
}

Sw buf_inspect_tag (Buf *buf, const Tag *v)
{
  // Out is used only when the Buf qualifies for it; any other Buf goes through the general Sink.
  if (Out::fits(buf)) {
    Out s(buf);
    Sw r = inspect_tag(s, v);
    // The result is held in r so that sync also runs after a failed print.
    s.sync();
    return r;
  }
  Sink s(buf);
  return inspect_tag(s, v);
}

// Runs the same printers on a counting Sink made from the Pretty alone, so size and output follow
// one set of rules.
Sw buf_inspect_tag_size (Pretty *pretty, const Tag *v)
{
  Sink s(pretty);
  return inspect_tag(s, v);
}

// The second argument is an expression over s, the sink the macro supplies, and the parameters
// listed last. buf_inspect_psym dereferences its argument once, so that pointer must not be null.
TYX_TWINS(buf_inspect_tag_type, inspect_tag_type(s, v), TagType v)
TYX_TWINS(buf_inspect_bool, inspect_bool(s, v), Bool v)
TYX_TWINS(buf_inspect_void, inspect_void(s), const void *)
TYX_TWINS(buf_inspect_sym, inspect_sym(s, v), const Sym *v)
TYX_TWINS(buf_inspect_psym, inspect_sym(s, *v), const Sym * const *v)
TYX_TWINS(buf_inspect_sym_reserved, inspect_sym_reserved(s, v), const Sym *v)
TYX_TWINS(buf_inspect_ident, inspect_ident(s, v), const Ident *v)
TYX_TWINS(buf_inspect_ident_sym, inspect_ident_sym(s, v), const Sym *v)
TYX_TWINS(buf_inspect_ident_sym_reserved, inspect_ident_sym_reserved(s, v),
          const Sym *v)
TYX_TWINS(buf_inspect_paren_sym, inspect_paren_sym(s, v), const Sym *v)
TYX_TWINS(buf_inspect_str, inspect_str(s, v), const Str *v)
TYX_TWINS(buf_inspect_str_character, inspect_str_character(s, v), Character v)
TYX_TWINS(buf_inspect_str_byte, inspect_str_byte(s, v), const U8 *v)
TYX_TWINS(buf_inspect_character, inspect_character(s, v), Character v)
TYX_TWINS(buf_inspect_str_hex, inspect_str_hex(s, v), const Str *v)
TYX_TWINS(buf_inspect_fact, inspect_fact(s, v), const Fact *v)
TYX_TWINS(buf_inspect_str_reserved, inspect_str_reserved(s, str, quotes),
          const Str *str, bool quotes)
