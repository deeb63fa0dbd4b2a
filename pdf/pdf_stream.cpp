// Content streams: the record of a stream being written and one
// function per drawing operator.
#include <cstdlib>
#include <cstring>
#include "pdf/pdf_stream.h"
#include "pdf/pdf_write.h"

namespace {

// Writes content stream operators as text into the stream's Buf, operands first and the operator
// after them, as PDF requires. A drawing function chains its writes on a short-lived Out and
// returns the bytes written or the first error. pdf_stream_init has to give the record its Buf
// before drawing starts, and the order of calls is the order of the output.
constexpr Uw content_size = 65536;

// Runs a chain of writes until one fails: failure_ keeps the first negative answer and the
// wrappers skip their writes from then on, so a chain needs no checks in between. If three writes
// give 4, 1 and -1, total_ is 5 but the result is -1. Bytes already written stay in the Buf.
class Out {
public:
  explicit Out (PDFStream *s) : buf_(s->buf) {}
  Buf *buf () const { return buf_; }
  // The argument is evaluated before failure_ is looked at, so a write passed straight to add runs
  // even after a failure. Pass one directly only as the first link of a chain.
  Out & add (Sw r)
  {
    if (! failure_) {
      if (r < 0)
        failure_ = r;
      else
        total_ += r;
    }
    return *this;
  }
  Out & text (const char *t) { return failure_ ? *this : add(buf_write_1(buf_, t)); }
  Out & number (F32 x) { return failure_ ? *this : add(pdf_buf_write_float(buf_, x)); }
  Out & point (const F32 *p) { return failure_ ? *this : add(pdf_buf_write_vec2(buf_, p)); }
  Out & array (const Array *a) { return failure_ ? *this : add(pdf_buf_write_flat_array(buf_, a)); }
  Out & integer (S32 x) { return failure_ ? *this : add(pdf_buf_write_integer(buf_, x)); }
  Out & name (const Sym *n) { return failure_ ? *this : add(pdf_buf_write_name(buf_, n)); }
  Sw result () const { return failure_ ? failure_ : total_; }

private:
  Buf *buf_;
  Sw total_ = 0;
  Sw failure_ = 0;
};

Sw line (PDFStream *s, const char *op)
{
  TYX_ASSERT(s && s->buf);
  return Out(s).text(op).text("\n").result();
}

} // namespace

PDFStream * pdf_stream_init (PDFStream *stream)
{
  if (! stream)
    return nullptr;
  // Cleared first, so that after a failed allocation the record holds an empty dictionary and no
  // Buf.
  memset(stream, 0, sizeof(PDFStream));
  stream->buf = buf_new_alloc(content_size);
  return stream->buf ? stream : nullptr;
}

PDFStream ** pdf_stream_new (PDFStream **dest)
{
  PDFStream *s = static_cast<PDFStream *>(alloc(sizeof(PDFStream)));
  if (! s)
    return nullptr;
  if (! pdf_stream_init(s)) {
    free(s);
    return nullptr;
  }
  *dest = s;
  return dest;
}

void pdf_stream_clean (PDFStream *stream)
{
  map_clean(&stream->dictionary);
  if (stream->buf)
    buf_delete(stream->buf);
  stream->buf = nullptr;
}

void pdf_stream_delete (PDFStream **stream)
{
  if (! stream || ! *stream)
    return;
  pdf_stream_clean(*stream);
  free(*stream);
  *stream = nullptr;
}

Sw pdf_stream_draw_stack_save (PDFStream *s) { return line(s, "q"); }
Sw pdf_stream_draw_stack_load (PDFStream *s) { return line(s, "Q"); }

Sw pdf_stream_draw_set_transformation_matrix (PDFStream *s, const Array *m)
{
  return Out(s).array(m).text(" cm\n").result();
}

Sw pdf_stream_draw_set_line_width (PDFStream *s, F32 width)
{
  return Out(s).number(width).text(" w\n").result();
}

Sw pdf_stream_draw_set_line_cap (PDFStream *s, S32 cap)
{
  return Out(s).integer(cap).text(" J\n").result();
}

Sw pdf_stream_draw_set_line_join (PDFStream *s, S32 join)
{
  return Out(s).integer(join).text(" j\n").result();
}

Sw pdf_stream_draw_set_line_miter_limit (PDFStream *s, F32 limit)
{
  return Out(s).number(limit).text(" M\n").result();
}

Sw pdf_stream_draw_set_line_dash_pattern (PDFStream *s, const Array *dashes,
                                          S32 phase)
{
  // The dash operand is a single bracketed list, so an array of more dimensions is refused before
  // anything is written.
  if (dashes->dimension_count != 1) {
    err_puts("pdf_buf_write_flat_array: array dimension count != 1");
    return -1;
  }
  return Out(s).text("[").array(dashes).text("] ").integer(phase)
    .text(" d\n").result();
}

Sw pdf_stream_draw_path_begin_at (PDFStream *s, const F32 *point)
{
  TYX_ASSERT(point);
  return Out(s).point(point).text(" m\n").result();
}

// Writes l, a straight segment from the current point, so the path must have been begun with m.
Sw pdf_stream_draw_path_move_to (PDFStream *s, const F32 *point)
{
  TYX_ASSERT(point);
  return Out(s).point(point).text(" l\n").result();
}

