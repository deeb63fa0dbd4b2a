/* tyx: helpers shared by the number types; not exported. */
#ifndef TYX_NUMBER_INTERNAL_H
#define TYX_NUMBER_INTERNAL_H

#include "libtyx/base/types.h"

/* Writes the refusal of a cast as one line: prefix, the source type's
 * name, then " to <own name>" when the requested type is the own
 * symbol, else " to <requested> aka <own name>". */
void number_cast_refused (const char *prefix, TagType source,
                          const Sym * const *type, const Sym *own,
                          const char *own_name);

#ifdef __cplusplus
#include <cstdlib>
#include "libtyx/base/alloc.h"
#include "libtyx/number/integer.h"
#include "libtyx/number/ratio.h"

/* A new Complex made by f, freed when f fails. */
template <typename F>
Complex * complex_new_with (F f)
{
  Complex *c = static_cast<Complex *>(alloc(sizeof(Complex)));
  if (! c)
    return nullptr;
  if (! f(c)) {
    free(c);
    return nullptr;
  }
  return c;
}

/* The value of a number cell as the float type F; false for a source
 * type that has no float value. */
template <typename F>
bool number_to_float (const Tag *src, F *dest)
{
  switch (src->type) {
  case TAG_BOOL:      *dest = src->data.u8 ? F(1) : F(0);             return true;
  case TAG_CHARACTER: *dest = static_cast<F>(src->data.character);    return true;
  case TAG_F32:       *dest = static_cast<F>(src->data.f32);          return true;
  case TAG_F64:       *dest = static_cast<F>(src->data.f64);          return true;
  case TAG_SW:        *dest = static_cast<F>(src->data.sw);           return true;
  case TAG_S64:       *dest = static_cast<F>(src->data.s64);          return true;
  case TAG_S32:       *dest = static_cast<F>(src->data.s32);          return true;
  case TAG_S16:       *dest = static_cast<F>(src->data.s16);          return true;
  case TAG_S8:        *dest = static_cast<F>(src->data.s8);           return true;
  case TAG_U8:        *dest = static_cast<F>(src->data.u8);           return true;
  case TAG_U16:       *dest = static_cast<F>(src->data.u16);          return true;
  case TAG_U32:       *dest = static_cast<F>(src->data.u32);          return true;
  case TAG_U64:       *dest = static_cast<F>(src->data.u64);          return true;
  case TAG_UW:        *dest = static_cast<F>(src->data.uw);           return true;
  case TAG_INTEGER:
    if constexpr (sizeof(F) == sizeof(F32))
      *dest = integer_to_f32(&src->data.integer);
    else
      *dest = integer_to_f64(&src->data.integer);
    return true;
  case TAG_RATIO:
    if constexpr (sizeof(F) == sizeof(F32))
      *dest = ratio_to_f32(&src->data.ratio);
    else
      *dest = ratio_to_f64(&src->data.ratio);
    return true;
  default:
    return false;
  }
}
#endif

#endif
