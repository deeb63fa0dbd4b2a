/* tyx_pdf: PDF.Stream, a stream of a PDF file as read (its dictionary
 * and where its data lie in the input; the data are never loaded) and
 * the record of a content stream being written, which adds its content
 * Buf. The struct type PDF.Stream of the module library lays out the
 * same members in this order. */
#ifndef TYX_PDF_STREAM_H
#define TYX_PDF_STREAM_H

#include "libtyx/tyx.h"

TYX_EXTERN_C_BEGIN

typedef struct pdf_stream {
  Map dictionary;
  /* Absolute offset of the first data byte in the input. */
  S64 offset;
  /* From /Length; 0 when absent or unresolved. */
  S64 length;
  /* The content of a stream being written; the reader leaves it. */
  Buf *buf;
} PDFStream;

TYX_EXTERN_C_END

#endif
