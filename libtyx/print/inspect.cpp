// A value's program text as a new Str: one two-pass scheme (measure,
// print once into a block of that size, hand it over) for every
// printer, which differ only in what they check and report.
#include "libtyx/buf/buf.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_compound.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/print/inspect.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/print/two_pass.h"

namespace {

// What makes a print pass a success: the block full (WPOS), the
// printer's result equal to the size (RESULT), also above 0
// (POSITIVE), a result of at least 0 and the block full
// (RESULT_WPOS), or anything (ANY).
enum class Check { WPOS, RESULT, POSITIVE, RESULT_WPOS, ANY };

// A report: a text written as a line, or alone (err_write_1), or
// nothing when the text is NULL.
struct Report {
  const char *text;
  bool line;
  void write () const
  {
    if (text)
      line ? err_puts(text) : err_write_1(text);
  }
};

template <typename T>
struct Conversion {
  Sw (*size_of) (Pretty *, T);
  Sw (*print) (Buf *, T);
  Check check;
  Report size_report;
  Report no_buf_report;
  Report print_report;
  // Written after size_report, with the value and the size.
  void (*size_detail) (T v, Sw size);
  // Written in place of print_report, with the result and the size.
  void (*print_detail) (Sw r, Sw size, const Buf *tmp);

  void size_failed (T v, Sw size) const
  {
    size_report.write();
    if (size_detail)
      size_detail(v, size);
  }
  // A size of 0 prints into a Buf over a constant empty block.
  Str * empty (Str *) const { return nullptr; }
  void no_buf () const { no_buf_report.write(); }
  bool passed (Sw r, Sw size, const Buf *tmp) const
  {
    switch (check) {
    case Check::WPOS:     return tmp->wpos == static_cast<Uw>(size);
    case Check::RESULT:   return r == size;
    case Check::POSITIVE: return r > 0 && r == size;
    case Check::RESULT_WPOS:
      return r >= 0 && tmp->wpos == static_cast<Uw>(size);
    case Check::ANY:      return true;
    }
    return false;
  }
  void print_failed (T, Sw r, Sw size, const Buf *tmp) const
  {
    if (print_detail)
      print_detail(r, size, tmp);
    else
      print_report.write();
  }
};

constexpr Report k_none = {nullptr, false};

constexpr Report line (const char *text)
{
  return {text, true};
}

constexpr Report alone (const char *text)
{
  return {text, false};
}

} // namespace

Str * inspect_bool (Bool b, Str *dest)
{
  static const Conversion<Bool> c = {
    buf_inspect_bool_size, buf_inspect_bool, Check::WPOS,
    alone("inspect_bool: error: "), k_none,
    alone("inspect_bool: buf_inspect_bool"),
    [] (Bool v, Sw) { err_inspect_u8(static_cast<U8>(v)); }, nullptr};
  return two_pass(c, b, dest);
}

Str * inspect_buf (const Buf *buf, Str *dest)
{
  static const Conversion<const Buf *> c = {
    buf_inspect_buf_size, buf_inspect_buf, Check::WPOS,
    alone("inspect_buf: buf_inspect_buf_size: "), k_none,
    alone("inspect_buf: buf_inspect_buf"),
    [] (const Buf *, Sw size) { err_inspect_sw_decimal(size); }, nullptr};
  return two_pass(c, buf, dest);
}

Str * inspect_character (Character ch, Str *dest)
{
  static const Conversion<Character> c = {
    buf_inspect_character_size, buf_inspect_character, Check::WPOS,
    alone("inspect_character: error: "), k_none,
    alone("inspect_character: buf_inspect_character"),
    // The code point in hexadecimal: the character has no printed form.
    [] (Character v, Sw) { err_inspect_u32_hexadecimal(v); }, nullptr};
  return two_pass(c, ch, dest);
}

Str * inspect_ratio (const Ratio *ratio, Str *dest)
{
  static const Conversion<const Ratio *> c = {
    buf_inspect_ratio_size, buf_inspect_ratio, Check::POSITIVE,
    k_none, k_none, k_none, nullptr,
    [] (Sw r, Sw size, const Buf *) {
      err_write_1("inspect_ratio: ");
      err_inspect_sw(r);
      err_write_1(" != ");
      err_inspect_sw(size);
      err_write_1("\n");
    }};
  return two_pass(c, ratio, dest);
}

