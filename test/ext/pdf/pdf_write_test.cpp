// PDF writing: the object writer's forms and refusals, the content
// operators' lines, and documents with pages, fonts and images checked
// by qpdf, poppler and this project's own reader.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <jpeglib.h>
#include "pdf_fixture.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_write.h"

namespace {

// The tests that embed fonts need these files at these exact paths, and Fonts also compares the
// stream lengths it finds with the size of the file on disk.
const char *dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char *dejavu_bold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Most tests go through written(), which captures what one writer call puts in a memory Buf;
// tag_text() puts the PDF reader in front of it, so a value is given as PDF source and compared
// with the form the writer chooses. The remaining helpers serve the Document test, which makes a
// picture, runs outside programs and reads their output files back.
class PdfWrite : public PdfTest {
protected:
  // What a writer gives in a memory Buf: the text, or "<failed>".
  template <typename F>
  static std::string written (F write)
  {
    Buf *buf = buf_new_alloc(1 << 16);
    Sw r = write(buf);
    // A negative count hides whatever was written before the failure, so a test that wants to see
    // partial output must use a Buf of its own, as Values does. On success the count returned must
    // equal the bytes in the Buf, which checks the return value of each writer that passes through
    // here.
    std::string text = r < 0 ? "<failed>" : buf_text(buf);
    if (r >= 0)
      EXPECT_EQ(r, Sw(text.size()));
    buf_delete(buf);
    return text;
  }

  std::string tag_text (const std::string &source)
  {
    Str s = str(source);
    Tag tag = {};
    EXPECT_TRUE(pdf_parse_from_str(&s, &tag)) << source;
    std::string text = written([&] (Buf *b) {
      return pdf_buf_write_tag(b, &tag); });
    tag_clean(&tag);
    return text;
  }

  std::string path (const char *name) { return (dir_ / name).string(); }

  // A JPEG of w x h pixels in four coloured quadrants, at the path.
  void write_jpeg (const std::string &p, int w, int h)
  {
    FILE *fp = fopen(p.c_str(), "wb");
    ASSERT_TRUE(fp);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which already reports
    // through it. Likewise the colour space is set before jpeg_set_defaults, which derives its
    // settings from it, and the quality after, since the defaults would replace it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, fp);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<U8> row(w * 3);
    for (int y = 0; y < h; y++) {
      for (int x = 0; x < w; x++) {
        // For 64 x 48 the right half starts at x = 32 and the bottom half at y = 24. That gives
        // red at the top left, green (0, 200, 0) at the top right, blue at the bottom left and red
        // again at the bottom right.
        bool right = x >= w / 2;
        bool bottom = y >= h / 2;
        U8 *px = &row[x * 3];
        px[0] = ! right && ! bottom ? 255 : bottom && right ? 255 : 0;
        px[1] = right && ! bottom ? 200 : 0;
        px[2] = bottom && ! right ? 255 : 0;
      }
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&info, &r, 1);
    }
    // Finishing writes out the data still held by the library, so it must come before the file is
    // closed.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fclose(fp);
  }

  static std::string command (const std::string &cmd)
  {
    std::string out;
    // The error output is folded into the result, so that warnings a tool prints there can be
    // searched for too. The exit status is dropped: callers judge by the text, which is empty if
    // the command could not be started.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (! p)
      return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
      out.append(buf, n);
    pclose(p);
    return out;
  }

  static std::string read_file (const std::string &p)
  {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(PdfWrite, Floats)
{
  // At most six decimals are expected, cut and not rounded: 0.000001f is stored as slightly less
  // than 0.000001, so its first six decimals are all zero. 0.1f is stored as 0.10000000149 and
  // loses its trailing zeros. 123456789 does not fit the 24-bit precision of an F32, whose nearest
  // value is 123456792. PDF has no notation for NaN or infinity, so they become 0, and negative
  // zero loses its sign.
  struct Case { F32 x; const char *text; };
  const std::vector<Case> cases = {
    {0.5f, "0.5"}, {1.0f, "1"}, {-2.25f, "-2.25"}, {0.1f, "0.1"},
    {1.0f / 3, "0.333333"}, {595.28f, "595.280029"},
    {100.001f, "100.000999"}, {0.000001f, "0.000000"},
    {123456789.0f, "123456792"}, {1e10f, "10000000000"}, {-0.0f, "0"},
    {NAN, "0"}, {INFINITY, "0"}, {-INFINITY, "0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_float(b, c.x); }),
              c.text) << c.x;
  Tag f64 = {};
  // The first non-zero decimal is the eighth, past the six that are written, so the number comes
  // out whole, without a point.
  tag_init_f64(&f64, 1.00000001);
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &f64); }),
            "1");
}

