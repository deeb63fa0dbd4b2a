/* tyx: a value's printed text as a new Str in two passes, shared by
 * the conversions to text; internal C++ header, not exported. */
#ifndef TYX_TWO_PASS_H
#define TYX_TWO_PASS_H

#include "libtyx/buf/buf.h"
#include "libtyx/base/types.h"

/* Measures v with the size twin on a fresh Pretty, prints it once into
 * a Buf of exactly that size and hands the block over to dest; dest is
 * written only on success. The conversion c holds the two passes
 * (size_of, print) and says what passes and what to report:
 *   size_failed (v, size), no_buf (), passed (n, size, tmp),
 *   print_failed (v, n, size, tmp); empty (dest) makes the result of
 *   a size of 0, or answers NULL to print it as any other. */
template <typename T, class C>
Str * two_pass (const C &c, T v, Str *dest)
{
  Pretty pretty = {};
  Sw size = c.size_of(&pretty, v);
  if (size < 0) {
    c.size_failed(v, size);
    return nullptr;
  }
  if (! size)
    if (Str *r = c.empty(dest))
      return r;
  Buf tmp;
  if (! buf_init_alloc(&tmp, static_cast<Uw>(size))) {
    c.no_buf();
    return nullptr;
  }
  Sw n = c.print(&tmp, v);
  if (! c.passed(n, size, &tmp)) {
    c.print_failed(v, n, size, &tmp);
    buf_clean(&tmp);
    return nullptr;
  }
  return buf_to_str(&tmp, dest);
}

#endif
