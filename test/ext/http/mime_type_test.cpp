// MIME types: the types file loaded into facts, replacement of an
// extension's type, the entries the file format refuses, and the
// lookup with its default.
#include "http/mime_type.h"
#include "response_fixture.h"

namespace {

class MimeTypes : public ResponseTest {
protected:
  std::string find (const char *extension)
  {
    Str s;
    str_init_1(&s, nullptr, extension);
    const Sym *type = nullptr;
    EXPECT_TRUE(http_mime_type(&s, &type));
    return type ? std::string(type->ptr, type->size) : "<none>";
  }

  bool load_text (const char *text)
  {
    std::string p = path("mime.types");
    std::ofstream(p) << text;
    Str s;
    str_init_1(&s, nullptr, p.c_str());
    bool ok = false;
    EXPECT_TRUE(http_mime_type_load(&s, &ok));
    return ok;
  }

  // The facts (extension, mime_type, anything).
  Uw count (const char *extension)
  {
    Tag s = sym(extension), p = sym("mime_type"), o;
    tag_init_pvar(&o, &g_sym_Tag);
    FactsCursor cursor;
    Uw n = 0;
    Fact *fact = nullptr;
    EXPECT_TRUE(facts_with_tags(env_->facts, &cursor, &s, &p, &o));
    while (facts_cursor_next(&cursor, &fact) && fact)
      n++;
    facts_cursor_clean(&cursor);
    tag_clean(&o);
    return n;
  }
};

TEST_F(MimeTypes, LoadedTypesAreFoundByExactExtension)
{
  EXPECT_TRUE(load_text("types {\n  text/html html htm;\n"
                        "  image/png png;\n}\n"));
  EXPECT_EQ(err(), "");
  EXPECT_EQ(find("png"), "image/png");
  EXPECT_EQ(find("html"), "text/html");
  EXPECT_EQ(find("htm"), "text/html");
  EXPECT_EQ(find("PNG"), "application/octet-stream");
  EXPECT_EQ(find("gif"), "application/octet-stream");
  EXPECT_EQ(find("no_symbol_of_this_name_exists"),
            "application/octet-stream");
  // A second file replaces an extension's type rather than adding one.
  EXPECT_TRUE(load_text("types { text/plain htm txt ; }"));
  EXPECT_EQ(find("htm"), "text/plain");
  EXPECT_EQ(find("txt"), "text/plain");
  EXPECT_EQ(find("html"), "text/html");
  EXPECT_EQ(count("htm"), 1u);
}

TEST_F(MimeTypes, MalformedFilesStopAtTheFirstError)
{
  const char *refused[] = {
    "types { text/html;}",       // a type needs an extension
    "types {text/html html}",    // an extension ends with ";"
    "types {}",
    "types { text/html html; ",
    "type { text/html html; }",
    "types text/html html; }",
    "types { text/html \xff; }",
  };
  for (const char *text : refused) {
    EXPECT_FALSE(load_text(text)) << text;
    EXPECT_EQ(err().rfind("http_mime_type_load: http_mime_type_buf_parse\n",
                          0), 0u) << text;
  }
  // Mappings read before the error stay.
  EXPECT_FALSE(load_text("types { a/b ext1; c/d }"));
  EXPECT_EQ(find("ext1"), "a/b");
  // A missing file is the opener's failure.
  Str missing;
  str_init_1(&missing, nullptr, "/nonexistent/mime.types");
  bool ok = true;
  EXPECT_TRUE(http_mime_type_load(&missing, &ok));
  EXPECT_FALSE(ok);
  EXPECT_NE(err().find("file_open: "), std::string::npos);
}

TEST_F(MimeTypes, ProgramsUseTheModule)
{
  require("HTTP.MimeType");
  std::string p = path("mime.types");
  std::ofstream(p) << "types { image/svg+xml svg; }";
  std::string load = "HTTP.MimeType.load(\"" + p + "\")";
  EXPECT_EQ(run(load.c_str()), "true") << err();
  EXPECT_EQ(run("HTTP.MimeType.find(\"svg\")"), ":image/svg+xml");
  EXPECT_EQ(run("HTTP.MimeType.define(:svgz, :\"image/svg+xml\")"), "true");
  EXPECT_EQ(find("svgz"), "image/svg+xml");
  EXPECT_EQ(run("HTTP.MimeType.find(\"bin\")"),
            ":application/octet-stream");
  EXPECT_EQ(err(), "");
  // A Str extension could never be found: it is refused.
  EXPECT_EQ(run("HTTP.MimeType.define(\"svg\", :\"text/plain\")"), "false");
  EXPECT_EQ(err(), "http_mime_type_def: the extension and type must be"
            " Syms\n");
  EXPECT_EQ(find("svg"), "image/svg+xml");
}

} // namespace
