/* tyx: one value printed as program text to the current
 * environment's error (err_) or output (io_) Buf, which is flushed
 * when the printer succeeded; each answers the printer's result. */
#ifndef TYX_IO_INSPECT_H
#define TYX_IO_INSPECT_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

#define TYX_IO_INSPECT(kind, T)                                         \
  TYX_API Sw err_inspect_ ## kind (T v);                                \
  TYX_API Sw io_inspect_ ## kind (T v);
#define TYX_IO_INSPECT_NUMBER(t, T)                                     \
  TYX_IO_INSPECT(t, T)                                                  \
  TYX_IO_INSPECT(t ## _decimal, T)                                      \
  TYX_IO_INSPECT(t ## _hexadecimal, T)

TYX_IO_INSPECT(tag, const Tag *)
TYX_IO_INSPECT(bool, Bool)
TYX_IO_INSPECT(buf, const Buf *)
TYX_IO_INSPECT(character, Character)
TYX_IO_INSPECT(f32, F32)
TYX_IO_INSPECT(fact, const Fact *)
TYX_IO_INSPECT(frame, const Frame *)
TYX_IO_INSPECT(ident, const Ident *)
TYX_IO_INSPECT(integer, const Integer *)
TYX_IO_INSPECT(integer_decimal, const Integer *)
TYX_IO_INSPECT(integer_hexadecimal, const Integer *)
TYX_IO_INSPECT(psym, const Sym * const *)
TYX_IO_INSPECT(ratio, const Ratio *)
TYX_IO_INSPECT(stacktrace, const List *)
TYX_IO_INSPECT(str, const Str *)
TYX_IO_INSPECT(str_hex, const Str *)
TYX_IO_INSPECT(sym, const Sym *)
TYX_IO_INSPECT(tag_type, TagType)
TYX_IO_INSPECT_NUMBER(s8, S8)
TYX_IO_INSPECT_NUMBER(s16, S16)
TYX_IO_INSPECT_NUMBER(s32, S32)
TYX_IO_INSPECT_NUMBER(s64, S64)
TYX_IO_INSPECT_NUMBER(sw, Sw)
TYX_IO_INSPECT_NUMBER(u8, U8)
TYX_IO_INSPECT_NUMBER(u16, U16)
TYX_IO_INSPECT_NUMBER(u32, U32)
TYX_IO_INSPECT_NUMBER(u64, U64)
TYX_IO_INSPECT_NUMBER(uw, Uw)

#undef TYX_IO_INSPECT
#undef TYX_IO_INSPECT_NUMBER

/* A value; io_inspect adds a newline, err_inspect does not. */
TYX_API Sw err_inspect (const Tag *tag);
TYX_API Sw io_inspect (const Tag *tag);

/* The current environment's stack trace. */
TYX_API Sw err_stacktrace (void);
TYX_API Sw io_stacktrace (void);

TYX_EXTERN_C_END

#endif
