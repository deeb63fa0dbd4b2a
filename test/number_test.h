// Helpers shared by the tests of the number types.
#pragma once

#include <cstring>
#include <dlfcn.h>
#include <string>
#include "capture.h"

// Whether the tests run against the debug build, whose reports of
// failed number operations end in an assertion.
inline bool debug_build ()
{
  Dl_info info;
  if (! dladdr(reinterpret_cast<void *>(&integer_init), &info) ||
      ! info.dli_fname)
    return false;
  return strstr(info.dli_fname, "libtyx_debug") != nullptr;
}

// A failure that the release build reports and answers NULL for, and
// the debug build reports and aborts on.
#define EXPECT_FAILS(expr, report)                                      \
  do {                                                                  \
    if (debug_build()) {                                                \
      EXPECT_DEATH((void) (expr), "");                                  \
    }                                                                   \
    else {                                                              \
      EXPECT_EQ((expr), nullptr);                                       \
      EXPECT_EQ(err(), report);                                         \
    }                                                                   \
  } while (0)

// Owners that release what the library built, so the sanitizer builds
// see no leak.
struct Int {
  Integer i;
  Int () { memset(&i, 0, sizeof(i)); }
  explicit Int (const char *decimal)
  {
    EXPECT_EQ(mp_init(&i), MP_OKAY);
    EXPECT_EQ(mp_read_radix(&i, decimal, 10), MP_OKAY);
  }
  ~Int () { mp_clear(&i); }
  Int (const Int &) = delete;
  Int & operator = (const Int &) = delete;
};

struct Rat {
  Ratio r;
  Rat () { memset(&r, 0, sizeof(r)); }
  Rat (const char *num, const char *den)
  {
    EXPECT_EQ(mp_init(&r.numerator), MP_OKAY);
    EXPECT_EQ(mp_init(&r.denominator), MP_OKAY);
    EXPECT_EQ(mp_read_radix(&r.numerator, num, 10), MP_OKAY);
    EXPECT_EQ(mp_read_radix(&r.denominator, den, 10), MP_OKAY);
  }
  ~Rat () { mp_clear(&r.numerator); mp_clear(&r.denominator); }
  Rat (const Rat &) = delete;
  Rat & operator = (const Rat &) = delete;
};

struct TagBox {
  Tag t;
  TagBox () { memset(&t, 0, sizeof(t)); }
  ~TagBox () { tag_clean(&t); }
  TagBox (const TagBox &) = delete;
  TagBox & operator = (const TagBox &) = delete;
};

inline std::string decimal (const Integer *i)
{
  char text[256];
  if (mp_to_radix(i, text, sizeof(text), nullptr, 10) != MP_OKAY)
    return "?";
  return text;
}

inline std::string ratio_text (const Ratio *r)
{
  return decimal(&r->numerator) + "/" + decimal(&r->denominator);
}

template <typename T>
inline Tag make_tag (TagType type, T value)
{
  Tag tag;
  memset(&tag, 0, sizeof(tag));
  tag.type = type;
  memcpy(&tag.data, &value, sizeof(T));
  return tag;
}
