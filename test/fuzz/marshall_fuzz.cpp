// Fuzz target: the marshall reader over bytes nobody vouches for. Every
// value read must print, and written again it must read back as a value
// that prints the same.
#include <string>
#include "fuzz.h"

namespace {

std::string printed (const Tag *tag)
{
  Str s = {};
  if (! inspect_tag(tag, &s))
    fuzz::fail("a value read does not print", tag);
  std::string r(s.ptr, s.size);
  str_clean(&s);
  return r;
}

void write_again (const Tag *tag)
{
  Marshall m;
  if (! marshall_init(&m))
    return;
  Str bytes = {};
  if (! marshall_tag(&m, false, tag) || ! marshall_to_str(&m, &bytes))
    fuzz::fail("a value read does not write", tag);
  marshall_clean(&m);
  MarshallRead mr;
  Tag back = {};
  if (! marshall_read_init_str(&mr, &bytes) ||
      ! marshall_read_tag(&mr, false, &back))
    fuzz::fail("a value written does not read back", tag);
  marshall_read_clean(&mr);
  str_clean(&bytes);
  if (printed(&back) != printed(tag))
    fuzz::fail("a value read back prints otherwise", &back);
  tag_clean(&back);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t *data, size_t size)
{
  fuzz::begin();
  fuzz::at_level_1(data, size);
  if (! size)
    return 0;
  MarshallRead mr;
  if (! marshall_read_init_1(&mr, reinterpret_cast<const char *>(data),
                             size))
    return 0;
  // A few values, as a reader made by a program would give them.
  for (int i = 0; i < 4; i++) {
    Tag tag = {};
    if (! marshall_read_tag(&mr, false, &tag))
      break;
    fuzz::check_printed(&tag);
    write_again(&tag);
    tag_clean(&tag);
  }
  marshall_read_clean(&mr);
  return 0;
}