Str * inspect_str_eval (const List *pieces, Str *dest)
{
  static const Conversion<const List *> c = {
    buf_inspect_str_eval_size, buf_inspect_str_eval, Check::POSITIVE,
    k_none, k_none, k_none, nullptr,
    [] (Sw r, Sw, const Buf *) {
      err_puts(r <= 0 ? "inspect_str: buf_inspect_str_eval <= 0"
               : "inspect_str: buf_inspect_str_eval != size");
    }};
  return two_pass(c, pieces, dest);
}

Str * inspect_struct (const Struct *s, Str *dest)
{
  static const Conversion<const Struct *> c = {
    buf_inspect_struct_size, buf_inspect_struct, Check::RESULT_WPOS,
    line("inspect_struct: buf_inspect_struct_size error"),
    line("inspect_struct: buf_init alloc"), k_none, nullptr,
    [] (Sw r, Sw, const Buf *) {
      err_puts(r < 0 ? "inspect_struct: buf_inspect_struct error"
               : "inspect_struct: tmp.wpos != tmp.size");
    }};
  return two_pass(c, s, dest);
}

Str * inspect_tag (const Tag *tag, Str *dest)
{
  static const Conversion<const Tag *> c = {
    buf_inspect_tag_size, buf_inspect_tag, Check::RESULT,
    line("inspect_tag: buf_inspect_tag_size: error"), k_none, k_none,
    nullptr,
    [] (Sw r, Sw size, const Buf *tmp) {
      err_write_1("inspect_tag: buf_inspect_tag: expected ");
      err_inspect_sw_decimal(size);
      err_write_1(" got ");
      err_inspect_sw_decimal(r);
      err_write_1(", buffer :\n");
      err_inspect_buf(tmp);
      err_write_1("\n");
    }};
  return two_pass(c, tag, dest);
}

// The conversions that report plain lines: X(name, T, check, the line
// when the size pass fails, when no Buf is obtained, when the print
// pass does not pass); NULL reports nothing.
#define TYX_INSPECT_LINES(X)                                            \
  X(array, const Array *, WPOS,                                         \
    "inspect_array: buf_inspect_array_size error",                      \
    "inspect_array: buf_init alloc",                                    \
    "inspect_array: tmp.wpos != tmp.size")                              \
  X(call, const Call *, WPOS, "inspect_call: buf_inspect_call_size",    \
    nullptr, "inspect_call: buf_inspect_call")                          \
  X(cow, Cow *, RESULT, "inspect_cow: size error", nullptr,             \
    "inspect_cow: inspect error")                                       \
  X(do_block, const Block *, RESULT,                                    \
    "inspect_do_block: buf_inspect_do_block_size error", nullptr,       \
    nullptr)                                                            \
  X(fact, const Fact *, RESULT, "inspect_fact: size error", nullptr,    \
    "inspect_fact: inspect error")                                      \
  X(ident, const Ident *, RESULT, nullptr, nullptr, nullptr)            \
  X(list, const List *, RESULT, nullptr, nullptr, nullptr)              \
  X(str, const Str *, RESULT, "inspect_str: buf_inspect_str_size",      \
    nullptr, "inspect_str: buf_inspect_str")                            \
  X(str_hex, const Str *, RESULT,                                       \
    "inspect_str_hex: buf_inspect_str_hex_size", nullptr,               \
    "inspect_str_hex: buf_inspect_str_hex")                             \
  X(sym, const Sym *, ANY, nullptr, nullptr, nullptr)                   \
  X(tuple, const Tuple *, WPOS, "inspect_tuple: buf_inspect_tuple_size", \
    nullptr, "inspect_tuple: buf_inspect_tuple")                        \
  X(var, const Var *, WPOS, "inspect_var: buf_inspect_var_size error",  \
    "inspect_var: buf_init alloc", "inspect_var: tmp.wpos != tmp.size")

#define TYX_INSPECT_DEFINE(name, T, check, size_line, no_buf_line,        \
                           print_line)                                  \
  Str * inspect_ ## name (T v, Str *dest)                               \
  {                                                                     \
    static const Conversion<T> c = {                                    \
      buf_inspect_ ## name ## _size, buf_inspect_ ## name, Check::check, \
      line(size_line), line(no_buf_line), line(print_line), nullptr,    \
      nullptr};                                                         \
    return two_pass(c, v, dest);                                        \
  }
TYX_INSPECT_LINES(TYX_INSPECT_DEFINE)
#undef TYX_INSPECT_DEFINE
#undef TYX_INSPECT_LINES
