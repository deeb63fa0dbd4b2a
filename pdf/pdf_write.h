/* tyx_pdf: values written as PDF syntax on a Buf: the forms the reader
 * gives (pdf_parse.h) are the forms the writer takes. Numbers: F32 and
 * F64 as plain decimals (at most six fraction digits, cut, never an
 * exponent; not-a-number and the infinities as 0), integers whole. A
 * Sym is a name, whose bytes outside the regular characters are
 * written #xx; a Str a hexadecimal string; a List an array; a Map keyed
 * by Syms a dictionary; a PDF.Rect struct an array of its four
 * numbers; {indirect_object, number, generation} a reference. Bool and
 * Void are refused (pdf_buf_write_bool and pdf_buf_write_null write
 * them).
 *
 * Writers answer the bytes written, or the first negative result after
 * a message; what was written before a failure stays in the Buf. */
#ifndef TYX_PDF_WRITE_H
#define TYX_PDF_WRITE_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

TYX_API Sw pdf_buf_write_tag (Buf *buf, const Tag *tag);
TYX_API Sw pdf_buf_write_array (Buf *buf, const List *list);
TYX_API Sw pdf_buf_write_dictionnary (Buf *buf, const Map *map);
TYX_API Sw pdf_buf_write_name (Buf *buf, const Sym *name);
TYX_API Sw pdf_buf_write_string_hex (Buf *buf, const Str *str);
TYX_API Sw pdf_buf_write_float (Buf *buf, F32 x);
TYX_API Sw pdf_buf_write_integer (Buf *buf, S32 x);
TYX_API Sw pdf_buf_write_bool (Buf *buf, bool b);
TYX_API Sw pdf_buf_write_null (Buf *buf);
/* Four (two) F32 separated by single spaces, the four in brackets. */
TYX_API Sw pdf_buf_write_rect (Buf *buf, const F32 *rect);
TYX_API Sw pdf_buf_write_vec2 (Buf *buf, const F32 *vec2);
/* The elements of a one-dimensional F32 Array, without brackets. */
TYX_API Sw pdf_buf_write_flat_array (Buf *buf, const Array *array);
TYX_API Sw pdf_buf_write_indirect_ref (Buf *buf, const Tuple *ref);
/* "number generation obj\n" of a {number, generation} tuple. */
TYX_API Sw pdf_buf_write_indirect_start (Buf *buf, const Tuple *key);
TYX_API Sw pdf_buf_write_indirect_end (Buf *buf);
TYX_API Sw pdf_buf_write_separator (Buf *buf, bool newline);
TYX_API Sw pdf_buf_write_token (Buf *buf, const char *token);
TYX_API Sw pdf_buf_write_token_with_separator (Buf *buf, const char *token,
                                               bool newline);
/* "%PDF-1.4", a carriage return, and a comment of four high bytes. */
TYX_API Sw pdf_buf_write_header (Buf *buf);
/* A whole image object around the bytes of a JPEG file, copied from
 * the file's position in chunks of at most 64 KiB, each after a flush
 * of the Buf. */
TYX_API Sw pdf_buf_write_jpeg_xobject (Buf *buf, U32 number, U32 width,
                                       U32 height, S32 components,
                                       FILE *fp, Uw length);

TYX_EXTERN_C_END

#endif