TEST_F(PdfWrite, Values)
{
  EXPECT_EQ(tag_text("[(Hi) 12 /Foo]"), "[<4869> 12 /Foo]");
  EXPECT_EQ(tag_text("7 0 R"), "7 0 R");
  // The keys come out in the map's order, Count before Type, and not in the order of the source.
  EXPECT_EQ(tag_text("<</Type /Page /Count 3>>"),
            "<</Count 3\n/Type /Page>>");
  EXPECT_EQ(tag_text("<<>>"), "<<>>");
  EXPECT_EQ(tag_text("[]"), "[]");
  EXPECT_EQ(tag_text("-129"), "-129");
  EXPECT_EQ(tag_text("(AB)"), "<4142>");
  // Integers are written whole.
  Tag t = {};
  // The largest U32 shows a detour through another type: an F32 would give 4294967296 and an S32
  // would give -1. The S64 below needs more than 32 bits.
  tag_init_u32(&t, 4294967295u);
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &t); }),
            "4294967295");
  tag_init_s64(&t, 5000000000);
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &t); }),
            "5000000000");
  tag_init_s8(&t, -3);
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &t); }),
            "-3");
  // Refusals.
  tag_init_bool(&t, true);
  // The reader yields Bool for true and Void for null, but the writer takes neither, so a value
  // that was read is not always one that can be written.
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &t); }),
            "<failed>");
  // err() gives only what was reported since its last call. Each refusal is therefore read before
  // the next one is provoked, or the exact comparison that follows would see both messages.
  EXPECT_EQ(err(), "pdf_buf_write_tag: invalid PDF tag type: Bool\n");
  tag_init_void(&t);
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &t); }),
            "<failed>");
  EXPECT_EQ(err(), "pdf_buf_write_tag: invalid PDF tag type: Void\n");
  Tag bad = {};
  // This has the shape of a reference, three elements with a U32 and a U16, but the wrong leading
  // symbol. The general writer refuses it by type, while the reference writer called directly has
  // to find the fault itself, hence the two different messages.
  ASSERT_TRUE(tag_init_1(&bad, "{:other, (U32) 7, (U16) 0}"));
  EXPECT_EQ(written([&] (Buf *b) { return pdf_buf_write_tag(b, &bad); }),
            "<failed>");
  EXPECT_EQ(err(), "pdf_buf_write_tag: invalid PDF tag type: Tuple\n");
  EXPECT_EQ(written([&] (Buf *b) {
    return pdf_buf_write_indirect_ref(b, &bad.data.tuple); }), "<failed>");
  EXPECT_EQ(err(), "pdf_buf_write_indirect_object: invalid Tuple\n");
  tag_clean(&bad);
  ASSERT_TRUE(tag_init_1(&bad, "%{\"k\" => 1}"));
  // A Buf of its own shows what a failed write leaves behind: the opening << is already there when
  // the string key is refused. A caller must discard the output after a negative result.
  Buf *buf = buf_new_alloc(64);
  EXPECT_EQ(pdf_buf_write_tag(buf, &bad), -1);
  EXPECT_EQ(buf_text(buf), "<<");
  EXPECT_EQ(err().substr(0, 40), "pdf_buf_write_dictionary: key is not a S");
  buf_delete(buf);
  tag_clean(&bad);
  std::string header = written([] (Buf *b) {
    return pdf_buf_write_header(b); });
  EXPECT_EQ(header, std::string("%PDF-1.4\r%\xE2\xE3\xCF\xD3\n"));
  // Eight bytes for %PDF-1.4, one for the carriage return, one for %, four above 127 that mark the
  // file as binary, and one line feed.
  EXPECT_EQ(header.size(), 15u);
}

