/* tyx: one value printed as program text to the current
 * environment's error (err_) or output (io_) Buf, which is flushed
 * when the printer succeeded; each answers the printer's result. */
#ifndef TYX_IO_INSPECT_H
#define TYX_IO_INSPECT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* The one list of the printers with an err_inspect_<kind> and an
 * io_inspect_<kind>: X(kind, T) for each, where buf_inspect_<kind>
 * prints a T; a fixed-width type also has its _decimal and
 * _hexadecimal kinds. Expanded here into the declarations and in
 * io_inspect.cpp into the definitions. */
#define TYX_IO_INSPECT_NUMBER(X, t, T)                                  \
  X(t, T) X(t ## _decimal, T) X(t ## _hexadecimal, T)
#define TYX_IO_INSPECTS(X)                                              \
  X(tag, const Tag *)                                                   \
  X(bool, Bool)                                                         \
  X(buf, const Buf *)                                                   \
  X(character, Character)                                               \
  X(f32, F32)                                                           \
  X(fact, const Fact *)                                                 \
  X(frame, const Frame *)                                               \
  X(ident, const Ident *)                                               \
  X(integer, const Integer *)                                           \
  X(integer_decimal, const Integer *)                                   \
  X(integer_hexadecimal, const Integer *)                               \
  X(psym, const Sym * const *)                                          \
  X(ratio, const Ratio *)                                               \
  X(stacktrace, const List *)                                           \
  X(str, const Str *)                                                   \
  X(str_hex, const Str *)                                               \
  X(sym, const Sym *)                                                   \
  X(tag_type, TagType)                                                  \
  TYX_IO_INSPECT_NUMBER(X, s8, S8)                                      \
  TYX_IO_INSPECT_NUMBER(X, s16, S16)                                    \
  TYX_IO_INSPECT_NUMBER(X, s32, S32)                                    \
  TYX_IO_INSPECT_NUMBER(X, s64, S64)                                    \
  TYX_IO_INSPECT_NUMBER(X, sw, Sw)                                      \
  TYX_IO_INSPECT_NUMBER(X, u8, U8)                                      \
  TYX_IO_INSPECT_NUMBER(X, u16, U16)                                    \
  TYX_IO_INSPECT_NUMBER(X, u32, U32)                                    \
  TYX_IO_INSPECT_NUMBER(X, u64, U64)                                    \
  TYX_IO_INSPECT_NUMBER(X, uw, Uw)

#define TYX_IO_INSPECT_DECLARE(kind, T)                                 \
  TYX_API Sw err_inspect_ ## kind (T v);                                \
  TYX_API Sw io_inspect_ ## kind (T v);
TYX_IO_INSPECTS(TYX_IO_INSPECT_DECLARE)
#undef TYX_IO_INSPECT_DECLARE

/* A value; io_inspect adds a newline, err_inspect does not. */
TYX_API Sw err_inspect (const Tag *tag);
TYX_API Sw io_inspect (const Tag *tag);

/* The current environment's stack trace. */
TYX_API Sw err_stacktrace (void);
TYX_API Sw io_stacktrace (void);

TYX_EXTERN_C_END

#endif
