// Fuzz target: the JSON reader, over the whole input in memory and over
// a small Buf refilled a few bytes at a time, which must read the same
// value. A failed read leaves the position where it was; a value read
// that the writer takes writes text that reads back as a value writing
// the same text.
#include <string>
#include "fuzz.h"
#include "json/json.h"

namespace {

// The value's JSON text, or "" when the writer refuses it (a ratio, a
// float that is no number).
std::string written (const Tag *tag)
{
  Str str;
  if (! json_to_str(tag, &str))
    return "";
  std::string text(str.ptr, str.size);
  str_clean(&str);
  return text;
}

// Reads one value; the text of what was read and how much was read.
bool read (Buf *buf, Tag *tag, std::string *text)
{
  Uw rpos = buf->rpos;
  *tag = Tag{};
  if (! json_buf_parse(buf, tag)) {
    if (buf->rpos != rpos || buf->save)
      fuzz::fail("a failed read moved the position", nullptr);
    return false;
  }
  if (buf->save)
    fuzz::fail("a read left a saved position", tag);
  *text = written(tag);
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  Buf memory;
  buf_init_const(&memory, size, data);
  Tag whole;
  std::string text;
  bool ok = read(&memory, &whole, &text);
  buf_clean(&memory);
  if (ok) {
    fuzz::check_printed(&whole);
    if (! text.empty()) {
      Str str;
      str_init(&str, nullptr, text.size(), text.data());
      Buf again;
      buf_init_str_const(&again, &str);
      Tag back;
      std::string text_2;
      if (! read(&again, &back, &text_2) || again.rpos != text.size())
        fuzz::fail("the written text does not read back whole", &whole);
      if (text_2 != text)
        fuzz::fail("the written text reads back as a value written "
                   "otherwise", &whole);
      tag_clean(&back);
      buf_clean(&again);
    }
  }
  fuzz::Source source;
  Uw capacity;
  Buf refilled;
  if (fuzz::init_trickled(&refilled, data, size, &source, &capacity)) {
    Tag piece;
    std::string piece_text;
    bool piece_ok = read(&refilled, &piece, &piece_text);
    // A block that holds the whole input reads the same value.
    if (capacity >= size && (piece_ok != ok ||
                             (ok && compare_tag(&piece, &whole))))
      fuzz::fail("a refilled Buf reads another value than the same "
                 "bytes in memory", ok ? &whole : nullptr);
    if (piece_ok)
      tag_clean(&piece);
    buf_clean(&refilled);
  }
  if (ok)
    tag_clean(&whole);
  return 0;
}
