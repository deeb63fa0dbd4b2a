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

Str * inspect_array (const Array *array, Str *dest)
{
  static const Conversion<const Array *> c = {
    buf_inspect_array_size, buf_inspect_array, Check::WPOS,
    line("inspect_array: buf_inspect_array_size error"),
    line("inspect_array: buf_init alloc"),
    line("inspect_array: tmp.wpos != tmp.size"), nullptr, nullptr};
  return two_pass(c, array, dest);
}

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

Str * inspect_call (const Call *call, Str *dest)
{
  static const Conversion<const Call *> c = {
    buf_inspect_call_size, buf_inspect_call, Check::WPOS,
    line("inspect_call: buf_inspect_call_size"), k_none,
    line("inspect_call: buf_inspect_call"), nullptr, nullptr};
  return two_pass(c, call, dest);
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

Str * inspect_cow (Cow *cow, Str *dest)
{
  static const Conversion<Cow *> c = {
    buf_inspect_cow_size, buf_inspect_cow, Check::RESULT,
    line("inspect_cow: size error"), k_none,
    line("inspect_cow: inspect error"), nullptr, nullptr};
  return two_pass(c, cow, dest);
}

Str * inspect_do_block (const Block *block, Str *dest)
{
  static const Conversion<const Block *> c = {
    buf_inspect_do_block_size, buf_inspect_do_block, Check::RESULT,
    line("inspect_do_block: buf_inspect_do_block_size error"), k_none,
    k_none, nullptr, nullptr};
  return two_pass(c, block, dest);
}

Str * inspect_fact (const Fact *fact, Str *dest)
{
  static const Conversion<const Fact *> c = {
    buf_inspect_fact_size, buf_inspect_fact, Check::RESULT,
    line("inspect_fact: size error"), k_none,
    line("inspect_fact: inspect error"), nullptr, nullptr};
  return two_pass(c, fact, dest);
}

Str * inspect_ident (const Ident *ident, Str *dest)
{
  static const Conversion<const Ident *> c = {
    buf_inspect_ident_size, buf_inspect_ident, Check::RESULT,
    k_none, k_none, k_none, nullptr, nullptr};
  return two_pass(c, ident, dest);
}

Str * inspect_list (const List *list, Str *dest)
{
  static const Conversion<const List *> c = {
    buf_inspect_list_size, buf_inspect_list, Check::RESULT,
    k_none, k_none, k_none, nullptr, nullptr};
  return two_pass(c, list, dest);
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

Str * inspect_str (const Str *str, Str *dest)
{
  static const Conversion<const Str *> c = {
    buf_inspect_str_size, buf_inspect_str, Check::RESULT,
    line("inspect_str: buf_inspect_str_size"), k_none,
    line("inspect_str: buf_inspect_str"), nullptr, nullptr};
  return two_pass(c, str, dest);
}

Str * inspect_str_hex (const Str *str, Str *dest)
{
  static const Conversion<const Str *> c = {
    buf_inspect_str_hex_size, buf_inspect_str_hex, Check::RESULT,
    line("inspect_str_hex: buf_inspect_str_hex_size"), k_none,
    line("inspect_str_hex: buf_inspect_str_hex"), nullptr, nullptr};
  return two_pass(c, str, dest);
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

Str * inspect_sym (const Sym *sym, Str *dest)
{
  static const Conversion<const Sym *> c = {
    buf_inspect_sym_size, buf_inspect_sym, Check::ANY,
    k_none, k_none, k_none, nullptr, nullptr};
  return two_pass(c, sym, dest);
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

Str * inspect_tuple (const Tuple *tuple, Str *dest)
{
  static const Conversion<const Tuple *> c = {
    buf_inspect_tuple_size, buf_inspect_tuple, Check::WPOS,
    line("inspect_tuple: buf_inspect_tuple_size"), k_none,
    line("inspect_tuple: buf_inspect_tuple"), nullptr, nullptr};
  return two_pass(c, tuple, dest);
}

Str * inspect_var (const Var *var, Str *dest)
{
  static const Conversion<const Var *> c = {
    buf_inspect_var_size, buf_inspect_var, Check::WPOS,
    line("inspect_var: buf_inspect_var_size error"),
    line("inspect_var: buf_init alloc"),
    line("inspect_var: tmp.wpos != tmp.size"), nullptr, nullptr};
  return two_pass(c, var, dest);
}
