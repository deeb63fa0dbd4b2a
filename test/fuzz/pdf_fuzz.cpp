// Fuzz target: the PDF object reader, over the whole input in memory
// and over a small Buf refilled a few bytes at a time. A read leaves no
// saved position behind, a failed one leaves the position where it
// was, and every value read prints.
#include "fuzz.h"
#include "pdf/pdf_parse.h"

namespace {

void read (Buf *buf)
{
  Uw rpos = buf->rpos;
  Tag tag = {};
  Sw r = pdf_buf_parse_object(buf, nullptr, &tag);
  if (buf->save)
    fuzz::fail("a read left a saved position", nullptr);
  if (r <= 0) {
    if (! r && buf->rpos != rpos)
      fuzz::fail("a read of nothing moved the position", nullptr);
    return;
  }
  fuzz::check_printed(&tag);
  tag_clean(&tag);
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
  fuzz::Source source;
  Uw capacity;
  Buf refilled;
  if (fuzz::init_trickled(&refilled, data, size, &source, &capacity)) {
    read(&refilled);
    buf_clean(&refilled);
  }
  tyx_pdf_name_list_delete_all();
  return 0;
}