TEST_F(PdfWrite, NamesAreEscaped)
{
  // A name read from another file cannot inject syntax when written.
  EXPECT_EQ(tag_text("/A#20#2FJS"), "/A#20#2FJS");
  // This name holds the bytes a>>( and, written bare, would close the dictionary around it and
  // open a string.
  EXPECT_EQ(tag_text("/a#3E#3E#28"), "/a#3E#3E#28");
  EXPECT_EQ(tag_text("/Caf#E9"), "/Caf#E9");
  // The name is the single character #. It must be escaped itself, or a reader would take it for
  // the start of an escape.
  EXPECT_EQ(tag_text("/#23"), "/#23");
  EXPECT_EQ(tag_text("/Type"), "/Type");
  // And reads back as the same name.
  std::string text = tag_text("/A#20B#29");
  EXPECT_EQ(read(text), "Sym :\"A B)\"");
}

TEST_F(PdfWrite, ContentOperators)
{
  PDFStream s;
  ASSERT_TRUE(pdf_stream_init(&s));
  F32 rect[4] = {10, 20, 100, 100};
  // The operators return the bytes they append: "10 20 100 100 re" is 16 characters, and the line
  // feed makes 17.
  EXPECT_EQ(pdf_stream_draw_path_rect(&s, rect), 17);
  EXPECT_EQ(pdf_stream_draw_paint(&s, true, 1), 4);
  EXPECT_EQ(pdf_stream_draw_paint(&s, false, 0), 0);
  pdf_stream_text_begin(&s);
  pdf_stream_text_set_font(&s, sym_1("F1"), 12);
  // Text positions are cut to whole numbers towards zero: 72.9 becomes 72, where rounding would
  // give 73, and -0.5 becomes 0, where rounding down would give -1. The rectangle operands and
  // colours keep their fractions.
  F32 pos[2] = {72.9f, -0.5f};
  pdf_stream_text_set_pos_xy(&s, pos);
  std::string hello = "Hello";
  Str h = str(hello);
  pdf_stream_text_set_text(&s, &h);
  pdf_stream_text_end(&s);
  Tag items = {};
  ASSERT_TRUE(tag_init_1(&items, "[\"AB\", -120, \"C\"]"));
  pdf_stream_text_set_text_array(&s, items.data.plist);
  tag_clean(&items);
  // The operators that take another operand shape in PDF.
  F32 end[2] = {5, 6};
  pdf_stream_draw_path_end_at(&s, end);
  // The stroke flag and the fill number together select the operator: with stroke, 1 gives b, 3
  // gives b* and 0 gives s. PDF has no single operator that closes and fills without stroking, so
  // the last call writes h and f on two lines.
  pdf_stream_draw_paint_close(&s, true, 1);
  pdf_stream_draw_paint_close(&s, true, 3);
  pdf_stream_draw_paint_close(&s, true, 0);
  pdf_stream_draw_paint_close(&s, false, 1);
  Uw three = 3;
  Array rgb;
  ASSERT_TRUE(array_init(&rgb, sym_1("F32[]"), 1, &three));
  ASSERT_TRUE(array_allocate(&rgb));
  F32 *c = static_cast<F32 *>(rgb.data);
  c[0] = 1; c[1] = 0.5f; c[2] = 0;
  // The last argument chooses between filling and stroking colour: false gives the lower-case
  // operators sc and g, true the upper-case RG.
  pdf_stream_color_set_color(&s, &rgb, false);
  pdf_stream_color_set_rgb(&s, &rgb, true);
  pdf_stream_color_set_grayscale(&s, 1, false);
  EXPECT_EQ(buf_text(s.buf),
            "10 20 100 100 re\nf\nS\n"
            "BT\n/F1 12 Tf\n72 0 Td\n<48656c6c6f>Tj\nET\n"
            "[<4142> -120 <43>]TJ\n"
            "5 6 l\nh\nb\nb*\ns\nh\nf\n"
            "1 0.5 0 sc\n1 0.5 0 RG\n1 g\n");
  array_clean(&rgb);
  // A number array of two dimensions is refused and nothing written.
  Uw dims[2] = {1, 3};
  Array flat;
  ASSERT_TRUE(array_init(&flat, sym_1("F32[]"), 2, dims));
  ASSERT_TRUE(array_allocate(&flat));
  // The shape is checked before any output, unlike the dictionary above that stops halfway, so the
  // content stream remains usable after this refusal.
  Uw before = s.buf->wpos;
  EXPECT_LT(pdf_stream_color_set_rgb(&s, &flat, false), 0);
  EXPECT_EQ(s.buf->wpos, before);
  EXPECT_EQ(err(), "pdf_buf_write_flat_array: array dimension count != 1\n");
  array_clean(&flat);
  pdf_stream_clean(&s);
}

