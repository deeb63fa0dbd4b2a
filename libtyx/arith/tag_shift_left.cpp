// Left shift, with what both shifts share. The result keeps the type of
// the shifted value: nothing is narrowed.
#include <cstring>
#include "libtyx/buf/io.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/integer.h"
#include "libtyx/base/tyx_assert.h"

namespace tag_arith {

namespace {

bool accepted (TagType type)
{
  return type == TAG_BOOL || type == TAG_CHARACTER ||
    type == TAG_INTEGER || is_fixed(type);
}

// The register route: the count taken modulo the register width, the
// value loaded into 32 or 64 bits by its own signedness.
Tag * shift_register (bool left, const Tag *a, const Tag *b, Tag *dest)
{
  U64 count = static_cast<U64>(fixed_value(b));
  i128 v = fixed_value(a);
  if (width(a->type) == 64 && a->type != TAG_CHARACTER) {
    unsigned c = count & 63;
    U64 x = static_cast<U64>(v);
    if (left)
      x <<= c;
    else if (is_signed(a->type))
      x = static_cast<U64>(static_cast<S64>(x) >> c);
    else
      x >>= c;
    return cell_fixed(dest, a->type, x);
  }
  unsigned c = count & 31;
  U32 x = static_cast<U32>(v);
  if (left)
    x <<= c;
  else if (is_signed(a->type))
    x = static_cast<U32>(static_cast<S32>(x) >> c);
  else
    x >>= c;
  return cell_fixed(dest, a->type, x);
}

// The Integer route: exact, the count not reduced. A fixed-width, Bool
// or Character value gets the low bits of the exact result, computed in
// 128 bits; an Integer value stays an Integer.
Tag * shift_exact (bool left, const Tag *a, const Tag *b, Tag *dest)
{
  Sw count = b->type == TAG_INTEGER ? integer_to_sw(&b->data.integer)
                                    : static_cast<Sw>(fixed_value(b));
  if (count < 0)
    left = ! left;
  U64 m = count < 0 ? -static_cast<U64>(count) : static_cast<U64>(count);
  if (a->type != TAG_INTEGER) {
    i128 v = fixed_value(a);
    if (left)
      return cell_fixed(dest, a->type, m >= 64 ? 0 : static_cast<i128>(
                          static_cast<u128>(v) << m));
    return cell_fixed(dest, a->type, m >= 64 ? (v < 0 ? -1 : 0) : v >> m);
  }
  const Integer *v = &a->data.integer;
  Tag tmp;
  memset(&tmp, 0, sizeof(Tag));
  tmp.type = TAG_INTEGER;
  if (! left && m > static_cast<U64>(S32_MAX)) {
    // Shifted out entirely: the floor of the quotient.
    if (! integer_init_i128(&tmp.data.integer,
                            mp_isneg(v) ? -1 : 0))
      return nullptr;
  }
  else if (left && mp_iszero(v)) {
    if (! integer_init_i128(&tmp.data.integer, 0))
      return nullptr;
  }
  else if (m > static_cast<U64>(S32_MAX)) {
    // A left shift of 2^31 bits or more would need at least 256 MiB.
    err_puts(left == (count >= 0) ? "tag_shift_left: count too large"
                                  : "tag_shift_right: count too large");
    return nullptr;
  }
  else {
    S32 n = static_cast<S32>(m);
    if (! integer_lshift(v, left ? n : -n, &tmp.data.integer))
      return nullptr;
  }
  *dest = tmp;
  return dest;
}

} // namespace

Tag * shift (bool left, const Tag *a, const Tag *b, Tag *dest)
{
  if (! accepted(a->type) || ! accepted(b->type)) {
    if (left)
      refuse("tag_shift_left", a, " << ", b);
    else
      refuse("tag_shift_right", a, " >> ", b);
    return nullptr;
  }
  if (a->type == TAG_INTEGER || b->type == TAG_INTEGER)
    return shift_exact(left, a, b, dest);
  return shift_register(left, a, b, dest);
}

} // namespace tag_arith

Tag * tag_shift_left (const Tag *a, const Tag *b, Tag *dest)
{
  return tag_arith::shift(true, a, b, dest);
}
