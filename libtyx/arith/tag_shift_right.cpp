// Right shift: arithmetic for the signed types, logical for the others.
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"

Tag * tag_shift_right (const Tag *a, const Tag *b, Tag *dest)
{
  return tag_arith::shift(false, a, b, dest);
}