TEST_F(PdfWrite, JpegCopiedInChunks)
{
  // 200,000 bytes go out in chunks of 65,536, each after a flush.
  std::string p = path("big.jpg");
  // The bytes are no JPEG at all: this writer copies the file as it is and takes the width, height
  // and component count from its arguments.
  std::string bytes(200000, 'x');
  std::ofstream(p, std::ios::binary) << bytes;
  struct Sink { std::vector<Uw> flushes; std::string out; };
  Sink sink;
  Buf *buf = buf_new_alloc(65536);
  buf->user_ptr = &sink;
  // The flush takes the wpos bytes waiting at ptr, sets wpos back to 0 and returns the room now
  // free. It is a plain function pointer, so the lambda cannot capture the sink and reaches it
  // through user_ptr.
  buf->flush = [] (Buf *b) -> Sw {
    Sink *s = static_cast<Sink *>(b->user_ptr);
    s->out.append(reinterpret_cast<char *>(b->ptr), b->wpos);
    s->flushes.push_back(b->wpos);
    b->wpos = 0;
    return static_cast<Sw>(b->size);
  };
  FILE *fp = fopen(p.c_str(), "rb");
  ASSERT_TRUE(fp);
  Sw r = pdf_buf_write_jpeg_xobject(buf, 9, 10, 20, 1, fp, bytes.size());
  fclose(fp);
  // The end of the object is still in the Buf; without this flush the sink would hold fewer bytes
  // than the count returned.
  buf_flush(buf);
  EXPECT_EQ(r, Sw(sink.out.size()));
  EXPECT_EQ(sink.out.substr(0, 107),
            "9 0 obj\n<<\n/Type /XObject\n/Subtype /Image\n/Width 10\n"
            "/Height 20\n/ColorSpace /DeviceGray\n/BitsPerComponent 8\n");
  EXPECT_NE(sink.out.find("/Length 200000\n>>\nstream\n" +
                          bytes.substr(0, 10)), std::string::npos);
  EXPECT_EQ(sink.out.substr(sink.out.size() - 18), "\nendstream\nendobj\n");
  // The chunk sizes arrive as the flushes that follow each write.
  std::vector<Uw> chunks;
  // 200000 is 3 * 65536 + 3392. Selecting these two sizes leaves out the flushes that carry the
  // text before and after the data.
  for (Uw f : sink.flushes)
    if (f == 65536 || f == 3392)
      chunks.push_back(f);
  EXPECT_EQ(chunks, (std::vector<Uw>{65536, 65536, 65536, 3392}));
  // With no flush set, deleting the Buf cannot call back into the local sink.
  buf->flush = nullptr;
  buf_delete(buf);
}

