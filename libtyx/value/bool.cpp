// Bool, and the truth value of any value.
#include "libtyx/value/bool.h"
#include "libtyx/buf/io.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/value_internal.h"

namespace {

// Follows tag pointers, bound variables and copy-on-write cells to the
// value whose truth is asked; NULL for a cell that was never frozen.
const Tag * resolve (const Tag *src)
{
  while (src) {
    switch (src->type) {
    case TAG_PTAG:
      // A null inner pointer gives back the TAG_PTAG itself, which truth() counts as false.
      if (! src->data.ptag)
        return src;
      src = src->data.ptag;
      break;
    case TAG_PVAR:
      // An unbound variable stays a TAG_PVAR, which truth() counts as true.
      if (! src->data.pvar || ! src->data.pvar->bound)
        return src;
      src = &src->data.pvar->value;
      break;
    case TAG_PCOW:
      src = src->data.pcow ? cow_frozen(src->data.pcow) : nullptr;
      break;
    default:
      return src;
    }
  }
  return nullptr;
}

// 1 true, 0 false, -1 no truth value.
int truth (const Tag *tag)
{
  const Tag *src = resolve(tag);
  if (! src)
    return -1;
  switch (src->type) {
  case TAG_VOID: case TAG_PTAG:
    return 0;
  case TAG_BOOL: case TAG_S8: case TAG_U8:
    // Signed values are read through the unsigned member of the same width: only zero matters, and
    // its bits are the same in both.
    return src->data.u8 != 0;
  case TAG_S16: case TAG_U16:
    return src->data.u16 != 0;
  case TAG_CHARACTER: case TAG_S32: case TAG_U32:
    return src->data.u32 != 0;
  case TAG_SW: case TAG_S64: case TAG_U64: case TAG_UW:
    return src->data.u64 != 0;
  case TAG_POINTER:
    return src->data.pointer.ptr != nullptr;
  case TAG_PTR: case TAG_PTR_FREE:
    return src->data.ptr != nullptr;
  case TAG_F32:
    // NaN differs from 0.0 and so is true, while -0.0 equals it and is false.
    return static_cast<F64>(src->data.f32) != 0.0;
  case TAG_F64:
    return src->data.f64 != 0.0;
  case TAG_INTEGER:
    return ! mp_iszero(&src->data.integer);
  case TAG_RATIO:
    // The numerator alone decides whether a ratio is zero.
    return ! mp_iszero(&src->data.ratio.numerator);
  case TAG_PCOMPLEX: {
    const Complex *c = src->data.pcomplex;
    if (! c)
      return 0;
    // Both parts are asked before either is used, so one part with no truth value refuses the
    // whole number even if the other is true.
    int x = truth(&c->x);
    int y = truth(&c->y);
    if (x < 0 || y < 0)
      return -1;
    return x || y;
  }
  // These are true whatever they hold, an empty Str or array included.
  case TAG_ARRAY: case TAG_DO_BLOCK: case TAG_FACT: case TAG_PLIST:
  case TAG_MAP: case TAG_PCALL: case TAG_PCALLABLE: case TAG_PFACTS:
  case TAG_PSTRUCT: case TAG_PSTRUCT_TYPE: case TAG_PSYM: case TAG_PVAR:
  case TAG_QUOTE: case TAG_STR: case TAG_TIME: case TAG_TUPLE:
  case TAG_UNQUOTE: case TAG_IDENT:
    return 1;
  default:
    return -1;
  }
}

} // namespace

Bool * bool_init_cast (Bool *dest, const Sym **type, const Tag *src)
{
  int t = truth(src);
  if (t >= 0) {
    *dest = t;
    return dest;
  }
  // Names the type of the outer cell, not of the value that resolve() reached. dest is left
  // untouched.
  err_cast_refused("bool_cast", src->type, type, &g_sym_Bool);
  return nullptr;
}

Bool * bool_init_copy (Bool *dest, const Bool *src)
{
  *dest = *src;
  return dest;
}
