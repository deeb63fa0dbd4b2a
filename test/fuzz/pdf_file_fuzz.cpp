// Fuzz target: whole PDF files, read from memory and from a stream
// that the reader seeks in, as from a file on disk.
#include <cstdio>
#include "fuzz.h"
#include "pdf/pdf_file.h"

namespace {

void read (Buf *buf)
{
  PDFFile file;
  if (pdf_buf_parse_file(buf, &file) > 0)
    pdf_file_clean(&file);
  if (buf->save)
    fuzz::fail("a read left a saved position", nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  static bool loaded = module_load(sym_1("PDF"));
  if (! loaded)
    fuzz::fail("the PDF module does not load", nullptr);
  Buf memory;
  buf_init_const(&memory, size, data);
  read(&memory);
  buf_clean(&memory);
  if (size) {
    FILE *fp = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    Buf buf;
    // A block smaller than most inputs, so that reads refill and seek.
    if (fp && buf_init_alloc(&buf, 256)) {
      if (buf_file_open_r(&buf, fp)) {
        read(&buf);
        buf_file_close(&buf);
      }
      buf_clean(&buf);
    }
    if (fp)
      fclose(fp);
  }
  tyx_pdf_name_list_delete_all();
  return 0;
}
