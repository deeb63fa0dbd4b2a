// Fuzz target: the facts text loader (a dump, then its log) into a
// database of its own, over the input in memory and over a small Buf
// refilled a few bytes at a time.
#include <cstring>
#include "fuzz.h"

namespace {

void load (Buf *buf)
{
  Facts *facts = facts_new();
  if (! facts)
    return;
  Str path;
  str_init_1(&path, nullptr, "fuzz.facts");
  facts_open_buf(facts, buf, &path);
  facts_delete(facts);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  if (! fuzz::at_level_1(data, size))
    return 0;
  Buf memory;
  buf_init_const(&memory, size, data);
  load(&memory);
  buf_clean(&memory);
  if (! size)
    return 0;
  // The last byte chooses how the input trickles in: the first is the
  // header's.
  U8 how = data[size - 1];
  fuzz::Source source = {data, size, 0, Uw(1) + how % 8};
  Buf refilled;
  if (fuzz::init_refilled(&refilled, Uw(64) << (how / 8 % 6), &source)) {
    load(&refilled);
    buf_clean(&refilled);
  }
  return 0;
}
