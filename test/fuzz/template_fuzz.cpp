// Fuzz target: the template compiler, over the whole input in memory
// and over a small Buf refilled a few bytes at a time, which must agree.
// A template without sections is text only: it compiles, and its
// function gives back exactly that text.
#include <cstring>
#include <string>
#include "fuzz.h"
#include "etyx/etyx.h"

namespace {

bool compile (Buf *buf, Tag *dest)
{
  *dest = Tag{};
  return embed_parse_template(buf, dest) != nullptr;
}

// A compiled template as program text: two functions compare by their
// text, not by identity.
std::string printed (const Tag *tag)
{
  Pretty pretty = {};
  Sw size = buf_inspect_tag_size(&pretty, tag);
  Buf buf;
  if (size <= 0 || ! buf_init_alloc(&buf, static_cast<Uw>(size)))
    return "";
  buf_inspect_tag(&buf, tag);
  std::string text(reinterpret_cast<char *>(buf.ptr), buf.wpos);
  buf_clean(&buf);
  return text;
}

// Whether the input is strictly valid UTF-8 (no overlong forms, no
// surrogates): such text must come back byte for byte. The runtime's
// decoder also takes overlong forms, which then come back shortest.
bool utf8 (const uint8_t *data, size_t size)
{
  size_t i = 0;
  while (i < size) {
    uint8_t b = data[i];
    size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0
      ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (! n || i + n > size)
      return false;
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; k++) {
      if ((data[i + k] & 0xC0) != 0x80)
        return false;
      c = c << 6 | (data[i + k] & 0x3F);
    }
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += n;
  }
  return true;
}

void check_text_only (const Tag *page, const uint8_t *data, size_t size)
{
  if (page->type != TAG_PCALLABLE)
    fuzz::fail("a template of text only compiles to no function", page);
  Tag value = {};
  if (! eval_callable_call(page->data.pcallable, nullptr, &value) ||
      value.type != TAG_STR || value.data.str.size != size ||
      (size && memcmp(value.data.str.ptr, data, size)))
    fuzz::fail("a template of text only does not give back its text",
               page);
  tag_clean(&value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  // Code sections that name native code end the process on purpose
  // when they are read above level 0.
  if (! fuzz::at_level_1(data, size))
    return 0;
  Buf memory;
  buf_init_const(&memory, size, data);
  Tag whole;
  bool ok = compile(&memory, &whole);
  buf_clean(&memory);
  if (ok)
    fuzz::check_printed(&whole);
  if (! memmem(data, size, "<%", 2) && utf8(data, size)) {
    if (! ok)
      fuzz::fail("a template of text only does not compile", nullptr);
    check_text_only(&whole, data, size);
  }
  fuzz::Source source;
  Uw capacity;
  Buf refilled;
  if (fuzz::init_trickled(&refilled, data, size, &source, &capacity)) {
    Tag piece;
    bool piece_ok = compile(&refilled, &piece);
    if (piece_ok != ok || (ok && printed(&piece) != printed(&whole)))
      fuzz::fail("a refilled Buf compiles otherwise than the same bytes"
                 " in memory", ok ? &whole : nullptr);
    if (piece_ok)
      tag_clean(&piece);
    buf_clean(&refilled);
  }
  if (ok)
    tag_clean(&whole);
  return 0;
}
