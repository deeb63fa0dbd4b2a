// Whole PDF files: a file made here with a classic table, its
// refusals (header, trailer, table), damaged objects, look-ups, and
// files written by other programs read with the counts qpdf gives.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "pdf_fixture.h"

namespace {

// A PDF with a classic cross-reference table over the given object
// bodies (object i + 1 is bodies[i]).
struct Made {
  std::string text;
  std::vector<Uw> offsets;
  Uw xref = 0;
};

Made make_pdf (const std::vector<std::string> &bodies,
               const std::string &header = "%PDF-1.7\n")
{
  Made m;
  m.text = header;
  for (Uw i = 0; i < bodies.size(); i++) {
    m.offsets.push_back(m.text.size());
    m.text += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  m.xref = m.text.size();
  m.text += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n";
  m.text += "0000000000 65535 f \n";
  for (Uw o : m.offsets) {
    char entry[32];
    snprintf(entry, sizeof(entry), "%010lu 00000 n \n",
             static_cast<unsigned long>(o));
    m.text += entry;
  }
  m.text += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) +
    " /Root 1 0 R >>\nstartxref\n" + std::to_string(m.xref) + "\n%%EOF\n";
  return m;
}

const std::vector<std::string> sample = {
  "<< /Type /Catalog /Pages 2 0 R >>",
  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
  "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>",
  "<< /Length 5 >>\nstream\nhello\nendstream",
};

class PdfFile : public PdfTest {
protected:
  std::string path (const char *name) { return (dir_ / name).string(); }

