// Test helper: a started environment with the PDF module loaded (its
// struct types PDF.Stream, PDF.File and, for writing, PDF.Rect), and
// the small conversions the PDF tests share.
#pragma once

#include <string>
#include "ext_library.h"
#include "struct_layout.h"
#include "pdf/pdf_file.h"
#include "pdf/pdf_parse.h"
#include "pdf/pdf_stream.h"

class PdfTest : public ExtLibrary {
protected:
  void SetUp () override
  {
    ExtLibrary::SetUp();
    if (! env_)
      return;
    install("libtyx_pdf", {"pdf.tyx"}, {"PDF"});
  }

  void TearDown () override
  {
    tyx_pdf_name_list_delete_all();
    ExtLibrary::TearDown();
  }

  // A Str over the bytes of a string that outlives it.
  static Str str (const std::string &text)
  {
    Str s;
    str_init(&s, nullptr, text.size(), text.data());
    return s;
  }

  static std::string text (const Str &s)
  {
    return std::string(s.ptr, s.size);
  }

  // The type name and program text of a value, such as "U8 42".
  static std::string describe (const Tag &tag)
  {
    if (tag.type == TAG_F64) {
      // Digits of our own: how the language prints floats may change.
      char digits[32];
      snprintf(digits, sizeof(digits), "%.17g", tag.data.f64);
      return std::string("F64 ") + digits;
    }
    std::string p = print(tag);
    // On one line: the printer breaks long lists.
    for (Uw i; (i = p.find(",\n")) != std::string::npos; ) {
      Uw j = i + 2;
      while (j < p.size() && p[j] == ' ')
        j++;
      p.replace(i, j - i, ", ");
    }
    return std::string(tag_type_to_string(tag.type)) + " " + p;
  }

  // One object read from the start of the text: its description, or
  // "none" when the reader gives NULL.
  std::string read (const std::string &source)
  {
    Str s = str(source);
    Tag tag = {};
    if (! pdf_parse_from_str(&s, &tag))
      return "none";
    std::string d = describe(tag);
    tag_clean(&tag);
    return d;
  }
};
