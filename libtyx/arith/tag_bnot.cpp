// Bitwise complement; the result keeps the operand's type.
#include <cstring>
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

// Complements a fixed-width value in 128 bits and keeps the low bits of its type, so U8 5 gives
// -6, stored as 250. An Integer result reaches dest only once integer_bnot has succeeded.
Tag * tag_bnot (const Tag *a, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(dest);
  if (is_fixed(a->type))
    return cell_fixed(dest, a->type, ~fixed_value(a));
  if (a->type == TAG_INTEGER) {
    Tag tmp;
    memset(&tmp, 0, sizeof(Tag));
    tmp.type = TAG_INTEGER;
    if (! integer_bnot(&a->data.integer, &tmp.data.integer))
      return nullptr;
    *dest = tmp;
    return dest;
  }
  refuse_1("tag_bnot", a);
  return nullptr;
}
