// The tag constructor families, one member per family and variant of
// the table in tag_variants.h.
#include <cstdlib>
#include <cstring>
#include "libtyx/value/ident.h"
#include "libtyx/value/psym.h"
#include "libtyx/cell/pvar.h"
#include "libtyx/code/call.h"
#include "libtyx/code/callable.h"
#include "libtyx/compound/array.h"
#include "libtyx/number/integer.h"
#include "libtyx/cell/pointer.h"
#include "libtyx/cell/ptr.h"
#include "libtyx/cell/ptr_free.h"
#include "libtyx/cell/quote.h"
#include "libtyx/number/ratio.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_join.h"
#include "libtyx/print/str_cast.h"
#include "libtyx/compound/struct.h"
#include "libtyx/compound/struct_type.h"
#include "libtyx/value/tag.h"
#include "libtyx/value/time.h"
#include "libtyx/init/tag_init.h"
#include "libtyx/cell/unquote.h"
#include "libtyx/compound/map.h"
#include "libtyx/compound/tuple.h"
#include "libtyx/read/value_text.h"

namespace {

// Builds the value in a zeroed temporary; the destination is written
// only when every step succeeded.
template <typename Fill>
Tag * init_with (Tag *dest, TagType code, Fill fill)
{
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = code;
  if (! fill(&tmp))
    return nullptr;
  memcpy(dest, &tmp, sizeof(Tag));
  return dest;
}

// Builds the value in place in a new zero-filled cell, freed (nothing
// was built in it) when the payload fails.
template <typename Fill>
Tag * new_with (TagType code, Fill fill)
{
  Tag *tag = tag_new();
  if (! tag)
    return nullptr;
  tag->type = code;
  if (! fill(tag)) {
    free(tag);
    return nullptr;
  }
  return tag;
}

// A cell whose release was followed by a failure holds no live value:
// leave it Void so that cleaning it again is harmless.
Tag * renewed (Tag *dest, Tag *result)
{
  if (! result)
    tag_init_void(dest);
  return result;
}

#define COUNT_ONE(...) + 1
constexpr int VARIANT_COUNT = 0
  TYX_TAG_VARIANTS(COUNT_ONE, COUNT_ONE, COUNT_ONE, COUNT_ONE);
static_assert(VARIANT_COUNT == 68, "the families have 68 variants");
#undef COUNT_ONE

} // namespace

#define WITH_FIRST(first, ...) first __VA_OPT__(,) __VA_ARGS__

// One definition per family: p is the variant's parameter list, a its
// argument list, fill the statement that makes the payload of t.
#define DEFINE_TAG_FAMILIES(v, code, p, a, fill)                        \
  Tag * tag_init_##v (WITH_FIRST(Tag *dest, TYX_UNPAREN p))             \
  {                                                                     \
    return init_with(dest, code, [&] (Tag *t) -> bool { fill; });       \
  }                                                                     \
  Tag * tag_new_##v (TYX_UNPAREN p)                                     \
  {                                                                     \
    return new_with(code, [&] (Tag *t) -> bool { fill; });              \
  }                                                                     \
  Tag * tag_##v (WITH_FIRST(Tag *dest, TYX_UNPAREN p))                  \
  {                                                                     \
    tag_clean(dest);                                                    \
    return renewed(dest, tag_init_##v(WITH_FIRST(dest, TYX_UNPAREN a))); \
  }

#define DEFINE_INLINE(v, code, field, T)                                \
  DEFINE_TAG_FAMILIES(v, code, (T value), (value),                      \
                      t->data.field = value; return true)
#define DEFINE_RECORD(v, code, field, T)                                \
  DEFINE_TAG_FAMILIES(v, code, (const T *src), (src),                   \
                      t->data.field = *src; return true)
#define DEFINE_BUILT(v, code, field, ctor, params, args)                \
  DEFINE_TAG_FAMILIES(v, code, params, args,                            \
                      return ctor(&t->data.field, TYX_UNPAREN args))
#define DEFINE_BUILT0(v, code, field, ctor)                             \
  DEFINE_TAG_FAMILIES(v, code, (), (), return ctor(&t->data.field))

TYX_TAG_VARIANTS(DEFINE_INLINE, DEFINE_RECORD, DEFINE_BUILT, DEFINE_BUILT0)