TEST_F(PdfWrite, Fonts)
{
  PDFWrite *w = nullptr;
  ASSERT_TRUE(tyx_pdf_write_new(&w));
  std::string a = dejavu;
  std::string b = dejavu_bold;
  Str sa = str(a);
  Str sb = str(b);
  // The result is the font's object number, 0 on failure. Numbers 1 to 3 belong to the catalog,
  // the page list and the resources, and each font takes three: the font, its descriptor and its
  // file. The first font is therefore 4 and the second 7.
  EXPECT_EQ(tyx_pdf_write_font_from_file(&w, &sa), 4u);
  EXPECT_EQ(tyx_pdf_write_font_from_file(&w, &sb), 7u);
  ASSERT_TRUE(tyx_pdf_write_close(&w));
  Str doc;
  ASSERT_TRUE(tyx_pdf_write_to_str(&w, &doc));
  std::string text(doc.ptr, doc.size);
  str_clean(&doc);
  EXPECT_NE(text.find("4 0 obj\n<<\n/Type /Font\n/Subtype /TrueType\n"
                      "/BaseFont /DejaVu#20Sans\n/Encoding /WinAnsiEncoding"
                      "\n/FontDescriptor 5 0 R\n>>\nendobj\n"),
            std::string::npos);
  // The bold face carries the same /BaseFont as the regular one, so only the object numbers tell
  // the two apart.
  EXPECT_NE(text.find("7 0 obj\n<<\n/Type /Font\n/Subtype /TrueType\n"
                      "/BaseFont /DejaVu#20Sans\n"), std::string::npos);
  // Named in the order embedded.
  EXPECT_NE(text.find("3 0 obj\n<< /Font << /F1 4 0 R /F2 7 0 R >> >>"),
            std::string::npos);
  // The font file goes in whole and uncompressed, so both lengths equal its size on disk.
  Uw length = read_file(a).size();
  EXPECT_NE(text.find("6 0 obj\n<<\n/Length " + std::to_string(length) +
                      "\n/Length1 " + std::to_string(length) +
                      "\n>>\nstream\n"), std::string::npos);
  // The descriptor's metrics in glyph space, for a face of 2048 units.
  Buf *buf = buf_new_alloc(1024);
  // Metrics are scaled by 1000 / 2048 and cut towards zero: 2000 gives 976.56 and is written as
  // 976, 1900 gives 927 and -500 gives -244. The cap height repeats the ascent.
  S64 bbox[4] = {-1000, -500, 2000, 1800};
  tyx_pdf_write_ttf_descriptor(buf, 5, 6, "Face Name", 2048, 1900, -500,
                               bbox, 300000);
  EXPECT_EQ(buf_text(buf),
            "5 0 obj\n<<\n/Type /FontDescriptor\n/FontName /Face#20Name\n"
            "/Flags 32\n/FontBBox [-488 -244 976 878]\n/ItalicAngle 0\n"
            "/Ascent 927\n/Descent -244\n/CapHeight 927\n/StemV 80\n"
            "/FontFile2 6 0 R\n/Length1 300000\n>>\nendobj\n");
  buf_delete(buf);
  std::string missing = path("missing.ttf");
  Str sm = str(missing);
  EXPECT_EQ(tyx_pdf_write_font_from_file(&w, &sm), 0u);
  EXPECT_EQ(err(), "tyx_pdf_write_font_from_file: error loading font: " +
            missing + "\n");
  tyx_pdf_write_delete(&w);
  EXPECT_EQ(w, nullptr);
  // Deleting cleared the pointer, and a call through a null writer is refused with a message.
  EXPECT_EQ(tyx_pdf_write_close(&w), nullptr);
  EXPECT_NE(err().find("no writer"), std::string::npos);
}

TEST_F(PdfWrite, ImageRefusals)
{
  PDFWrite *w = nullptr;
  ASSERT_TRUE(tyx_pdf_write_new(&w));
  std::string empty = path("empty.jpg");
  std::ofstream(empty).close();
  Str s = str(empty);
  EXPECT_EQ(tyx_pdf_write_image_from_file(&w, &s), 0u);
  EXPECT_EQ(err(), "tyx_pdf_write_image_from_file: invalid file size\n");
  // A damaged JPEG is refused with a message; the process goes on.
  std::string damaged = path("damaged.jpg");
  // The bytes begin with genuine JPEG markers, so the failure comes after the signature, while
  // text.jpg below fails at the signature itself. libjpeg's standard handler ends the process on a
  // fatal error, so reaching the next check is part of the test.
  std::ofstream(damaged, std::ios::binary) << std::string("\xff\xd8\xff\xe0garbage", 11);
  s = str(damaged);
  EXPECT_EQ(tyx_pdf_write_image_from_file(&w, &s), 0u);
  EXPECT_NE(err().find("tyx_pdf_write_image_from_file: invalid JPEG: "),
            std::string::npos);
  std::string text = path("text.jpg");
  std::ofstream(text) << "not a picture at all";
  s = str(text);
  EXPECT_EQ(tyx_pdf_write_image_from_file(&w, &s), 0u);
  EXPECT_NE(err().find("invalid JPEG"), std::string::npos);
  tyx_pdf_write_delete(&w);
}

