// PDF objects read from text: each kind with its edge cases, the token
// ends, strings kept byte for byte and never logged, names interned
// per list, nesting limits and streams.
#include <string>
#include <vector>
#include "pdf_fixture.h"

namespace {

class PdfParse : public PdfTest {
protected:
  // The bytes of the Str read from the text; "<none>" when the text
  // does not read as a string.
  std::string bytes (const std::string &source)
  {
    Str s = str(source);
    Tag tag = {};
    if (! pdf_parse_from_str(&s, &tag) || tag.type != TAG_STR) {
      tag_clean(&tag);
      return "<none>";
    }
    std::string b = text(tag.data.str);
    tag_clean(&tag);
    return b;
  }

  // The text of the name read by the name reader, "<none>" when the
  // reader gives no positive count.
  std::string name (const std::string &source)
  {
    Str s = str(source);
    Buf buf;
    buf_init_str_const(&buf, &s);
    const Sym *n = nullptr;
    if (pdf_buf_parse_name(&buf, nullptr, &n) <= 0)
      return "<none>";
    return text(*n);
  }
};

TEST_F(PdfParse, Objects)
{
  struct Case { const char *source; const char *value; };
  const std::vector<Case> cases = {
    {"42", "U8 42"},
    {"-129", "S16 -129"},
    {"70000", "U32 70000"},
    {"+17", "U8 17"},
    {"1.5", "F64 1.5"},
    {"3.", "F64 3"},
    {"-2.25 ", "F64 -2.25"},
    {".5", "Void void"},
    {"-.5", "Void void"},
    {"123456789012345678901234567890", "Integer 123456789012345678901234567890"},
    {"true", "Bool true"},
    {"false ", "Bool false"},
    {"truex", "Void void"},
    {"null", "Void void"},
    {"", "none"},
    {" \n ", "Void void"},
    {"% a comment\n1", "U8 1"},
    {"[]", "List []"},
    {"[ ]", "List [void]"},
    {"[1 2 R]", "List [{:indirect_object, (U32) 1, (U16) 2}]"},
    {"[1 2 3]", "List [1, 2, 3]"},
    {"12 0 R", "Tuple {:indirect_object, (U32) 12, (U16) 0}"},
    {"(a(b)c)", "Str \"a(b)c\""},
    {"<48 65 6C6C6F>", "Str \"Hello\""},
    {"<>", "Str \"\""},
    {"/Type", "Sym Type"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(read(c.source), c.value) << c.source;
  EXPECT_EQ(err(), "");
}

TEST_F(PdfParse, TokenEnds)
{
  // 12 directly followed by letters is a real, the letters unread.
  std::string source = "12abc";
  Str s = str(source);
  Buf buf;
  buf_init_str_const(&buf, &s);
  Tag tag = {};
  EXPECT_EQ(pdf_buf_parse_object(&buf, nullptr, &tag), 2);
  EXPECT_EQ(describe(tag), "F64 12");
  EXPECT_EQ(buf.rpos, 2u);
  // A token consumes the white space and comments after it.
  source = "/Name % note\n  /Next";
  s = str(source);
  buf_init_str_const(&buf, &s);
  const Sym *n;
  EXPECT_EQ(pdf_buf_parse_name(&buf, nullptr, &n), 15);
  EXPECT_EQ(text(*n), "Name");
  // An object head leaves "endobj" unread.
  source = "1 0 obj (x) endobj";
  s = str(source);
  buf_init_str_const(&buf, &s);
  Tuple t;
  ASSERT_GT(pdf_buf_parse_indirect_object(&buf, nullptr, &t), 0);
  ASSERT_EQ(t.count, 4u);
  EXPECT_EQ(text(t.tag[3].data.str), "x");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(buf.ptr) + buf.rpos),
            "endobj");
  tuple_clean(&t);
}

TEST_F(PdfParse, Strings)
{
  EXPECT_EQ(bytes("(\\101)"), "A");
  EXPECT_EQ(bytes("(\\x)"), "x");
  EXPECT_EQ(bytes("(a\\\nb)"), "ab");
  EXPECT_EQ(bytes("(\\n\\t\\(\\)\\\\)"), "\n\t()\\");
  EXPECT_EQ(bytes("(\\1x)"), "<none>");
  EXPECT_EQ(bytes("<123>"), "<none>");
  EXPECT_EQ(bytes("(open"), "<none>");
  // Octal and hex escapes give the bytes they encode: UTF-16 text with
  // its byte-order mark comes through unchanged.
  EXPECT_EQ(bytes("(\\377)"), std::string("\xff"));
  EXPECT_EQ(bytes("(\\376\\377\\000A)"), std::string("\xfe\xff\0A", 4));
  EXPECT_EQ(bytes("<FEFF0041>"), std::string("\xfe\xff\0A", 4));
  // Bytes that are no UTF-8 are kept as they are.
  EXPECT_EQ(bytes("(\xe9t\xe9)"), "\xe9t\xe9");
  // A document's text is not written to the error output.
  EXPECT_EQ(err(), "");
}

TEST_F(PdfParse, Names)
{
  EXPECT_EQ(name("/A#42"), "AB");
  EXPECT_EQ(name("/a#4a"), "aJ");
  EXPECT_EQ(name("/A#zz"), "<none>");
  EXPECT_EQ(name("/"), "");
  EXPECT_EQ(name("/A#20B"), "A B");
  EXPECT_EQ(name("/A#FF"), "A\xff");
  EXPECT_EQ(name("/Type/Page"), "Type");
  // One record per text and list; the global list serves without a
  // file, and a file's list is its own.
  const Sym *a = nullptr;
  const Sym *b = nullptr;
  std::string type_name = "/Type";
  Str s = str(type_name);
  Buf buf;
  buf_init_str_const(&buf, &s);
  ASSERT_GT(pdf_buf_parse_name(&buf, nullptr, &a), 0);
  buf_init_str_const(&buf, &s);
  ASSERT_GT(pdf_buf_parse_name(&buf, nullptr, &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, sym_1("Type"));
  PDFFile file;
  pdf_file_init(&file);
  buf_init_str_const(&buf, &s);
  ASSERT_GT(pdf_buf_parse_name(&buf, &file, &b), 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(pdf_name_find(&file.names, &s), nullptr);
  std::string type_text = "Type";
  Str type = str(type_text);
  EXPECT_EQ(pdf_name_find(&file.names, &type), b);
  pdf_file_clean(&file);
  EXPECT_EQ(file.names, nullptr);
  // A name spelt indirect_object never passes for a reference.
  Tag ref = {};
  ASSERT_TRUE(tag_init_tuple(&ref, 3));
  tag_init_psym(ref.data.tuple.tag, pdf_name_1(nullptr, "indirect_object"));
  tag_init_u32(ref.data.tuple.tag + 1, 1);
  tag_init_u16(ref.data.tuple.tag + 2, 0);
  Tag out = {};
  pdf_file_init(&file);
  EXPECT_EQ(pdf_file_get_indirect_object(&file, &ref, &out), nullptr);
  EXPECT_NE(err().find("invalid indirect object reference"),
            std::string::npos);
  tag_clean(&ref);
}

TEST_F(PdfParse, Dictionaries)
{
  EXPECT_EQ(read("<</Type /Page /Count 3>>"),
            "Map %{Count: 3, Type: Page}");
  EXPECT_EQ(read("<</Title (a) /Author (b)>>"),
            "Map %{Author: \"b\", Title: \"a\"}");
  EXPECT_EQ(read("<<>>"), "Map %{}");
  EXPECT_EQ(read("<</A>>"), "Void void");
  EXPECT_EQ(read("<</Kids [3 0 R] /Size 4>>"),
            "Map %{Kids: [{:indirect_object, (U32) 3, (U16) 0}], "
            "Size: 4}");
}

TEST_F(PdfParse, NestingLimit)
{
  // Nesting far deeper than the limit fails with a message, for every
  // construct that nests.
  for (const char *open : {"[", "<</A ", "1 0 obj "}) {
    std::string deep;
    for (int i = 0; i < 100000; i++)
      deep += open;
    Str s = str(deep);
    Tag tag = {};
    Tag *r = pdf_parse_from_str(&s, &tag);
    if (r)
      tag_clean(&tag);
    EXPECT_NE(err().find("nesting deeper than 256"), std::string::npos)
      << open;
  }
  // Within the limit nesting reads.
  std::string ok = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(read(ok).substr(0, 8), "List [[[");
}

TEST_F(PdfParse, Streams)
{
  std::string source =
    "1 0 obj\n<</Length 5>>\nstream\nhello\nendstream\nendobj\n";
  Str s = str(source);
  Tag tag = {};
  ASSERT_TRUE(pdf_parse_from_str(&s, &tag)) << err();
  ASSERT_EQ(tag.type, TAG_TUPLE);
  const Tag &value = tag.data.tuple.tag[3];
  ASSERT_EQ(value.type, TAG_PSTRUCT);
  const PDFStream *stream =
    static_cast<const PDFStream *>(value.data.pstruct->data);
  EXPECT_EQ(stream->offset, S64(source.find("hello")));
  EXPECT_EQ(stream->length, 5);
  EXPECT_EQ(stream->dictionary.count, 1u);
  tag_clean(&tag);
  // A /Length reference without a file: length 0, end found by
  // scanning for "endstream".
  source = "2 0 obj\n<</Length 3 0 R>>\nstream\nhello endstream\nendobj";
  s = str(source);
  ASSERT_TRUE(pdf_parse_from_str(&s, &tag)) << err();
  stream = static_cast<const PDFStream *>(
    tag.data.tuple.tag[3].data.pstruct->data);
  EXPECT_EQ(stream->length, 0);
  EXPECT_EQ(stream->offset, S64(source.find("hello")));
  tag_clean(&tag);
  // Through the language.
  EXPECT_EQ(run("PDF.parse(\"[1 2 R /A (x) <</B -5>>]\")"),
            "[{:indirect_object, (U32) 1, (U16) 2},\n A,\n \"x\",\n "
            "%{B: -5}]");
  EXPECT_EQ(err(), "");
}

TEST_F(PdfParse, StructLayout)
{
  expect_layout(env_, {"PDF.Stream", sizeof(PDFStream), alignof(PDFStream),
                       {{"dictionary", offsetof(PDFStream, dictionary)},
                        {"offset", offsetof(PDFStream, offset)},
                        {"length", offsetof(PDFStream, length)},
                        {"buf", offsetof(PDFStream, buf)}}});
  expect_layout(env_, {"PDF.File", sizeof(PDFFile), alignof(PDFFile),
                       {{"objects", offsetof(PDFFile, objects)},
                        {"version", offsetof(PDFFile, version)},
                        {"names", offsetof(PDFFile, names)},
                        {"trailer", offsetof(PDFFile, trailer)},
                        {"startxref", offsetof(PDFFile, trailer) +
                                      offsetof(PDFTrailer, startxref)},
                        {"xref", offsetof(PDFFile, xref)}}});
}

} // namespace
