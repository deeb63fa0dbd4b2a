// Negation: the exact negative of an integer, narrowed, or of a Ratio.
#include <cstring>
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

// Negates a fixed-width value in 128 bits, so the most negative S64 gives exactly 2^63, and narrow
// then picks the result's type. Types other than these, Integer and Ratio are refused with NULL.
Tag * tag_neg (const Tag *a, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(dest);
  if (is_fixed(a->type))
    return narrow(-fixed_value(a), dest);
  if (a->type == TAG_INTEGER) {
    Integer r;
    if (! integer_neg(&a->data.integer, &r))
      return nullptr;
    return reduce_integer(&r, dest, nullptr);
  }
  if (a->type == TAG_RATIO) {
    // Built aside, so dest keeps its old value if ratio_neg fails.
    Tag tmp;
    memset(&tmp, 0, sizeof(Tag));
    tmp.type = TAG_RATIO;
    if (! ratio_neg(&a->data.ratio, &tmp.data.ratio))
      return nullptr;
    *dest = tmp;
    return dest;
  }
  refuse_1("tag_neg", a);
  return nullptr;
}
