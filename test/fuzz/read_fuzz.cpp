// Fuzz target: the reader, over the whole input in memory, then over a
// small Buf refilled a few bytes at a time. Every value read prints
// (and reads back as itself, see check_printed), and a buffer that
// holds the whole input reads the same values, ending on the same
// lines, however it is refilled: from memory literals are read
// directly, while a block refilled a few bytes at a time mostly reads
// them the general way.
#include <cstring>
#include <string>
#include <vector>
#include "fuzz.h"

namespace {

struct Read {
  const Buf *buf;
  std::vector<std::string> printed;
};

bool take (Tag *form, void *context)
{
  fuzz::check_printed(form);
  Buf buf;
  Pretty pretty = {};
  Sw size = buf_inspect_tag_size(&pretty, form);
  auto *read = static_cast<Read *>(context);
  std::string text;
  if (size > 0 && buf_init_alloc(&buf, static_cast<Uw>(size))) {
    buf_inspect_tag(&buf, form);
    text.assign(reinterpret_cast<char *>(buf.ptr), buf.wpos);
    buf_clean(&buf);
  }
  read->printed.push_back(text + " @" + std::to_string(read->buf->line));
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  if (! fuzz::at_level_1(data, size))
    return 0;
  Buf memory;
  buf_init_const(&memory, size, data);
  Read whole = {&memory, {}};
  fuzz::forms(&memory, take, &whole);
  buf_clean(&memory);
  fuzz::Source source;
  Uw capacity;
  Buf refilled;
  if (! fuzz::init_trickled(&refilled, data, size, &source, &capacity))
    return 0;
  Read pieces = {&refilled, {}};
  fuzz::forms(&refilled, take, &pieces);
  buf_clean(&refilled);
  // A refill that finds the end answers what is unread, as the end of
  // memory does: a block that holds the whole input reads the same
  // forms either way.
  if (capacity >= size && whole.printed != pieces.printed)
    fuzz::fail("a refilled Buf reads other values than the same bytes in"
               " memory", nullptr);
  return 0;
}
