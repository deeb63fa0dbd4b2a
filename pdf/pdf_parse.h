/* tyx_pdf: PDF object syntax read from a Buf into values. A null is
 * Void, a boolean Bool, an integer the narrowest fixed-width type that
 * holds it (Integer beyond 64 bits), a real F64, a string Str (its
 * bytes as the file encodes them), a name a Sym of a name list
 * (pdf_name.h), an array a List, a dictionary a Map keyed by names, a
 * reference the tuple {indirect_object, U32 number, U16 generation}, an
 * indirect object the same tuple with its value fourth, and a stream a
 * PDF.Stream struct (pdf_stream.h). The values read are the caller's;
 * those that hold names stay valid as long as the name list does.
 *
 * Readers answer the bytes read (the white space and comments that end
 * a token included), 0 when the input does not begin with their
 * construct (the position then stays), negative on an error. Strings
 * read are never written to the error output. Arrays, dictionaries and
 * indirect objects nested deeper than 256 fail with a message. */
#ifndef TYX_PDF_PARSE_H
#define TYX_PDF_PARSE_H

#include "libtyx/tyx.h"
#include "pdf/pdf_name.h"

TYX_EXTERN_C_BEGIN

typedef struct pdf_file PDFFile;

/* One object from the start of the text: dest, Void when there was
 * none, or NULL (dest untouched) when the text holds nothing at all.
 * A file, when given, takes the names and resolves /Length
 * references. */
TYX_API Tag * pdf_parse_from_str (const Str *src, Tag *dest);
TYX_API Tag * pdf_parse_object_from_str (const Str *src, PDFFile *file,
                                         Tag *dest);
/* The reference tuple {indirect_object, number, generation}. */
TYX_API Tag * pdf_tag_init_xref (Tag *dest, U32 number, U16 generation);
TYX_API bool  pdf_character_is_delimiter (Character c);

TYX_API Sw pdf_buf_parse_object (Buf *buf, PDFFile *file, Tag *dest);
TYX_API Sw pdf_buf_parse_indirect_object (Buf *buf, PDFFile *file,
                                          Tuple *dest);
TYX_API Sw pdf_buf_parse_stream (Buf *buf, PDFFile *file, Tag *dest);
TYX_API Sw pdf_buf_parse_bool (Buf *buf, Bool *dest);
TYX_API Sw pdf_buf_parse_null (Buf *buf, Tag *dest);
TYX_API Sw pdf_buf_parse_number (Buf *buf, Tag *dest);
TYX_API Sw pdf_buf_parse_integer (Buf *buf, Tag *dest);
TYX_API Sw pdf_buf_parse_float (Buf *buf, F64 *dest);
TYX_API Sw pdf_buf_parse_string (Buf *buf, Tag *dest);
TYX_API Sw pdf_buf_parse_string_paren (Buf *buf, Str *dest);
TYX_API Sw pdf_buf_parse_string_hex (Buf *buf, Str *dest);
TYX_API Sw pdf_buf_parse_name (Buf *buf, PDFFile *file, const Sym **dest);
TYX_API Sw pdf_buf_parse_array (Buf *buf, PDFFile *file, List **dest);
TYX_API Sw pdf_buf_parse_dictionnary (Buf *buf, PDFFile *file, Map *dest);
/* The white space and comments that end a token: their byte count;
 * *end tells whether a token ends here (a delimiter or the end of the
 * input follows, or something was skipped). */
TYX_API Sw pdf_buf_parse_object_end (Buf *buf, bool *end);
TYX_API Sw pdf_buf_parse_comment (Buf *buf);
TYX_API Sw pdf_buf_parse_comments (Buf *buf);
/* The exact text followed by a token end, else 0. */
TYX_API Sw pdf_buf_parse_token (Buf *buf, const char *token);
/* Skips up to and past the token: the bytes skipped and the token's. */
TYX_API Sw pdf_buf_ignore_until_token (Buf *buf, const char *token);

TYX_EXTERN_C_END

#endif
