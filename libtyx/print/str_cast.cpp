// Any value as text in a new Str: the dispatch on the type code, the
// conversions through the printer (measured, then printed once into a
// block of that size, which the result takes over), characters,
// floats, and the joining of a list's texts.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/io.h"
#include "libtyx/compound/list.h"
#include "libtyx/print/buf_inspect.h"
#include "libtyx/print/buf_inspect_internal.h"
#include "libtyx/print/buf_inspect_compound.h"
#include "libtyx/print/buf_inspect_fn.h"
#include "libtyx/print/inspect.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/print/print_hooks.h"
#include "libtyx/print/str_cast.h"
#include "libtyx/print/two_pass.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/value_internal.h"

namespace {

// A conversion through a printer: the messages name the conversion,
// then the printer; when `show`, a failed print pass also prints the
// value on the error output.
template <typename T>
struct Printed {
  const char *conversion;
  const char *printer;
  // Has to measure exactly what print writes for the same value, since the measured size is what
  // passed compares with.
  Sw (*size_of) (Pretty *, T);
  Sw (*print) (Buf *, T);
  bool show;

  // The parts run together into one message: for str_init_integer with "_size < 0" it reads
  // "str_init_integer: buf_inspect_integer_decimal_size < 0".
  void report (const char *what) const
  {
    err_write_1(conversion);
    err_write_1(": ");
    err_write_1(printer);
    err_puts(what);
  }
  void size_failed (T, Sw) const { report("_size < 0"); }
  Str * empty (Str *dest) const { return str_init_empty(dest); }
  void no_buf () const
  {
    err_write_1(conversion);
    err_puts(": buf_init_alloc");
  }
  // Equality is required, not just a non-negative count: with a measured size of 5, a print
  // answering 4 is refused, as the block would not be filled.
  bool passed (Sw n, Sw size, const Buf *) const { return n == size; }
  void print_failed (T v, Sw n, Sw size, const Buf *) const
  {
    if (n < 0) {
      report(" < 0");
      // The value is shown only for a negative result; a count that differs from the size is
      // reported below with both numbers instead. Without an error Buf the value is left out.
      Buf *err = show ? print_err() : nullptr;
      if (err) {
        // The same printer runs again on the error Buf, so it may fail again; its result is
        // ignored and whatever it managed to write is flushed.
        print(err, v);
        buf_flush(err);
      }
      return;
    }
    err_write_1(conversion);
    err_write_1(": ");
    err_write_1(printer);
    err_write_1(": ");
    err_inspect_sw_decimal(n);
    err_write_1(" != ");
    err_inspect_sw_decimal(size);
    err_write_1("\n");
  }
};

void refuse (const Sym * const *type, const Tag *src)
{
  err_write_1("str_init_cast: cannot cast ");
  err_write_tag_type_name(src->type);
  // The symbol is compared by address, so a target that is not g_sym_Str itself is named in the
  // message, followed by "aka Str".
  if (*type == &g_sym_Str)
    err_puts(" to Str");
  else {
    err_write_1(" to ");
    err_write_sym(*type);
    err_puts(" aka Str");
  }
}

} // namespace