// Draws one last segment, then h closes the subpath with a line back to its start.
Sw pdf_stream_draw_path_end_at (PDFStream *s, const F32 *point)
{
  TYX_ASSERT(point);
  return Out(s).point(point).text(" l\nh\n").result();
}

Sw pdf_stream_draw_path_curve_to_cubic (PDFStream *s, const F32 *control_1,
                                        const F32 *control_2, const F32 *end)
{
  TYX_ASSERT(control_1 && control_2 && end);
  return Out(s).point(control_1).text(" ").point(control_2).text(" ")
    .point(end).text(" c\n").result();
}

// v takes the current point as the first control point, so only the second is passed; the y form
// below instead uses the end point as the second.
Sw pdf_stream_draw_path_curve_to_cubic_v (PDFStream *s,
                                          const F32 *control_2,
                                          const F32 *end)
{
  TYX_ASSERT(control_2 && end);
  return Out(s).point(control_2).text(" ").point(end).text(" v\n").result();
}

Sw pdf_stream_draw_path_curve_to_cubic_y (PDFStream *s,
                                          const F32 *control_1,
                                          const F32 *end)
{
  TYX_ASSERT(control_1 && end);
  return Out(s).point(control_1).text(" ").point(end).text(" y\n").result();
}

Sw pdf_stream_draw_path_rect (PDFStream *s, const F32 *rect)
{
  TYX_ASSERT(rect);
  // The four numbers are x, y, width and height, in that order, not two corners.
  return Out(s).number(rect[0]).text(" ").number(rect[1]).text(" ")
    .number(rect[2]).text(" ").number(rect[3]).text(" re\n").result();
}

Sw pdf_stream_draw_paint (PDFStream *s, bool stroke, S32 fill_mode)
{
  Out o(s);
  // A fill_mode of 0 means no fill, 3 the even-odd rule (f*), and any other value the nonzero
  // winding rule (f).
  if (fill_mode)
    o.text(fill_mode == 3 ? "f*\n" : "f\n");
  if (stroke)
    o.text("S\n");
  return o.result();
}

Sw pdf_stream_draw_paint_close (PDFStream *s, bool stroke, S32 fill_mode)
{
  Out o(s);
  // b closes, fills and strokes in one operator, and s closes and strokes. PDF has no such
  // operator for closing and filling alone, so that case writes h first. With neither asked for,
  // nothing is written and the result is 0.
  if (fill_mode && stroke)
    o.text(fill_mode == 3 ? "b*\n" : "b\n");
  else if (stroke)
    o.text("s\n");
  else if (fill_mode)
    o.text("h\n").text(fill_mode == 3 ? "f*\n" : "f\n");
  return o.result();
}

Sw pdf_stream_draw_clip (PDFStream *s, bool even_odd)
{
  // W only marks the current path for clipping; it takes effect with the path-painting operator
  // that has to follow.
  return line(s, even_odd ? "W*" : "W");
}

Sw pdf_stream_color_set_rgb (PDFStream *s, const Array *rgb, bool stroke)
{
  // The upper-case operator sets the stroking color and the lower-case one the color for filling;
  // the color setters below choose the same way.
  return Out(s).array(rgb).text(stroke ? " RG\n" : " rg\n").result();
}

Sw pdf_stream_color_set_cmyk (PDFStream *s, const Array *cmyk, bool stroke)
{
  return Out(s).array(cmyk).text(stroke ? " K\n" : " k\n").result();
}

Sw pdf_stream_color_set_grayscale (PDFStream *s, U8 level, bool stroke)
{
  return Out(s).integer(level).text(stroke ? " G\n" : " g\n").result();
}

Sw pdf_stream_color_set_color (PDFStream *s, const Array *color, bool stroke)
{
  return Out(s).array(color).text(stroke ? " SC\n" : " sc\n").result();
}

Sw pdf_stream_color_use_shading (PDFStream *s, const Sym *name)
{
  return Out(s).name(name).text(" sh\n").result();
}

Sw pdf_stream_external_object (PDFStream *s, const Sym *name)
{
  return Out(s).name(name).text(" Do\n").result();
}

Sw pdf_stream_image (PDFStream *s)
{
  (void) s;
  return 0;
}

Sw pdf_stream_text_begin (PDFStream *s) { return line(s, "BT"); }
Sw pdf_stream_text_end (PDFStream *s) { return line(s, "ET"); }

Sw pdf_stream_text_set_font (PDFStream *s, const Sym *font, S32 size)
{
  return Out(s).name(font).text(" ").integer(size).text(" Tf\n").result();
}

Sw pdf_stream_text_set_pos_xy (PDFStream *s, const F32 *point)
{
  TYX_ASSERT(point);
  // The casts cut the fraction toward zero: 12.9 becomes 12 and -3.7 becomes -3.
  return Out(s).integer(static_cast<S32>(point[0])).text(" ")
    .integer(static_cast<S32>(point[1])).text(" Td\n").result();
}

Sw pdf_stream_text_set_text (PDFStream *s, const Str *text)
{
  Out o(s);
  return o.add(pdf_buf_write_string_hex(o.buf(), text)).text("Tj\n")
    .result();
}

Sw pdf_stream_text_set_text_array (PDFStream *s, const List *items)
{
  Out o(s);
  // TJ takes an array that can mix strings with numbers, which shift the position of the text
  // after them.
  return o.add(pdf_buf_write_array(o.buf(), items)).text("TJ\n").result();
}
