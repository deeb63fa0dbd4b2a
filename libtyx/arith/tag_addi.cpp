// The complex number a + i b, for any two numbers: real part
// re(a) - im(b), imaginary part im(a) + re(b).
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"
#include "libtyx/arith/tag_arith.h"
#include "libtyx/arith/tag_arith_internal.h"
#include "libtyx/number/complex.h"
#include "libtyx/base/tyx_assert.h"

using namespace tag_arith;

// Converts both operands to Complex, then lets tag_sub and tag_add compute the two parts, so each
// part gets whatever type those operators give. For a = 1 + 2i and b = 3 + 4i the parts are 1 - 4
// = -3 and 2 + 3 = 5.
Tag * tag_addi (const Tag *a, const Tag *b, Tag *dest)
{
  TYX_ASSERT(a);
  TYX_ASSERT(b);
  TYX_ASSERT(dest);
  Complex *c = static_cast<Complex *>(alloc(sizeof(Complex)));
  if (! c)
    return nullptr;
  const Sym *type = &g_sym_Complex;
  Complex ca, cb;
  memset(&ca, 0, sizeof(Complex));
  memset(&cb, 0, sizeof(Complex));
  if (! complex_init_cast(&ca, &type, a)) {
    err_puts("tag_addi: complex_init_cast a");
    free(c);
    return nullptr;
  }
  if (! complex_init_cast(&cb, &type, b)) {
    err_puts("tag_addi: complex_init_cast b");
    complex_clean(&ca);
    free(c);
    return nullptr;
  }
  if (! tag_sub(&ca.x, &cb.y, &c->x)) {
    err_puts("tag_addi: tag_sub");
    complex_clean(&cb);
    complex_clean(&ca);
    free(c);
    return nullptr;
  }
  if (! tag_add(&ca.y, &cb.x, &c->y)) {
    err_puts("tag_addi: tag_add");
    // c->x is already a built cell, while free releases only the memory around it, so it is
    // cleaned first.
    tag_clean(&c->x);
    complex_clean(&cb);
    complex_clean(&ca);
    free(c);
    return nullptr;
  }
  complex_clean(&cb);
  complex_clean(&ca);
  // The dest cell takes ownership of c.
  return cell_set(dest, TAG_PCOMPLEX, c);
}