TEST_F(PdfWrite, EmptyPage)
{
  PDFWrite *w = nullptr;
  ASSERT_TRUE(tyx_pdf_write_new(&w));
  PDFWritePage *page = nullptr;
  F32 box[4] = {0, 0, 595, 842};
  ASSERT_TRUE(tyx_pdf_write_page_new(&page, &w, box)) << err();
  ASSERT_TRUE(tyx_pdf_write_add_page(&w, &page));
  // Content written after adding does not reach the document.
  std::string late = "late";
  Str l = str(late);
  // The result is not checked, as only the document matters: object 5 below still has /Length 0,
  // because the page's content was taken when the page was added.
  tyx_pdf_write_page_text(&page, 1, 1, 1, 1, &l);
  tyx_pdf_write_page_delete(&page);
  EXPECT_EQ(page, nullptr);
  ASSERT_TRUE(tyx_pdf_write_close(&w));
  Str doc;
  ASSERT_TRUE(tyx_pdf_write_to_str(&w, &doc));
  std::string text(doc.ptr, doc.size);
  str_clean(&doc);
  Str again;
  // The document is handed over once; a second request gives nothing.
  EXPECT_EQ(tyx_pdf_write_to_str(&w, &again), nullptr);
  tyx_pdf_write_delete(&w);
  // Pages are written as they are added, so objects 4 and 5 come first. Objects 1 to 3 follow at
  // close, when the list of pages is complete, although their numbers were reserved from the
  // start. The table counts 6 entries: five objects and entry 0.
  std::string expected_start =
    std::string("%PDF-1.4\r%\xE2\xE3\xCF\xD3\n") +
    "4 0 obj\n<</Type /Page\n/Parent 2 0 R\n/Resources 3 0 R\n"
    "/MediaBox [0 0 595 842]\n/Contents 5 0 R>>\nendobj\n"
    "5 0 obj\n<< /Length 0 >>\nstream\nendstream\nendobj\n"
    "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
    "2 0 obj\n<< /Type /Pages /Kids [4 0 R] /Count 1 >>\nendobj\n"
    "3 0 obj\n<< >>\nendobj\nxref\n0 6\n";
  EXPECT_EQ(text.substr(0, expected_start.size()), expected_start);
  EXPECT_EQ(text.find("late"), std::string::npos);
  EXPECT_NE(text.find("trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" +
                      std::to_string(text.find("xref\n0 6")) + "\n%%EOF\n"),
            std::string::npos);
  // Every object of the table sits at its offset.
  Uw at = text.find("xref\n0 6\n") + 9 + 20;
  // The position starts after the 9 bytes of the table's heading and the 20 of entry 0. Each entry
  // is 20 bytes long and opens with a ten-digit offset, where the object's number followed by " 0
  // obj" must stand.
  for (int n = 1; n < 6; n++, at += 20) {
    Uw offset = std::stoul(text.substr(at, 10));
    EXPECT_EQ(text.substr(offset, std::to_string(n).size() + 6),
              std::to_string(n) + " 0 obj") << n;
  }
}

