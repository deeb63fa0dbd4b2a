/* tyx: the parser: program text from a Buf into values. Every parse
 * operation answers the bytes it consumed, 0 when the text is not its
 * construct, negative on an error; on 0 or an error the read position
 * and the line counter are as they were and the destination is
 * untouched. */
#ifndef TYX_BUF_PARSE_H
#define TYX_BUF_PARSE_H

#include "libtyx/base/types.h"

/* Declares the readers that turn text into values, built so that one can be tried and dropped for
   the next. The parser lines up readers taking a Buf and a Tag in rows, and the first answer that
   is not 0 decides, so a negative answer ends the search just as a match does. buf_parse_tag reads
   a whole form: operator expressions on top, the primary levels beneath, and last a row chosen by
   the first character. Nesting depth, a refusal and the notes of failed places are kept per thread
   while the outermost form is read. */
TYX_EXTERN_C_BEGIN

/* Entry points and comments. */
TYX_API Sw buf_parse_tag (Buf *buf, Tag *dest);
/* *dest is written in every case: NULL when the allocation fails or the answer is negative,
   otherwise a new Tag. That holds for an answer of 0 too, so the caller owns a Tag to delete even
   when nothing was read. */
TYX_API Sw buf_parse_new_tag (Buf *buf, Tag **dest);
/* Reads a form, then a second time if it came out as a call of str whose first argument is a list:
   the call is cleaned, the position restored, and the answer of buf_parse_str returned, whatever
   it is. */
TYX_API Sw buf_parse_static_tag (Buf *buf, Tag *dest);
/* White space on the same line counts only if a comment follows: "  # a\nx" answers 2 + 4 = 6,
   while "  x" answers 0 and gives the spaces back. */
TYX_API Sw buf_parse_comments (Buf *buf);
/* Goes on through later lines whose "#" is indented: "# a\n  # b\nx" answers 4 + 2 + 4 = 10. A "#"
   in the first column ends the run, and the loop in buf_parse_comments picks it up. */
TYX_API Sw buf_parse_comment (Buf *buf);
TYX_API Sw buf_parse_tag_primary (Buf *buf, Tag *dest);
/* Starts at member access, leaving out match, the special operator level and index access. Like
   its siblings it counts one level of nesting and answers -1 once the depth is refused. */