  void write (const char *name, const std::string &bytes)
  {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  // Reads the file: true with the record filled.
  bool parse (const char *name, PDFFile *file)
  {
    std::string p = path(name);
    Str s = str(p);
    return pdf_parse_from_file(&s, file) != nullptr;
  }

  // Reads bytes written to a file; the error output when it fails.
  std::string refusal (const std::string &bytes)
  {
    write("refused.pdf", bytes);
    PDFFile file;
    if (parse("refused.pdf", &file)) {
      pdf_file_clean(&file);
      return "<read>";
    }
    return err();
  }

  static Tag key (U32 number, U16 generation)
  {
    Tag k = {};
    tag_init_tuple(&k, 2);
    tag_init_u32(k.data.tuple.tag, number);
    tag_init_u16(k.data.tuple.tag + 1, generation);
    return k;
  }
};

TEST_F(PdfFile, ReadsAClassicFile)
{
  Made m = make_pdf(sample);
  write("sample.pdf", m.text);
  PDFFile file;
  ASSERT_TRUE(parse("sample.pdf", &file)) << err();
  EXPECT_EQ(text(file.version), "%PDF-1.7");
  EXPECT_EQ(file.trailer.startxref, m.xref);
  EXPECT_EQ(describe(Tag{TAG_MAP, {.map = file.trailer.dictionary}}),
            "Map %{Root: {:indirect_object, (U32) 1, (U16) 0}, Size: 5}");
  ASSERT_EQ(file.xref.count, 5u);
  EXPECT_EQ(describe(file.xref.key[0]), "Tuple {(U32) 0, 65535}");
  EXPECT_EQ(file.xref.value[0].type, TAG_VOID);
  EXPECT_EQ(file.xref.value[4].data.u64, m.offsets[3]);
  ASSERT_EQ(file.objects.count, 5u);
  EXPECT_EQ(describe(file.objects.value[2]),
            "Map %{Count: 1, Kids: [{:indirect_object, (U32) 3, (U16) 0}],"
            " Type: Pages}");
  // The stream records where its data lie, without loading them.
  const Tag &stream = file.objects.value[4];
  ASSERT_EQ(stream.type, TAG_PSTRUCT);
  const PDFStream *s = static_cast<const PDFStream *>(stream.data.pstruct->data);
  EXPECT_EQ(s->length, 5);
  EXPECT_EQ(m.text.substr(s->offset, 5), "hello");
  // Look-ups.
  Tag ref = {};
  Tag out = {};
  pdf_tag_init_xref(&ref, 2, 0);
  ASSERT_TRUE(pdf_file_get_indirect_object(&file, &ref, &out));
  EXPECT_EQ(out.type, TAG_MAP);
  tag_clean(&out);
  tag_clean(&ref);
  pdf_tag_init_xref(&ref, 9, 0);
  ASSERT_TRUE(pdf_file_get_indirect_object(&file, &ref, &out));
  EXPECT_EQ(out.type, TAG_VOID);
  ASSERT_TRUE(pdf_file_get_indirect_object(nullptr, &ref, &out));
  EXPECT_EQ(out.type, TAG_VOID);
  tag_clean(&ref);
  Tag pair = key(1, 0);
  EXPECT_EQ(pdf_file_get_indirect_object(&file, &pair, &out), nullptr);
  EXPECT_NE(err().find("invalid indirect object reference"),
            std::string::npos);
  tag_clean(&pair);
  EXPECT_EQ(err(), "");
  pdf_file_clean(&file);
  EXPECT_EQ(file.objects.count, 0u);
}

// An object looked up holds names of its own: it is used after the
// file is cleaned (the address sanitizer sees any read of the file's
// released names), and the file's objects keep the file's names.
TEST_F(PdfFile, LookedUpObjectsOutliveTheFile)
{
  write("kept.pdf", make_pdf(sample).text);
  PDFFile file;
  ASSERT_TRUE(parse("kept.pdf", &file)) << err();
  Tag got[4] = {};
  for (U32 i = 0; i < 4; i++) {
    Tag ref = {};
    pdf_tag_init_xref(&ref, i + 1, 0);
    ASSERT_TRUE(pdf_file_get_indirect_object(&file, &ref, got + i));
    tag_clean(&ref);
  }
  const Sym *length = pdf_name_1(&file.names, "Length");
  ASSERT_EQ(got[3].type, TAG_PSTRUCT);
  EXPECT_NE(got[3].data.pstruct, file.objects.value[4].data.pstruct);
  const Map &own = static_cast<const PDFStream *>
    (file.objects.value[4].data.pstruct->data)->dictionary;
  ASSERT_EQ(own.count, 1u);
  EXPECT_EQ(own.key[0].data.psym, length);
  pdf_file_clean(&file);
  const char *expected[] = {
    "Map %{Pages: {:indirect_object, (U32) 2, (U16) 0}, Type: Catalog}",
    "Map %{Count: 1, Kids: [{:indirect_object, (U32) 3, (U16) 0}],"
    " Type: Pages}",
    "Map %{Contents: {:indirect_object, (U32) 4, (U16) 0}, "
    "Parent: {:indirect_object, (U32) 2, (U16) 0}, Type: Page}",
  };
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(describe(got[i]), expected[i]);
  const PDFStream *s = static_cast<const PDFStream *>(got[3].data.pstruct->data);
  EXPECT_EQ(describe(Tag{TAG_MAP, {.map = s->dictionary}}), "Map %{Length: 5}");
  EXPECT_EQ(s->length, 5);
  for (Tag &t : got)
    tag_clean(&t);
  EXPECT_EQ(err(), "");
}

TEST_F(PdfFile, Refusals)
{
  Made m = make_pdf(sample);
  struct Case { std::string bytes; const char *message; };
  std::string two_spaces = m.text;
  two_spaces.replace(m.xref + 5, 3, "0  5");
  std::string short_offset = m.text;
  short_offset.replace(m.xref + 5 + 4 + 20, 10, "000000009 ");
  std::string marked_x = m.text;
  marked_x[m.xref + 5 + 4 + 20 + 17] = 'x';
  const std::vector<Case> cases = {
    {make_pdf(sample, "%PDF-0.9\n").text,
     "pdf_buf_parse_file_header: buf_parse_u16_decimal 1\n"},
    {"\n" + m.text, "pdf_buf_parse_file: pdf_buf_parse_file_header\n"},
    {m.text + "junk\n", "pdf_buf_parse_trailer: data after %%EOF\n"},
    {two_spaces, "pdf_buf_parse_xref: empty xref\n"},
    {short_offset, "pdf_buf_parse_xref: invalid xref\n"},
    {marked_x, "pdf_buf_parse_xref: expected 'n' or 'f'\n"},
  };
  for (const Case &c : cases) {
    std::string e = refusal(c.bytes);
    EXPECT_EQ(e.substr(0, std::string(c.message).size()), c.message) << e;
    EXPECT_NE(e.find("pdf_parse_from_file: pdf_buf_parse_file"),
              std::string::npos);
  }
  // A file ending in %%EOF without a line feed reads.
  std::string bare = m.text.substr(0, m.text.size() - 1);
  EXPECT_EQ(refusal(bare), "<read>");
}

TEST_F(PdfFile, DamagedObjects)
{
  // An object at an offset that holds garbage becomes the error value
  // while the others read.
  std::vector<std::string> bodies = sample;
  Made m = make_pdf(bodies);
  std::string damaged = m.text;
  damaged.replace(m.offsets[1], 7, "garbage");
  write("damaged.pdf", damaged);
  PDFFile file;
  ASSERT_TRUE(parse("damaged.pdf", &file));
  EXPECT_NE(err().find("failed to parse indirect object 2 0 at offset "),
            std::string::npos);
  const Tag &bad = file.objects.value[2];
  ASSERT_EQ(bad.type, TAG_TUPLE);
  EXPECT_EQ(bad.data.tuple.tag[0].data.psym, &g_sym_error);
  EXPECT_EQ(bad.data.tuple.tag[1].type, TAG_STR);
  EXPECT_EQ(file.objects.value[1].type, TAG_MAP);
  EXPECT_EQ(file.objects.value[3].type, TAG_MAP);
  pdf_file_clean(&file);
  // An offset that points at a reference fails the whole file.
  std::string reference = m.text;
  reference.replace(m.offsets[1], 7, "1 0 R  ");
  EXPECT_NE(refusal(reference).find("count != 4)"), std::string::npos);
}

TEST_F(PdfFile, LaterTrailerAndLengthReference)
{
  // An updated file: the later trailer names the table read.
  Made first = make_pdf(sample);
  // Offsets of the second part move by the first part's size.
  Made shifted = make_pdf({"<< /Type /Catalog >>",
                           "<< /Length 3 0 R >>\nstream\nabcdef\nendstream",
                           "6"}, first.text);
  write("updated.pdf", shifted.text);
  PDFFile file;
  ASSERT_TRUE(parse("updated.pdf", &file)) << err();
  EXPECT_EQ(file.trailer.startxref, shifted.xref);
  ASSERT_EQ(file.objects.count, 4u);
  const PDFStream *s = static_cast<const PDFStream *>(
    file.objects.value[2].data.pstruct->data);
  // The /Length reference is not resolved while the body is read: the
  // end is found by scanning.
  EXPECT_EQ(s->length, 0);
  EXPECT_EQ(shifted.text.substr(s->offset, 6), "abcdef");
  pdf_file_clean(&file);
  EXPECT_EQ(err(), "");
}

// Runs a command; its standard output.
std::string command (const std::string &cmd)
{
  std::string out;
  FILE *p = popen(cmd.c_str(), "r");
  if (! p)
    return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
    out.append(buf, n);
  pclose(p);
  return out;
}

TEST_F(PdfFile, FilesOfOtherPrograms)
{
  // A two-page document drawn by this test, rewritten by cairo
  // (pdftocairo) and by Ghostscript, each normalised by qpdf to a
  // classic table.
  std::string content = "BT /F1 24 Tf 72 700 Td (Hello) Tj ET";
  Made m = make_pdf({
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
    "/Resources << /Font << /F1 6 0 R >> >> /Contents 4 0 R >>",
    "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
      content + "\nendstream",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] "
    "/Resources << /Font << /F1 6 0 R >> >> /Contents 4 0 R >>",
    "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  });
  write("source.pdf", m.text);
  std::string d = dir_.string();
  struct Tool { const char *name; std::string cmd; };
  std::vector<Tool> tools = {
    {"cairo", "/usr/bin/pdftocairo -pdf " + d + "/source.pdf " + d +
              "/cairo.pdf"},
    {"ghostscript", "/usr/bin/gs -q -dSAFER -dBATCH -dNOPAUSE "
                    "-sDEVICE=pdfwrite -sOutputFile=" + d +
                    "/ghostscript.pdf " + d + "/source.pdf"},
  };
  for (const Tool &t : tools) {
    std::string made = d + "/" + t.name + ".pdf";
    std::string normal = d + "/" + t.name + "_classic.pdf";
    ASSERT_EQ(system((t.cmd + " > /dev/null 2>&1").c_str()), 0) << t.name;
    ASSERT_EQ(system(("/usr/bin/qpdf --object-streams=disable " + made +
                      " " + normal).c_str()), 0);
    std::string xref = command("/usr/bin/qpdf --show-xref " + normal);
    Uw objects = 0;
    std::istringstream lines(xref);
    for (std::string line; std::getline(lines, line); )
      objects++;
    Uw pages = std::stoul(command("/usr/bin/qpdf --show-npages " + normal));
    PDFFile file;
    std::string p = normal;
    Str s = str(p);
    ASSERT_TRUE(pdf_parse_from_file(&s, &file)) << t.name << err();
    // qpdf lists the objects in use; the table also holds entry 0.
    Uw in_use = 0;
    Uw page_count = 0;
    const Sym *type = pdf_name_1(&file.names, "Type");
    const Sym *page = pdf_name_1(&file.names, "Page");
    for (Uw i = 0; i < file.objects.count; i++) {
      const Tag &v = file.objects.value[i];
      if (file.xref.value[i].type == TAG_VOID)
        continue;
      in_use++;
      ASSERT_NE(v.type, TAG_TUPLE) << t.name << " object " << i;
      Tag k = {};
      Tag got = {};
      tag_init_psym(&k, type);
      if (v.type == TAG_MAP && map_get(&v.data.map, &k, &got)) {
        if (got.type == TAG_PSYM && got.data.psym == page)
          page_count++;
        tag_clean(&got);
      }
    }
    EXPECT_EQ(in_use, objects) << t.name;
    EXPECT_EQ(page_count, pages) << t.name;
    EXPECT_EQ(pages, 2u) << t.name;
    pdf_file_clean(&file);
  }
}

TEST_F(PdfFile, ListedByAProgram)
{
  Made m = make_pdf(sample);
  write("listed.pdf", m.text);
  std::string p = path("listed.pdf");
  Tag f = {};
  ASSERT_TRUE(eval(("f = PDF.read_file(\"" + p + "\")").c_str(), &f));
  tag_clean(&f);
  EXPECT_EQ(run("f.version"), "\"%PDF-1.7\"");
  EXPECT_EQ(run("PDF.file_clean(f)"), "void");
  // The object a program takes stays usable after it cleans the file.
  Tag g = {};
  ASSERT_TRUE(eval(("g = PDF.read_file(\"" + p + "\")").c_str(), &g));
  tag_clean(&g);
  Tag page = {};
  ASSERT_TRUE(eval("page = PDF.get(g, PDF.ref((U32) 3, (U16) 0))", &page))
    << err();
  tag_clean(&page);
  EXPECT_EQ(run("PDF.file_clean(g)"), "void");
  ASSERT_TRUE(eval("page", &page));
  EXPECT_EQ(describe(page),
            "Map %{Contents: {:indirect_object, (U32) 4, (U16) 0}, "
            "Parent: {:indirect_object, (U32) 2, (U16) 0}, Type: Page}");
  tag_clean(&page);
  EXPECT_EQ(run("PDF.read_file(\"missing.pdf\")"), "void");
  EXPECT_NE(err().find("file_open: "), std::string::npos);
}

} // namespace