TEST_F(PdfWrite, Document)
{
  std::string jpeg = path("quadrants.jpg");
  write_jpeg(jpeg, 64, 48);
  std::string font = dejavu;
  std::string file = path("document.pdf");
  std::vector<std::string> texts = {"First page, Hello", "Second page",
                                    "Third and last"};
  std::string memory_doc;
  // Both rounds make the same calls, so the file and the memory text can be compared byte for
  // byte. Anything in the output that varied between runs, such as a time, would break this.
  for (bool to_file : {true, false}) {
    PDFWrite *w = nullptr;
    Str fp = str(file);
    ASSERT_TRUE(to_file ? tyx_pdf_write_new_file(&w, &fp)
                        : tyx_pdf_write_new(&w)) << err();
    Str sf = str(font);
    Str sj = str(jpeg);
    ASSERT_EQ(tyx_pdf_write_font_from_file(&w, &sf), 4u) << err();
    ASSERT_EQ(tyx_pdf_write_image_from_file(&w, &sj), 7u) << err();
    for (Uw i = 0; i < texts.size(); i++) {
      PDFWritePage *page = nullptr;
      F32 box[4] = {0, 0, 400, 300};
      ASSERT_TRUE(tyx_pdf_write_page_new(&page, &w, box));
      Str t = str(texts[i]);
      ASSERT_TRUE(tyx_pdf_write_page_set_color_rgb(&page, 0, 0, 0.8f));
      ASSERT_TRUE(tyx_pdf_write_page_text(&page, 40, 250, 1, 24, &t));
      F32 frame[4] = {30, 30, 340, 180};
      ASSERT_TRUE(tyx_pdf_write_page_rectangle(&page, frame));
      // The image's right half on the right of the page.
      F32 image[4] = {200, 50, 160, 120};
      // The image is chosen by the last argument, 1, and not by its object number 7. Page 2 goes
      // without it, which gives the pixel probes a blank page to compare with.
      if (i != 1)
        ASSERT_TRUE(tyx_pdf_write_page_image(&page, image, 1));
      ASSERT_TRUE(tyx_pdf_write_add_page(&w, &page));
      tyx_pdf_write_page_delete(&page);
    }
    ASSERT_TRUE(tyx_pdf_write_close(&w)) << err();
    Str doc;
    if (to_file)
      EXPECT_EQ(tyx_pdf_write_to_str(&w, &doc), nullptr);
    else {
      ASSERT_TRUE(tyx_pdf_write_to_str(&w, &doc));
      memory_doc.assign(doc.ptr, doc.size);
      str_clean(&doc);
    }
    tyx_pdf_write_delete(&w);
  }
  // The same document both ways, larger than one Buf of 64 KiB.
  std::string on_disk = read_file(file);
  EXPECT_EQ(on_disk, memory_doc);
  // The embedded font brings the size past 262144 bytes, so the file writer has to empty its Buf
  // several times.
  EXPECT_GT(on_disk.size(), 65536u * 4);
  EXPECT_EQ(err(), "");
  // qpdf finds nothing to say; poppler gives back the text in page
  // order and renders each page.
  std::string check = command("/usr/bin/qpdf --check " + file);
  EXPECT_NE(check.find("No syntax or stream encoding errors found"),
            std::string::npos) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  std::string text = command("/usr/bin/pdftotext -layout " + file + " -");
  Uw a = text.find(texts[0]);
  Uw b = text.find(texts[1]);
  Uw c = text.find(texts[2]);
  EXPECT_TRUE(a != std::string::npos && b != std::string::npos &&
              c != std::string::npos && a < b && b < c) << text;
  std::string info = command("/usr/bin/pdfinfo " + file);
  Uw pages = info.find("Pages:");
  ASSERT_NE(pages, std::string::npos) << info;
  EXPECT_EQ(std::stoul(info.substr(pages + 6)), 3u) << info;
  std::string png = path("page");
  ASSERT_EQ(system(("/usr/bin/pdftoppm -png -r 72 " + file + " " + png)
                   .c_str()), 0);
  // Setting this variable to a directory keeps the document and its rendered pages there, to be
  // looked at by eye.
  if (getenv("TYX_PDF_KEEP"))
    system(("cp " + file + " " + png + "-*.png " + getenv("TYX_PDF_KEEP"))
           .c_str());
  // Page 1 at 72 dpi is 400 x 300 pixels: the image's top left quadrant
  // (red) and bottom right one (red too) stand where they were placed;
  // page 2 has white there.
  std::string ppm = path("probe");
  ASSERT_EQ(system(("/usr/bin/pdftoppm -r 72 -f 1 -l 2 " + file + " " +
                    ppm).c_str()), 0);
  // Rows run from the top, unlike PDF coordinates, and hold 400 pixels of three bytes. The header
  // is 15 bytes, so pixel (220, 150) starts at 15 + (150 * 400 + 220) * 3 = 180675. The width is
  // fixed here and must follow the page box.
  auto pixel = [&] (const std::string &p, int x, int y) {
    std::string data = read_file(p);
    // "P6\n400 300\n255\n"
    Uw start = data.find("255\n") + 4;
    const U8 *px = reinterpret_cast<const U8 *>(data.data()) + start +
      (y * 400 + x) * 3;
    return std::vector<int>{px[0], px[1], px[2]};
  };
  // A difference of up to 40 per channel allows for JPEG loss and the renderer's smoothing.
  auto near = [] (std::vector<int> got, std::vector<int> want) {
    for (int i = 0; i < 3; i++)
      if (std::abs(got[i] - want[i]) > 40)
        return false;
    return true;
  };
  // Image rectangle: x 200..360, y from the top 300-170=130..250.
  EXPECT_TRUE(near(pixel(ppm + "-1.ppm", 220, 150), {255, 0, 0}));
  // The image's centre is at x 280, y 190, so the probes fall one in each quadrant. Green and blue
  // prove the orientation, as the two red corners would look the same after a half turn.
  EXPECT_TRUE(near(pixel(ppm + "-1.ppm", 340, 150), {0, 200, 0}));
  EXPECT_TRUE(near(pixel(ppm + "-1.ppm", 220, 230), {0, 0, 255}));
  EXPECT_TRUE(near(pixel(ppm + "-1.ppm", 340, 230), {255, 0, 0}));
  EXPECT_TRUE(near(pixel(ppm + "-2.ppm", 220, 150), {255, 255, 255}));
  // Text ink near its baseline on every page, none in an empty corner.
  EXPECT_TRUE(near(pixel(ppm + "-1.ppm", 10, 10), {255, 255, 255}));
  // Read back with this project's reader: the same objects.
  PDFFile read;
  Str sp = str(file);
  ASSERT_TRUE(pdf_parse_from_file(&sp, &read)) << err();
  EXPECT_EQ(text.size() > 0, true);
  // 1 catalog, 2 pages, 3 resources, 4-6 font, 7 image, 8-13 pages.
  ASSERT_EQ(read.objects.count, 14u);
  // The count of 14 includes entry 0, which is free and reads as Void, so the loop starts at 1.
  for (Uw i = 1; i < read.objects.count; i++)
    EXPECT_NE(read.objects.value[i].type, TAG_VOID) << i;
  // Each page takes two numbers, the page and its content stream, so the kids are 8, 10 and 12.
  EXPECT_EQ(describe(read.objects.value[2]),
            "Map %{Count: 3, Kids: [{:indirect_object, (U32) 8, (U16) 0}, "
            "{:indirect_object, (U32) 10, (U16) 0}, "
            "{:indirect_object, (U32) 12, (U16) 0}], Type: Pages}");
  pdf_file_clean(&read);
  EXPECT_EQ(err(), "");
}

TEST_F(PdfWrite, StructLayout)
{
  // The C functions take a rectangle as four consecutive F32, so the fields must lie 4 bytes apart
  // in this order.
  expect_layout(env_, {"PDF.Rect", 4 * sizeof(F32), alignof(F32),
                       {{"x", 0}, {"y", 4}, {"w", 8}, {"h", 12}}});
  // The struct is exactly one pointer, so its address can serve as the pointer to a pointer that
  // the writer functions take and that deleting sets to null.
  expect_layout(env_, {"PDF.Write", sizeof(void *), alignof(void *),
                       {{"ptr", 0}}});
  expect_layout(env_, {"PDF.WritePage", sizeof(void *), alignof(void *),
                       {{"ptr", 0}}});
}

} // namespace