TYX_API Sw buf_parse_tag_primary_2 (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_primary_3 (Buf *buf, Tag *dest);
/* Only the dispatch on the first character, with comments skipped on both sides. */
TYX_API Sw buf_parse_tag_primary_4 (Buf *buf, Tag *dest);

/* Number literals. */
TYX_API Sw buf_parse_tag_number (Buf *buf, Tag *dest);
/* The dispatch rows name buf_parse_tag_number alone, on a digit, "-" or "(", so this reader and
   the next four are not reached from a row directly. */
TYX_API Sw buf_parse_tag_f64 (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_f32 (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_ratio (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_integer (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_complex (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_f64 (Buf *buf, F64 *dest);
TYX_API Sw buf_parse_f32 (Buf *buf, F32 *dest);
TYX_API Sw buf_parse_integer (Buf *buf, Integer *dest);
TYX_API Sw buf_parse_integer_unsigned_bin (Buf *buf, Integer *dest);
TYX_API Sw buf_parse_integer_unsigned_oct (Buf *buf, Integer *dest);
TYX_API Sw buf_parse_integer_unsigned_hex (Buf *buf, Integer *dest);
TYX_API Sw buf_parse_integer_unsigned_dec (Buf *buf, Integer *dest);
TYX_API Sw buf_parse_integer_decimal (Buf *buf, bool negative,
                                      Integer *dest);
TYX_API Sw buf_parse_ratio (Buf *buf, Ratio *dest);
TYX_API Sw buf_parse_complex (Buf *buf, Complex *dest);
TYX_API Sw buf_parse_pcomplex (Buf *buf, Complex **dest);
TYX_API Sw buf_parse_digit (Buf *buf, const Str *set, U8 *dest);
TYX_API Sw buf_parse_digit_bin (Buf *buf, U8 *dest);
TYX_API Sw buf_parse_digit_oct (Buf *buf, U8 *dest);
TYX_API Sw buf_parse_digit_dec (Buf *buf, U8 *dest);
TYX_API Sw buf_parse_digit_hex (Buf *buf, U8 *dest);
/* Not the same function as buf_parse_u64_hexadecimal, which the unsigned macro declares below. */
TYX_API Sw buf_parse_u64_hex (Buf *buf, U64 *dest);
TYX_API Sw buf_parse_u64_dec (Buf *buf, U64 *dest);

/* Fixed-width integer literals, read straight into their type with a
 * range check. The tag wrappers answer the destination or NULL. */
#define TYX_BUF_PARSE_SIGNED(t, T)                                       \
  TYX_API Sw buf_parse_ ## t (Buf *buf, T *dest);                        \
  TYX_API Sw buf_parse_ ## t ## _base (Buf *buf, const Str *set,         \
                                       bool negative, T *dest);          \
  TYX_API Sw buf_parse_ ## t ## _decimal (Buf *buf, bool negative,       \
                                          T *dest);                      \
  TYX_API Tag * buf_parse_tag_ ## t (Buf *buf, Tag *dest);               \
  TYX_API Tag * buf_parse_tag_ ## t ## _base (Buf *buf, const Str *set,  \
                                              bool negative, Tag *dest);
/* Has no negative parameter and adds a _hexadecimal reader, so it declares six functions against
   five for a signed type. */
#define TYX_BUF_PARSE_UNSIGNED(t, T)                                     \
  TYX_API Sw buf_parse_ ## t (Buf *buf, T *dest);                        \
  TYX_API Sw buf_parse_ ## t ## _base (Buf *buf, const Str *set,         \
                                       T *dest);                         \
  TYX_API Sw buf_parse_ ## t ## _decimal (Buf *buf, T *dest);            \
  TYX_API Sw buf_parse_ ## t ## _hexadecimal (Buf *buf, T *dest);        \
  TYX_API Tag * buf_parse_tag_ ## t (Buf *buf, Tag *dest);               \
  TYX_API Tag * buf_parse_tag_ ## t ## _base (Buf *buf, const Str *set,  \
                                              Tag *dest);
/* No semicolon follows these uses, as each macro ends in one. Five signed types give 25
   declarations and five unsigned ones 30. */
TYX_BUF_PARSE_SIGNED(s8, S8)
TYX_BUF_PARSE_SIGNED(s16, S16)
TYX_BUF_PARSE_SIGNED(s32, S32)
TYX_BUF_PARSE_SIGNED(s64, S64)
TYX_BUF_PARSE_SIGNED(sw, Sw)
TYX_BUF_PARSE_UNSIGNED(u8, U8)
TYX_BUF_PARSE_UNSIGNED(u16, U16)
TYX_BUF_PARSE_UNSIGNED(u32, U32)
TYX_BUF_PARSE_UNSIGNED(u64, U64)
TYX_BUF_PARSE_UNSIGNED(uw, Uw)
#undef TYX_BUF_PARSE_SIGNED
#undef TYX_BUF_PARSE_UNSIGNED

/* Strings, characters, symbols, booleans and void. */
TYX_API Sw buf_parse_tag_str (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_str_eval (Buf *buf, Tag *dest);
/* buf_parse_static_tag passes an unset Str and moves it into a Tag on a positive answer, so
   success must fill it whole. */
TYX_API Sw buf_parse_str (Buf *buf, Str *dest);
TYX_API Sw buf_parse_str_character (Buf *buf, Character *dest);
TYX_API Sw buf_parse_str_character_unicode (Buf *buf, Character *dest);
TYX_API Sw buf_parse_str_u8 (Buf *buf, U8 *dest);
TYX_API Sw buf_parse_character (Buf *buf, Character *dest);
TYX_API Sw buf_parse_tag_character (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_sym (Buf *buf, const Sym **dest);
TYX_API Sw buf_parse_tag_sym (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_sym_str (Buf *buf, Str *dest);
TYX_API Sw buf_parse_bool (Buf *buf, Bool *dest);
/* Stands before calls and identifiers in its rows, so it must answer 0 on a longer name such as
   "total" for those to be tried. */
TYX_API Sw buf_parse_tag_bool (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_void (Buf *buf, void *dest);
TYX_API Sw buf_parse_tag_void (Buf *buf, Tag *dest);

/* Names and calls: identifiers, module names, calls, parentheses,
 * index and member access, casts and conditionals. */
TYX_API Sw buf_parse_module_name (Buf *buf, const Sym **dest);
TYX_API Sw buf_parse_module_name_sym_ignore (Buf *buf);
TYX_API Sw buf_parse_ident (Buf *buf, Ident *dest);
TYX_API Sw buf_peek_ident (Buf *buf, Ident *dest);
TYX_API Sw buf_parse_ident_cast (Buf *buf, Ident *dest);
TYX_API Sw buf_parse_ident_sym (Buf *buf, const Sym **dest);
TYX_API Sw buf_parse_pcall (Buf *buf, Call **dest);
TYX_API Sw buf_parse_pcall_paren (Buf *buf, Call **dest);
TYX_API Sw buf_parse_pcall_brackets (Buf *buf, Call **dest);
TYX_API Sw buf_parse_pcall_access (Buf *buf, Call **dest);
TYX_API Sw buf_parse_pcall_cast (Buf *buf, Call **dest);
TYX_API Sw buf_parse_pcall_if (Buf *buf, Call **dest);
TYX_API Sw buf_parse_call_args_paren (Buf *buf, Call *call);
TYX_API Sw buf_parse_if_then (Buf *buf, Tag *dest, bool *has_else);
TYX_API Sw buf_parse_tag_ident (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_ident_sym (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_module_name (Buf *buf, Tag *dest);
/* Comes before buf_parse_tag_ident in the rows for names, since an identifier accepted first would
   end the row before its arguments were read. */
TYX_API Sw buf_parse_tag_pcall (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_paren (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_brackets (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_access (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_cast (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_if (Buf *buf, Tag *dest);

/* Operator expressions, prefix and special operators, and type names
 * in parentheses. */
TYX_API Sw buf_parse_pcall_op (Buf *buf, Call **dest);
TYX_API Sw buf_parse_call_op_rec (Buf *buf, Call *call, U8 min_precedence);
TYX_API Sw buf_parse_pcall_op_unary (Buf *buf, Call **dest);
TYX_API Sw buf_parse_special_operator (Buf *buf, Call **dest);
TYX_API Sw buf_parse_paren_sym (Buf *buf, const Sym **dest);
TYX_API Sw buf_parse_tag_pcall_op (Buf *buf, Tag *dest);
TYX_API Sw buf_parse_tag_pcall_op_unary (Buf *buf, Tag *dest);
/* Tried at the first primary level and again at the head of the rows for names, so that an entry
   at a later level still finds it. */
TYX_API Sw buf_parse_tag_special_operator (Buf *buf, Tag *dest);

TYX_EXTERN_C_END

#endif
