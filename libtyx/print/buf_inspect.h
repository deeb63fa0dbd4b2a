/* tyx: the printer: any value as program text into a Buf. Every
 * printer answers the bytes it wrote (negative on failure) and has a
 * _size twin that answers the same count on a Pretty without writing
 * anything. */
#ifndef TYX_BUF_INSPECT_H
#define TYX_BUF_INSPECT_H

#include "libtyx/base/types.h"

/* Declares the printers that turn values into program text, mostly in pairs: one form writes into
   a Buf, the _size form counts the same bytes on a Pretty. A compound value is printed by
   recursion, so a call printer hands its arguments back to the tag printer, which may reach
   another call. Both forms of a call printer run one shared body, which keeps text and count in
   step. The thread-local type is set while a cast prints its value and then put back. A negative
   result can come after part of the text has been written. */
TYX_EXTERN_C_BEGIN

/* The type whose cast prefix an enclosing printer has already
 * written (none at start). */
TYX_API extern __thread const Sym *g_buf_inspect_type;

/* Dispatch over the type codes, type names, booleans, void. */
TYX_API Sw buf_inspect_tag (Buf *buf, const Tag *tag);
/* Must agree exactly with the writing form: interpolated strings measure a form here on a copy of
   the Pretty, allocate that many bytes, and fail if the written count differs. */
TYX_API Sw buf_inspect_tag_size (Pretty *pretty, const Tag *tag);
TYX_API Sw buf_inspect_tag_type (Buf *buf, TagType type);
TYX_API Sw buf_inspect_tag_type_size (Pretty *pretty, TagType type);
TYX_API Sw buf_inspect_bool (Buf *buf, Bool b);
TYX_API Sw buf_inspect_bool_size (Pretty *pretty, Bool b);
TYX_API Sw buf_inspect_void (Buf *buf, const void *v);
TYX_API Sw buf_inspect_void_size (Pretty *pretty, const void *v);

/* Symbols, identifier names and type names in parentheses. */
TYX_API Sw buf_inspect_sym (Buf *buf, const Sym *sym);
TYX_API Sw buf_inspect_sym_size (Pretty *pretty, const Sym *sym);
TYX_API Sw buf_inspect_psym (Buf *buf, const Sym * const *sym);
TYX_API Sw buf_inspect_psym_size (Pretty *pretty, const Sym * const *sym);
TYX_API Sw buf_inspect_sym_reserved (Buf *buf, const Sym *sym);
TYX_API Sw buf_inspect_sym_reserved_size (Pretty *pretty, const Sym *sym);
TYX_API Sw buf_inspect_ident (Buf *buf, const Ident *ident);
TYX_API Sw buf_inspect_ident_size (Pretty *pretty, const Ident *ident);
TYX_API Sw buf_inspect_ident_sym (Buf *buf, const Sym *sym);
TYX_API Sw buf_inspect_ident_sym_size (Pretty *pretty, const Sym *sym);
TYX_API Sw buf_inspect_ident_sym_reserved (Buf *buf, const Sym *sym);
TYX_API Sw buf_inspect_ident_sym_reserved_size (Pretty *pretty,
                                                const Sym *sym);
/* Supplies the "(T)" that begins a cast. */
TYX_API Sw buf_inspect_paren_sym (Buf *buf, const Sym *sym);
TYX_API Sw buf_inspect_paren_sym_size (Pretty *pretty, const Sym *sym);

/* Calls, in the shape they were read in. */
TYX_API Sw buf_inspect_call (Buf *buf, const Call *call);
/* Tries the fixed TYX forms first (access, conditional, match, two-argument index), then strings
   and casts, then the operator table for one or two arguments, then special operators with their
   own arity. What remains prints as a name with bracketed arguments. The order matters, since an
   earlier form wins over an operator entry for the same symbol. */
TYX_API Sw buf_inspect_call_size (Pretty *pretty, const Call *call);
/* The second argument must be a list of symbols: x with [a, b] gives "x.a.b". The keys are checked
   after x is written, so a bad key returns -1 with x already in the buffer. */