// One constant Printed per conversion, handed to two_pass with the value and the destination. The
// stringized name and printer can differ: integer pairs str_init_integer with
// buf_inspect_integer_decimal, and the size function is found by appending _size to the printer.
#define TYX_STR_PRINTED_DEFINE(name, T, printer, show)                  \
  Str * str_init_ ## name (Str *str, T src)                             \
  {                                                                     \
    static const Printed<T> c = {                                       \
      "str_init_" #name, "buf_inspect_" #printer,                       \
      buf_inspect_ ## printer ## _size, buf_inspect_ ## printer, show}; \
    return two_pass(c, src, str);                                       \
  }
TYX_STR_PRINTED(TYX_STR_PRINTED_DEFINE)
// The messages of the decimal conversions name the value printer.
#define TYX_STR_DECIMAL_DEFINE(name, T)                                 \
  Str * str_init_ ## name (Str *str, T src)                             \
  {                                                                     \
    static const Printed<T> c = {                                       \
      "str_init_" #name, "buf_inspect_" #name,                          \
      buf_inspect_ ## name ## _decimal_size,                            \
      buf_inspect_ ## name ## _decimal, false};                         \
    return two_pass(c, src, str);                                       \
  }
TYX_STR_DECIMAL(TYX_STR_DECIMAL_DEFINE)
#undef TYX_STR_PRINTED_DEFINE
#undef TYX_STR_DECIMAL_DEFINE

Str * str_init_character (Str *str, Character c)
{
  // UTF-8 needs at most four bytes for a character, so the Buf can work on this stack array.
  U8 bytes[4];
  Buf buf;
  buf_init(&buf, false, sizeof(bytes), bytes);
  Str *r = nullptr;
  // A count of 0 or less from the write or from the read leaves r null, and *str is then untouched
  // because the text is read into tmp first.
  if (buf_write_character_utf8(&buf, c) > 0) {
    Str tmp;
    if (buf_read_to_str(&buf, &tmp) > 0) {
      *str = tmp;
      r = str;
    }
  }
  // Reached on success and failure alike, so the Buf is cleaned once on each path.
  buf_clean(&buf);
  return r;
}

Str * str_init_f32 (Str *str, F32 x)
{
  char text[float_form_max];
  // float_form fills text and returns its length. Both arguments are evaluated before the call
  // starts, so the copy sees the finished text whatever their order.
  return str_init_alloc_copy(str, float_form(text, x), text);
}

Str * str_init_f64 (Str *str, F64 x)
{
  char text[float_form_max];
  return str_init_alloc_copy(str, float_form(text, x), text);
}

Str * str_init_cast (Str *str, const Sym * const *type, const Tag *src)
{
  // One level is unwrapped: if the bound value is itself a Var, it reaches the TAG_PVAR case and
  // is printed as a Var, as is one that is unbound.
  if (src->type == TAG_PVAR && src->data.pvar && src->data.pvar->bound)
    src = &src->data.pvar->value;
  switch (src->type) {
  case TAG_VOID:      return str_init_empty(str);
  case TAG_ARRAY:     return str_init_array(str, &src->data.array);
  case TAG_BOOL:      return str_init_bool(str, src->data.bool_);
  case TAG_PCALL:     return str_init_call(str, src->data.pcall);
  case TAG_PCALLABLE: return str_init_callable(str, src->data.pcallable);
  case TAG_IDENT:     return str_init_ident(str, &src->data.ident);
  case TAG_PLIST:     return str_init_list(str, src->data.plist);
  case TAG_MAP:       return str_init_map(str, &src->data.map);
  case TAG_PTR:       return str_init_ptr(str, &src->data.ptr);
  case TAG_PTR_FREE:  return str_init_ptr_free(str, &src->data.ptr_free);
  case TAG_QUOTE:     return str_init_quote(str, &src->data.quote);
  case TAG_RATIO:     return str_init_ratio(str, &src->data.ratio);
  case TAG_PSTRUCT:   return str_init_struct(str, src->data.pstruct);
  case TAG_TIME:      return str_init_time(str, &src->data.time);
  case TAG_TUPLE:     return str_init_tuple(str, &src->data.tuple);
  case TAG_PVAR:      return str_init_var(str, src->data.pvar);
  case TAG_INTEGER:   return str_init_integer(str, &src->data.integer);
  case TAG_S8:        return str_init_s8(str, src->data.s8);
  case TAG_S16:       return str_init_s16(str, src->data.s16);
  case TAG_S32:       return str_init_s32(str, src->data.s32);
  case TAG_S64:       return str_init_s64(str, src->data.s64);
  case TAG_SW:        return str_init_sw(str, src->data.sw);
  case TAG_U8:        return str_init_u8(str, src->data.u8);
  case TAG_U16:       return str_init_u16(str, src->data.u16);
  case TAG_U32:       return str_init_u32(str, src->data.u32);
  case TAG_U64:       return str_init_u64(str, src->data.u64);
  case TAG_UW:        return str_init_uw(str, src->data.uw);
  case TAG_CHARACTER: return str_init_character(str, src->data.character);
  case TAG_F32:       return str_init_f32(str, src->data.f32);
  case TAG_F64:       return str_init_f64(str, src->data.f64);
  // A Sym is copied as the Str it is, without the quoting or escaping that inspect_str would add;
  // TAG_STR does the same.
  case TAG_PSYM:      return str_init_copy(str, src->data.psym);
  case TAG_STR:       return str_init_copy(str, &src->data.str);
  default:
    // A type without a case above is reported and gives a null result, with str not written.
    refuse(type, src);
    return nullptr;
  }
}

// Each element's text, then one block of their total size. A Str
// element is read in place (its record held without its block, so
// cleaning it releases nothing); any other is converted into a text
// owned here. A short list keeps its texts on the stack.
Str * str_init_concatenate_list (Str *str, const List *src)
{
  // A negative length is refused before anything is allocated, so this return has nothing to
  // release.
  Sw count = list_length(src);
  if (count < 0)
    return nullptr;
  if (! count)
    return str_init_alloc(str, 0);
  Str local[16];
  // Up to 16 texts fit in local; a list of 17 takes the array from the heap, which is why the end
  // compares texts with local before freeing.
  Str *texts = count <= 16 ? local
    : static_cast<Str *>(alloc(static_cast<Uw>(count) * sizeof(Str)));
  if (! texts)
    return nullptr;
  // Names Str as the target, so a refused element is reported as "cannot cast ... to Str".
  const Sym *type = &g_sym_Str;
  // Counts the finished entries only. When a conversion fails, the loop stops before the
  // increment, so the cleanup below does not touch the entry that was never filled.
  Sw made = 0;
  Uw size = 0;
  bool ok = true;
  for (const List *l = src; l; l = list_next(l)) {
    if (l->tag.type == TAG_STR) {
      texts[made] = l->tag.data.str;
      // The bytes still belong to the list; with free left set, str_clean would release the
      // element's block under its owner.
      texts[made].free = nullptr;
    }
    else if (! (ok = str_init_cast(texts + made, &type, &l->tag)))
      break;
    size += texts[made++].size;
  }
  // The sum is kept in a Uw so that it can pass the 32-bit limit and be tested here, before the
  // result is built.
  if (ok && size > U32_MAX) {
    err_puts("str_init_concatenate_list: size > U32_MAX");
    ok = false;
  }
  if (ok) {
    // The extra byte holds the terminating zero and is not part of the size: "ab", the U8 12 and
    // "" add up to 2 + 2 + 0 = 4, in a block of 5.
    char *block = static_cast<char *>(alloc_uninit(size + 1));
    if ((ok = block)) {
      char *out = block;
      for (Sw i = 0; i < made; i++)
        if (texts[i].size) {
          memcpy(out, texts[i].ptr, texts[i].size);
          out += texts[i].size;
        }
      *out = 0;
      // The block is both the text and the storage the result owns. This is the first write to
      // str, so each earlier failure leaves it as it was.
      str_init(str, block, size, block);
    }
  }
  // Runs after the copy, since the texts are read from until then, and on failure too, where it
  // releases the converted texts made so far.
  for (Sw i = 0; i < made; i++)
    str_clean(texts + i);
  if (texts != local)
    free(texts);
  return ok ? str : nullptr;
}

Str * str_init_concatenate_plist (Str *str, List * const *src)
{
  // src itself must not be null; a null *src is the empty list and gives an empty Str.
  return str_init_concatenate_list(str, *src);
}

Str * str_init_inspect_str (Str *str, const Str *src)
{
  // The destination comes first here and last in inspect_str.
  return inspect_str(src, str);
}

Str * str_init_inspect_buf (Str *str, const Buf *buf)
{
  return inspect_buf(buf, str);
}
