// TrueType fonts and JPEG images embedded into a document being
// written: FreeType reads a face's metrics, libjpeg a JPEG's header,
// and the files go into the document unchanged. The JPEG header is
// read under an error handler that jumps back, so that a damaged file
// is refused instead of ending the process.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <jpeglib.h>
#include "pdf/pdf_document.h"
#include "pdf/pdf_write.h"

namespace {

// Turns a font or image file into objects of an open writer. The two entry points check the
// handle, read the file's metrics or header, register object numbers, and note each offset right
// before the object goes out; the number then joins the writer's fonts or images list, from which
// pdf_write_close names it. Object text goes through a chained Out, which totals the bytes until a
// negative result comes, then keeps that result. A font's three objects refer to each other by
// number, so all three numbers are taken before the first is written.
class Out {
public:
  explicit Out (Buf *buf) : buf_(buf) {}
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
  Out & number (S64 x)
  {
    char digits[24];
    snprintf(digits, sizeof(digits), "%lld", static_cast<long long>(x));
    return text(digits);
  }
  // "/" and the name, its bytes outside the regular characters escaped.
  Out & name (const char *n)
  {
    Str s;
    str_init_1(&s, nullptr, n);
    return failure_ ? *this : add(pdf_buf_write_name(buf_, &s));
  }
  Sw result () const { return failure_ ? failure_ : total_; }

private:
  Buf *buf_;
  Sw total_ = 0;
  Sw failure_ = 0;
};

void report_path (const char *what, const std::string &path)
{
  err_write_1(what);
  err_write_1(path.c_str());
  err_write_1("\n");
}

// The length of an open file, which is left at its start; -1 when it
// cannot be had.
S64 file_length (FILE *fp)
{
  if (fseeko(fp, 0, SEEK_END))
    return -1;
  off_t length = ftello(fp);
  // An empty file gives 0, not an error; the image function refuses that itself.
  if (length < 0 || fseeko(fp, 0, SEEK_SET))
    return -1;
  return length;
}

// Font units to the 1000 units per em of PDF glyph space, cut toward
// zero.
S64 to_glyph_space (S64 value, S64 units_per_em)
{
  // Multiplying first keeps the precision: at 2048 units per em, 1901 becomes 928 and -423 becomes
  // -206. The divisor must not be 0, which the descriptor function sees to.
  return value * 1000 / units_per_em;
}

// Copies a file in chunks of at most 64 KiB, each after a flush.
Sw copy_file (Buf *buf, FILE *fp, Uw length, const char *function)
{
  constexpr Uw chunk = 65536;
  U8 *block = static_cast<U8 *>(malloc(chunk));
  if (! block)
    return -1;
  Sw total = 0;
  std::string f(function);
  for (Uw done = 0; done < length; done += chunk) {
    // The last chunk is what remains: 150000 bytes go out as 65536, 65536 and 18928.
    Uw n = length - done < chunk ? length - done : chunk;
    const char *failed = nullptr;
    // A short read is a failure, even at the end of the file, because the stream's /Length has
    // already been written with the full length.
    if (fread(block, 1, n, fp) != n)
      failed = ": fread";
    else if (buf_flush(buf) < 0)
      failed = ": buf_flush";
    else if (buf_write(buf, block, n) != static_cast<Sw>(n))
      failed = ": buf_write";
    if (failed) {
      err_puts((f + failed).c_str());
      free(block);
      return -1;
    }
    total += static_cast<Sw>(n);
  }
  free(block);
  return total;
}

// libjpeg reports through these: the message goes to the error Buf
// and the read jumps back to jpeg_header.
struct JpegError {
  // Has to stay the first member: jpeg_error_exit gets a pointer to the manager and casts it to
  // the whole JpegError to reach jump.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// libjpeg requires that this handler does not return, so it leaves by longjmp, and the setjmp in
// jpeg_header then yields 1.
void jpeg_error_exit (j_common_ptr info)
{
  char message[JMSG_LENGTH_MAX];
  info->err->format_message(info, message);
  err_write_1("tyx_pdf_write_image_from_file: invalid JPEG: ");
  err_puts(message);
  longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

// Drops the warnings that libjpeg would otherwise print to stderr; fatal errors are reported by
// jpeg_error_exit.
void jpeg_output_message (j_common_ptr info)
{
  (void) info;
}

// Width, height and components of the JPEG at the file's start.
// Nothing here has a destructor: the error handler jumps across it.
bool jpeg_header (FILE *fp, U32 *width, U32 *height, S32 *components)
{
  jpeg_decompress_struct info;
  JpegError error;
  // Fills in the default handlers, so the two replacements have to come after it.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_error_exit;
  error.manager.output_message = jpeg_output_message;
  // Has to be set before the first libjpeg call that can fail, since a jump to an unset jmp_buf is
  // undefined. The first pass returns 0 and goes on below.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, fp);
  // Reads up to the start of the image data without decoding it. TRUE makes a file that holds only
  // tables an error.
  jpeg_read_header(&info, TRUE);
  *width = info.image_width;
  *height = info.image_height;
  *components = info.num_components;
  jpeg_destroy_decompress(&info);
  return true;
}

// Puts the number at the head, which is why pdf_write_close reverses the list. On failure the list
// is unchanged.
bool push_number (List **list, U32 number)
{
  List *node = list_new_u32(number, *list);
  if (! node)
    return false;
  *list = node;
  return true;
}

} // namespace

Sw tyx_pdf_write_ttf_font (Buf *buf, U32 font, U32 descriptor,
                           const char *name)
{
  return Out(buf).number(font)
    .text(" 0 obj\n<<\n/Type /Font\n/Subtype /TrueType\n/BaseFont ")
    .name(name).text("\n/Encoding /WinAnsiEncoding\n/FontDescriptor ")
    .number(descriptor).text(" 0 R\n>>\nendobj\n").result();
}

Sw tyx_pdf_write_ttf_descriptor (Buf *buf, U32 descriptor, U32 font_file,
                                 const char *name, U16 units_per_em,
                                 S16 ascender, S16 descender,
                                 const S64 *bbox, Uw length)
{
  // A face without a units-per-em value would divide by zero; with 1000 its numbers pass through
  // unchanged.
  S64 em = units_per_em ? units_per_em : 1000;
  // Serves as /CapHeight too, since the caller passes no separate cap height.
  S64 ascent = to_glyph_space(ascender, em);
  Out o(buf);
  o.number(descriptor)
    .text(" 0 obj\n<<\n/Type /FontDescriptor\n/FontName ").name(name)
    .text("\n/Flags 32\n/FontBBox [");
  for (int i = 0; i < 4; i++)
    o.text(i ? " " : "").number(static_cast<S32>(to_glyph_space(bbox[i], em)));
  return o.text("]\n/ItalicAngle 0\n/Ascent ").number(static_cast<S32>(ascent))
    .text("\n/Descent ")
    .number(static_cast<S32>(to_glyph_space(descender, em)))
    .text("\n/CapHeight ").number(static_cast<S32>(ascent))
    .text("\n/StemV 80\n/FontFile2 ").number(font_file)
    .text(" 0 R\n/Length1 ").number(static_cast<S64>(length))
    .text("\n>>\nendobj\n").result();
}

Sw tyx_pdf_write_ttf_file (Buf *buf, U32 font_file, FILE *fp, Uw length)
{
  Out o(buf);
  // Both lengths are the same because the font is stored without compression: /Length counts the
  // bytes in the stream, /Length1 those of the decoded font.
  o.number(font_file).text(" 0 obj\n<<\n/Length ")
    .number(static_cast<S64>(length)).text("\n/Length1 ")
    .number(static_cast<S64>(length)).text("\n>>\nstream\n");
  // copy_file writes to buf on its own, whatever state Out is in, so a failed start has to stop
  // here.
  if (o.result() < 0)
    return o.result();
  o.add(copy_file(buf, fp, length, "tyx_pdf_write_ttf_file"));
  // The newline before endstream is not part of the data and is not counted in /Length.
  return o.text("\nendstream\nendobj\n").result();
}

U32 tyx_pdf_write_font_from_file (PDFWrite **w, const Str *path)
{
  TYX_ASSERT(w && path);
  if (! w || ! *w) {
    err_puts("tyx_pdf_write_font_from_file: no writer (deleted?)");
    return 0;
  }
  PDFWrite *writer = *w;
  // FT_New_Face and fopen need a terminating NUL, while a Str is taken here by pointer and size.
  std::string p(path->ptr, path->size);
  FT_Library library;
  if (FT_Init_FreeType(&library)) {
    err_puts("tyx_pdf_write_font_from_file: FT_Init_FreeType failed");
    return 0;
  }
  FT_Face face;
  // Index 0 picks the first face when the file is a collection.
  if (FT_New_Face(library, p.c_str(), 0, &face)) {
    report_path("tyx_pdf_write_font_from_file: error loading font: ", p);
    FT_Done_FreeType(library);
    return 0;
  }
  // FreeType reads the face through its own handle; this one supplies the raw bytes to embed.
  FILE *fp = fopen(p.c_str(), "rb");
  S64 length = fp ? file_length(fp) : -1;
  if (length < 0) {
    report_path("tyx_pdf_write_font_from_file: error opening font file: ",
                p);
    // The file may have opened and only its length have failed.
    if (fp)
      fclose(fp);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return 0;
  }
  // May point into the face, so the face has to stay open until both objects that carry the name
  // are written.
  const char *family = face->family_name ? face->family_name : "Unknown";
  S64 bbox[4] = {face->bbox.xMin, face->bbox.yMin, face->bbox.xMax,
                 face->bbox.yMax};
  U32 font = pdf_write_object_number_register(writer);
  U32 descriptor = pdf_write_object_number_register(writer);
  U32 font_file = pdf_write_object_number_register(writer);
  Buf *buf = writer->buf;
  if (pdf_write_object_offset(writer, font))
    tyx_pdf_write_ttf_font(buf, font, descriptor, family);
  if (pdf_write_object_offset(writer, descriptor))
    tyx_pdf_write_ttf_descriptor(buf, descriptor, font_file, family,
                                 face->units_per_EM, face->ascender,
                                 face->descender, bbox,
                                 static_cast<Uw>(length));
  if (pdf_write_object_offset(writer, font_file))
    tyx_pdf_write_ttf_file(buf, font_file, fp, static_cast<Uw>(length));
  // Released only now because the writes above still use fp and the metrics in face.
  fclose(fp);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (! push_number(&writer->fonts, font))
    return 0;
  // This is the object number, 4 for the first font of a fresh writer, whereas pages name the same
  // font by its place in the list, 1.
  return font;
}

U32 tyx_pdf_write_image_from_file (PDFWrite **w, const Str *path)
{
  TYX_ASSERT(w && path);
  if (! w || ! *w) {
    err_puts("tyx_pdf_write_image_from_file: no writer (deleted?)");
    return 0;
  }
  PDFWrite *writer = *w;
  std::string p(path->ptr, path->size);
  FILE *fp = fopen(p.c_str(), "rb");
  if (! fp) {
    report_path("tyx_pdf_write_image_from_file: error opening JPEG "
                "file: ", p);
    return 0;
  }
  S64 length = file_length(fp);
  if (length <= 0) {
    err_puts("tyx_pdf_write_image_from_file: invalid file size");
    fclose(fp);
    return 0;
  }
  U32 width = 0;
  U32 height = 0;
  S32 components = 0;
  if (! jpeg_header(fp, &width, &height, &components)) {
    fclose(fp);
    return 0;
  }
  // Zeroes here mean there is nothing to draw; the file is refused before it takes an object
  // number.
  if (! width || ! height || ! components) {
    err_puts("tyx_pdf_write_image_from_file: invalid JPEG dimensions");
    fclose(fp);
    return 0;
  }
  // libjpeg has read ahead through fp, so the position is somewhere past the start, while the
  // whole file is to be embedded from its first byte.
  rewind(fp);
  U32 number = pdf_write_object_number_register(writer);
  // 0 is this function's answer for failure, so it cannot serve as an object number; the counter
  // reaches it only by wrapping around.
  if (! number) {
    err_puts("tyx_pdf_write_image_from_file: "
             "pdf_write_object_number_register");
    fclose(fp);
    return 0;
  }
  if (! pdf_write_object_offset(writer, number) ||
      pdf_buf_write_jpeg_xobject(writer->buf, number, width, height,
                                 components, fp,
                                 static_cast<Uw>(length)) < 0) {
    err_puts("tyx_pdf_write_image_from_file: tyx_pdf_write_jpeg_xobject");
    fclose(fp);
    return 0;
  }
  fclose(fp);
  // An image joins the list only after it has been written, so one that failed above takes no /Im
  // name and does not shift those of later images.
  if (! push_number(&writer->images, number))
    return 0;
  return number;
}