TYX_API Sw buf_inspect_call_access (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_access_size (Pretty *pretty, const Call *call);
/* Answers -2, not -1, when the call is not TYX's conditional with three arguments. A void third
   argument drops the "else" part. */
TYX_API Sw buf_inspect_call_if_then_else (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_if_then_else_size (Pretty *pretty,
                                               const Call *call);
TYX_API Sw buf_inspect_call_str (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_str_size (Pretty *pretty, const Call *call);
/* Needs a module, which is the type written. The enclosing type is set only when the value's own
   type equals it, so any other value keeps its own prefix. */
TYX_API Sw buf_inspect_cast (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_cast_size (Pretty *pretty, const Call *call);
/* A list of indexes gets one pair of brackets per element, so a with [1, 2] gives "a[1][2]"; an
   index that is not a list gets a single pair. */
TYX_API Sw buf_inspect_call_brackets (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_brackets_size (Pretty *pretty, const Call *call);
TYX_API Sw buf_inspect_call_paren (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_paren_size (Pretty *pretty, const Call *call);
/* Writes the symbol held in the operator's table entry, without a module; with no entry for one
   argument it answers -1. */
TYX_API Sw buf_inspect_call_op_unary (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_op_unary_size (Pretty *pretty,
                                           const Call *call);
/* An operand is wrapped in parentheses only if it is a call whose operator has a lower precedence
   than the one passed: under 10, an operand of 9 is wrapped and one of 10 is not. The lookup uses
   the operand's own argument count, so prefix and infix uses of a symbol are kept apart. */
TYX_API Sw buf_inspect_call_op (Buf *buf, const Call *call, U8 precedence);
TYX_API Sw buf_inspect_call_op_size (Pretty *pretty, const Call *call,
                                     U8 precedence);
/* Arguments are parted by spaces unless a later one begins with a prefix operator. Then "f x - 1"
   would read as a subtraction, so "f(x, - 1)" is written. */
TYX_API Sw buf_inspect_call_special_operator (Buf *buf, const Call *call);
TYX_API Sw buf_inspect_call_special_operator_size (Pretty *pretty,
                                                   const Call *call);
/* A null list is an empty one and gives "()", 2 bytes. */
TYX_API Sw buf_inspect_call_args (Buf *buf, const List *args);
TYX_API Sw buf_inspect_call_args_size (Pretty *pretty, const List *args);
/* Other than string pieces, each piece goes inside "#{" and "}", losing an outer cast to Str. Its
   quotes and backslashes are escaped, so f("a") grows from 6 bytes to 8. */
TYX_API Sw buf_inspect_str_eval (Buf *buf, const List *pieces);
TYX_API Sw buf_inspect_str_eval_size (Pretty *pretty, const List *pieces);

/* Strings and characters. */
TYX_API Sw buf_inspect_str (Buf *buf, const Str *str);
TYX_API Sw buf_inspect_str_size (Pretty *pretty, const Str *str);
/* Interpolated strings pass false for quotes, because they write the enclosing pair themselves
   around all the pieces. */
TYX_API Sw buf_inspect_str_reserved (Buf *buf, const Str *str, bool quotes);
TYX_API Sw buf_inspect_str_reserved_size (Pretty *pretty, const Str *str,
                                          bool quotes);
TYX_API Sw buf_inspect_str_character (Buf *buf, Character c);
TYX_API Sw buf_inspect_str_character_size (Pretty *pretty, Character c);
TYX_API Sw buf_inspect_str_byte (Buf *buf, const U8 *byte);
TYX_API Sw buf_inspect_str_byte_size (Pretty *pretty, const U8 *byte);
TYX_API Sw buf_inspect_character (Buf *buf, Character c);
TYX_API Sw buf_inspect_character_size (Pretty *pretty, Character c);
TYX_API Sw buf_inspect_str_hex (Buf *buf, const Str *str);
TYX_API Sw buf_inspect_str_hex_size (Pretty *pretty, const Str *str);

/* Numbers that are not of a fixed width. */
TYX_API Sw buf_inspect_integer (Buf *buf, const Integer *i);
TYX_API Sw buf_inspect_integer_size (Pretty *pretty, const Integer *i);
TYX_API Sw buf_inspect_integer_decimal (Buf *buf, const Integer *i);
TYX_API Sw buf_inspect_integer_decimal_size (Pretty *pretty,
                                             const Integer *i);
TYX_API Sw buf_inspect_integer_hexadecimal (Buf *buf, const Integer *i);
TYX_API Sw buf_inspect_ratio (Buf *buf, const Ratio *r);
TYX_API Sw buf_inspect_ratio_size (Pretty *pretty, const Ratio *r);
TYX_API Sw buf_inspect_complex (Buf *buf, const Complex *c);
TYX_API Sw buf_inspect_complex_size (Pretty *pretty, const Complex *c);
TYX_API Sw buf_inspect_pcomplex (Buf *buf, Complex * const *c);
TYX_API Sw buf_inspect_pcomplex_size (Pretty *pretty, Complex * const *c);
TYX_API Sw buf_inspect_f32 (Buf *buf, F32 x);
TYX_API Sw buf_inspect_f32_size (Pretty *pretty, F32 x);
TYX_API Sw buf_inspect_f64 (Buf *buf, F64 x);
TYX_API Sw buf_inspect_f64_size (Pretty *pretty, F64 x);

/* Fixed-width integers: the value printer (with a cast prefix when
 * the bare digits would read as another type) and the digits in the
 * four bases; for the unsigned types also any base, digit counts and
 * left-filled digits. */
#define TYX_BUF_INSPECT_BASE(t, T, b)                                    \
  TYX_API Sw buf_inspect_ ## t ## _ ## b (Buf *buf, T x);                \
  TYX_API Sw buf_inspect_ ## t ## _ ## b ## _size (Pretty *pretty, T x);
#define TYX_BUF_INSPECT_SIGNED(t, T)                                     \
  TYX_API Sw buf_inspect_ ## t (Buf *buf, T x);                          \
  TYX_API Sw buf_inspect_ ## t ## _size (Pretty *pretty, T x);           \
  TYX_BUF_INSPECT_BASE(t, T, binary)                                     \
  TYX_BUF_INSPECT_BASE(t, T, octal)                                      \
  TYX_BUF_INSPECT_BASE(t, T, decimal)                                    \
  TYX_BUF_INSPECT_BASE(t, T, hexadecimal)
/* Adds a digit count and a padded writer to the pair, so each base yields four declarations. */
#define TYX_BUF_INSPECT_UBASE(t, T, b)                                   \
  TYX_BUF_INSPECT_BASE(t, T, b)                                          \
  TYX_API U8 buf_inspect_ ## t ## _ ## b ## _digits (T x);               \
  TYX_API Sw buf_inspect_ ## t ## _ ## b ## _pad (Buf *buf, U8 width,    \
                                                  Character fill, T x);
#define TYX_BUF_INSPECT_UNSIGNED(t, T)                                   \
  TYX_API Sw buf_inspect_ ## t (Buf *buf, T x);                          \
  TYX_API Sw buf_inspect_ ## t ## _size (Pretty *pretty, T x);           \
  TYX_API Sw buf_inspect_ ## t ## _base (Buf *buf, const Str *base, T x); \
  TYX_API Sw buf_inspect_ ## t ## _base_size (Pretty *pretty,            \
                                              const Str *base, T x);     \
  TYX_API U8 buf_inspect_ ## t ## _base_digits (const Str *base, T x);   \
  TYX_BUF_INSPECT_UBASE(t, T, binary)                                    \
  TYX_BUF_INSPECT_UBASE(t, T, octal)                                     \
  TYX_BUF_INSPECT_UBASE(t, T, decimal)                                   \
  TYX_BUF_INSPECT_UBASE(t, T, hexadecimal)

/* No semicolons follow these lines because each expansion ends with its own. */
TYX_BUF_INSPECT_SIGNED(s8, S8)
TYX_BUF_INSPECT_SIGNED(s16, S16)
TYX_BUF_INSPECT_SIGNED(s32, S32)
TYX_BUF_INSPECT_SIGNED(s64, S64)
TYX_BUF_INSPECT_SIGNED(sw, Sw)
TYX_BUF_INSPECT_UNSIGNED(u8, U8)
TYX_BUF_INSPECT_UNSIGNED(u16, U16)
TYX_BUF_INSPECT_UNSIGNED(u32, U32)
TYX_BUF_INSPECT_UNSIGNED(u64, U64)
TYX_BUF_INSPECT_UNSIGNED(uw, Uw)

#undef TYX_BUF_INSPECT_BASE
#undef TYX_BUF_INSPECT_SIGNED
#undef TYX_BUF_INSPECT_UBASE
#undef TYX_BUF_INSPECT_UNSIGNED

/* Facts: "{subject, predicate, object}"; no fact writes nothing. */
TYX_API Sw buf_inspect_fact (Buf *buf, const Fact *fact);
TYX_API Sw buf_inspect_fact_size (Pretty *pretty, const Fact *fact);

/* Diagnostics. */
TYX_API Sw buf_inspect_buf (Buf *buf, const Buf *src);
TYX_API Sw buf_inspect_buf_size (Pretty *pretty, const Buf *src);
/* This printer and the two after it are declared in the writing form only. */
TYX_API Sw buf_inspect_stacktrace (Buf *buf, const List *stacktrace);
TYX_API Sw buf_inspect_frame (Buf *buf, const Frame *frame);
TYX_API Sw buf_inspect_binding (Buf *buf, const Binding *binding);

TYX_EXTERN_C_END

#endif
