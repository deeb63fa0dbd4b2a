/* tyx_pdf: PDF 1.4 documents written from calls made one after the
 * other: a writer on a file or in memory, TrueType fonts and JPEG
 * images embedded, pages with a media box, text, rectangles, colours
 * and images, each added when finished, then close. Objects go out as
 * soon as they are complete; close writes the catalog (1), the page
 * tree (2), the resources every page shares (3), a cross-reference
 * table of every object's offset and the trailer.
 *
 * Handles: the tyx_pdf_write_* functions take the address of the
 * caller's cell that holds the writer or the page. A writer and a page
 * are the caller's until tyx_pdf_write_delete and
 * tyx_pdf_write_page_delete, which free them and clear the cell; every
 * operation refuses a cleared cell with a message. Adding a page copies
 * its content into the document: the page is still the caller's to
 * delete. Fonts are named F1, F2, ... and images Im1, Im2, ... in the
 * order they were embedded, and pages name them by that number. A
 * failed operation answers NULL (or 0) after a message. */
#ifndef TYX_PDF_DOCUMENT_H
#define TYX_PDF_DOCUMENT_H

#include "libtyx/tyx.h"
#include "pdf/pdf_stream.h"

TYX_EXTERN_C_BEGIN

typedef struct pdf_write {
  /* 64 KiB, passed on to the file, or in memory to the document's
   * bytes, which grow as needed. */
  Buf *buf;
  U32 next_object_number;
  /* U32 object numbers, the most recent first. */
  List *pages;
  List *fonts;
  List *images;
  /* The file of a file writer, closed by close. */
  FILE *fp;
  /* The offset of each object written, by number (0: none). */
  U64 *offsets;
  U32 offsets_count;
} PDFWrite;

typedef struct pdf_write_page {
  /* Type, Parent, Resources, MediaBox, Contents, in this order. */
  Map dictionary;
  U32 page_number;
  U32 contents_number;
  PDFStream content;
} PDFWritePage;

/* Front end, bound by programs. */
TYX_API PDFWrite **     tyx_pdf_write_new (PDFWrite **dest);
TYX_API PDFWrite **     tyx_pdf_write_new_file (PDFWrite **dest,
                                                const Str *path);
TYX_API U32             tyx_pdf_write_font_from_file (PDFWrite **w,
                                                      const Str *path);
TYX_API U32             tyx_pdf_write_image_from_file (PDFWrite **w,
                                                       const Str *path);
TYX_API PDFWritePage ** tyx_pdf_write_page_new (PDFWritePage **dest,
                                                PDFWrite **w,
                                                const F32 *media_box);
/* size points of font F<font>, baseline starting at x y. */
TYX_API PDFWritePage ** tyx_pdf_write_page_text (PDFWritePage **page,
                                                 F32 x, F32 y, U32 font,
                                                 F32 size,
                                                 const Str *text);
/* A stroked rectangle: x, y, width, height. */
TYX_API PDFWritePage ** tyx_pdf_write_page_rectangle (PDFWritePage **page,
                                                      const F32 *rect);
/* The fill colour of what follows (text included). */
TYX_API PDFWritePage ** tyx_pdf_write_page_set_color_rgb
  (PDFWritePage **page, F32 red, F32 green, F32 blue);
/* Image Im<image> drawn into the rectangle x, y, width, height. */
TYX_API PDFWritePage ** tyx_pdf_write_page_image (PDFWritePage **page,
                                                  const F32 *rect,
                                                  U32 image);
TYX_API PDFWrite **     tyx_pdf_write_add_page (PDFWrite **w,
                                                PDFWritePage **page);
TYX_API PDFWrite **     tyx_pdf_write_close (PDFWrite **w);
/* The bytes of a writer in memory not taken yet: the whole document
 * once after close; NULL after that, and for a file writer. */
TYX_API Str *           tyx_pdf_write_to_str (PDFWrite **w, Str *dest);
TYX_API void            tyx_pdf_write_page_delete (PDFWritePage **page);
TYX_API void            tyx_pdf_write_delete (PDFWrite **w);

/* Underneath. */
TYX_API PDFWrite * pdf_write_init (PDFWrite *w);
TYX_API PDFWrite * pdf_write_new (void);
TYX_API PDFWrite * pdf_write_init_file (PDFWrite *w, const Str *path);
TYX_API PDFWrite * pdf_write_new_file (const Str *path);
TYX_API U32        pdf_write_object_number_register (PDFWrite *w);
/* Notes that object `number` starts at the current end of the output,
 * for the cross-reference table. */
TYX_API bool       pdf_write_object_offset (PDFWrite *w, U32 number);
TYX_API PDFWrite * pdf_write_indirect_object (PDFWrite *w, U32 number,
                                              U16 generation);
TYX_API bool       pdf_write_close (PDFWrite *w);
TYX_API Str *      pdf_write_to_str (PDFWrite *w, Str *dest);
TYX_API void       pdf_write_clean (PDFWrite *w);
TYX_API void       pdf_write_delete (PDFWrite *w);
TYX_API PDFWritePage * pdf_write_page_init (PDFWritePage *page,
                                            PDFWrite *w,
                                            const F32 *media_box);
TYX_API void       pdf_write_page_clean (PDFWritePage *page);

/* The three objects of an embedded TrueType font. */
TYX_API Sw tyx_pdf_write_ttf_font (Buf *buf, U32 font, U32 descriptor,
                                   const char *name);
TYX_API Sw tyx_pdf_write_ttf_descriptor (Buf *buf, U32 descriptor,
                                         U32 font_file, const char *name,
                                         U16 units_per_em, S16 ascender,
                                         S16 descender, const S64 *bbox,
                                         Uw length);
TYX_API Sw tyx_pdf_write_ttf_file (Buf *buf, U32 font_file, FILE *fp,
                                   Uw length);

TYX_EXTERN_C_END

#endif
