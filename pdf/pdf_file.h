/* tyx_pdf: whole PDF files with a classic cross-reference table read
 * into a file record. The caller provides the record; a successful
 * read fills it, a failed one leaves it untouched. pdf_file_clean
 * releases what it holds, the names of its objects included: values
 * copied from its members that hold names must not be used after
 * that. A value pdf_file_get_indirect_object gives holds the equal
 * names of the global name list (pdf_name.h) instead, and outlives the
 * clean, as the trailer's names do. */
#ifndef TYX_PDF_FILE_H
#define TYX_PDF_FILE_H

#include "libtyx/tyx.h"
#include "pdf/pdf_parse.h"

TYX_EXTERN_C_BEGIN

typedef struct pdf_trailer {
  Map dictionary;
  U64 startxref;
} PDFTrailer;

struct pdf_file {
  /* {U32 number, U16 generation} to the object read at its offset;
   * Void for a free entry, {error, "<where it failed>"} for an object
   * that did not read. In key order. */
  Map objects;
  /* The header as read, such as "%PDF-1.7". */
  Str version;
  SymList *names;
  PDFTrailer trailer;
  /* {number, generation} to the U64 offset, or Void for a free
   * entry. */
  Map xref;
};

TYX_API PDFFile *    pdf_parse_from_file (const Str *path, PDFFile *dest);
TYX_API Sw           pdf_buf_parse_file (Buf *buf, PDFFile *dest);
TYX_API Sw           pdf_buf_parse_file_header (Buf *buf, Str *dest);
TYX_API Sw           pdf_buf_parse_trailer (Buf *buf, PDFFile *file,
                                            PDFTrailer *dest);
TYX_API Sw           pdf_buf_parse_rewind_to_trailer (Buf *buf);
TYX_API Sw           pdf_buf_parse_xref (Buf *buf, Map *dest);
TYX_API Sw           pdf_buf_parse_file_body (Buf *buf, PDFFile *file);
/* A copy of the object a reference names, its names those of the
 * global list: dest, Void when the file (or no file) does not hold it;
 * NULL for a value that is no reference. */
TYX_API Tag *        pdf_file_get_indirect_object (PDFFile *file,
                                                   const Tag *ref,
                                                   Tag *dest);
TYX_API PDFFile *    pdf_file_init (PDFFile *file);
/* Releases what the record holds and leaves it as pdf_file_init
 * does. */
TYX_API void         pdf_file_clean (PDFFile *file);
TYX_API PDFTrailer * pdf_trailer_init (PDFTrailer *trailer);
TYX_API void         pdf_trailer_clean (PDFTrailer *trailer);

TYX_EXTERN_C_END

#endif
