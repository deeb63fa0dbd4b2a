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

/* A content stream being written: its Buf holds at most 64 KiB, and an
 * operator that does not fit fails. Each operator writes its operands
 * and its name, then a line feed, and answers the bytes written or the
 * first failure (what was written before it stays). Points are two
 * F32, rectangles four (x, y, width, height), number arrays
 * one-dimensional F32 Arrays. */
TYX_API PDFStream *  pdf_stream_init (PDFStream *stream);
TYX_API PDFStream ** pdf_stream_new (PDFStream **dest);
TYX_API void         pdf_stream_clean (PDFStream *stream);
TYX_API void         pdf_stream_delete (PDFStream **stream);

TYX_API Sw pdf_stream_draw_stack_save (PDFStream *s);
TYX_API Sw pdf_stream_draw_stack_load (PDFStream *s);
TYX_API Sw pdf_stream_draw_set_transformation_matrix (PDFStream *s,
                                                      const Array *m);
TYX_API Sw pdf_stream_draw_set_line_width (PDFStream *s, F32 width);
TYX_API Sw pdf_stream_draw_set_line_cap (PDFStream *s, S32 cap);
TYX_API Sw pdf_stream_draw_set_line_join (PDFStream *s, S32 join);
TYX_API Sw pdf_stream_draw_set_line_miter_limit (PDFStream *s, F32 limit);
TYX_API Sw pdf_stream_draw_set_line_dash_pattern (PDFStream *s,
                                                  const Array *dashes,
                                                  S32 phase);
TYX_API Sw pdf_stream_draw_path_begin_at (PDFStream *s, const F32 *point);
/* A straight segment from the current point ("l"). */
TYX_API Sw pdf_stream_draw_path_move_to (PDFStream *s, const F32 *point);
/* A straight segment to the point, then the subpath closed ("l", "h"). */
TYX_API Sw pdf_stream_draw_path_end_at (PDFStream *s, const F32 *point);
TYX_API Sw pdf_stream_draw_path_curve_to_cubic (PDFStream *s,
                                                const F32 *control_1,
                                                const F32 *control_2,
                                                const F32 *end);
TYX_API Sw pdf_stream_draw_path_curve_to_cubic_v (PDFStream *s,
                                                  const F32 *control_2,
                                                  const F32 *end);
TYX_API Sw pdf_stream_draw_path_curve_to_cubic_y (PDFStream *s,
                                                  const F32 *control_1,
                                                  const F32 *end);
TYX_API Sw pdf_stream_draw_path_rect (PDFStream *s, const F32 *rect);
/* Fill mode 0: no fill, 3: even-odd rule, any other: non-zero. */
TYX_API Sw pdf_stream_draw_paint (PDFStream *s, bool stroke,
                                  S32 fill_mode);
/* The same after closing the subpath: "b"/"b*" to fill and stroke,
 * "s" to stroke, "h" then "f"/"f*" to fill. */
TYX_API Sw pdf_stream_draw_paint_close (PDFStream *s, bool stroke,
                                        S32 fill_mode);
TYX_API Sw pdf_stream_draw_clip (PDFStream *s, bool even_odd);
TYX_API Sw pdf_stream_color_set_rgb (PDFStream *s, const Array *rgb,
                                     bool stroke);
TYX_API Sw pdf_stream_color_set_cmyk (PDFStream *s, const Array *cmyk,
                                      bool stroke);
TYX_API Sw pdf_stream_color_set_grayscale (PDFStream *s, U8 level,
                                           bool stroke);
/* Colour components in the current colour space ("SC"/"sc"). */
TYX_API Sw pdf_stream_color_set_color (PDFStream *s, const Array *color,
                                       bool stroke);
TYX_API Sw pdf_stream_color_use_shading (PDFStream *s, const Sym *name);
TYX_API Sw pdf_stream_external_object (PDFStream *s, const Sym *name);
TYX_API Sw pdf_stream_image (PDFStream *s);
TYX_API Sw pdf_stream_text_begin (PDFStream *s);
TYX_API Sw pdf_stream_text_end (PDFStream *s);
TYX_API Sw pdf_stream_text_set_font (PDFStream *s, const Sym *font,
                                     S32 size);
/* x and y cut toward zero. */
TYX_API Sw pdf_stream_text_set_pos_xy (PDFStream *s, const F32 *point);
TYX_API Sw pdf_stream_text_set_text (PDFStream *s, const Str *text);
TYX_API Sw pdf_stream_text_set_text_array (PDFStream *s, const List *items);

TYX_EXTERN_C_END

#endif
