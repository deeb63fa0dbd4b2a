// Square root: an Integer or Ratio root of its own type, an F64 (or a
// Complex for a negative signed value) for the fixed-width types.
#include <cstring>
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/fixed_width.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

// Picks the root function by the operand's type and passes its result through a zeroed temporary,
// so dest changes only when the root succeeded. The callee fills a whole Tag, type included,
// because the type can depend on the value: S32 4 gives an F64, S32 -4 a Complex.
Tag * tag_sqrt (const Tag *a, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(dest);
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  Tag *r;
  switch (a->type) {
  case TAG_INTEGER: r = integer_sqrt(&a->data.integer, &tmp); break;
  case TAG_RATIO:   r = ratio_sqrt(&a->data.ratio, &tmp);     break;
  case TAG_SW:      r = sw_sqrt(a->data.sw, &tmp);            break;
  case TAG_S64:     r = s64_sqrt(a->data.s64, &tmp);          break;
  case TAG_S32:     r = s32_sqrt(a->data.s32, &tmp);          break;
  case TAG_S16:     r = s16_sqrt(a->data.s16, &tmp);          break;
  case TAG_S8:      r = s8_sqrt(a->data.s8, &tmp);            break;
  case TAG_U8:      r = u8_sqrt(a->data.u8, &tmp);            break;
  case TAG_U16:     r = u16_sqrt(a->data.u16, &tmp);          break;
  case TAG_U32:     r = u32_sqrt(a->data.u32, &tmp);          break;
  case TAG_U64:     r = u64_sqrt(a->data.u64, &tmp);          break;
  case TAG_UW:      r = uw_sqrt(a->data.uw, &tmp);            break;
  // F32, F64 and Complex have no case above, so they are refused here like the non-numbers.
  default:
    refuse_1("tag_sqrt", a);
    return nullptr;
  }
  if (! r)
    return nullptr;
  *dest = tmp;
  return dest;
}
