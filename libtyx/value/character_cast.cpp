// Characters cast from numbers: the code point a number names.
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/value/character_cast.h"
#include "libtyx/value/sym.h"
#include "libtyx/value/tag.h"

namespace {

// Floats: truncated toward zero; negative and NaN give 0, values of
// 2^32 or more the largest 32-bit number.
U32 float_to_u32 (F64 x)
{
  // Written as a negation so that NaN, for which every comparison is false, also ends up here.
  if (! (x > 0))
    return 0;
  // Must come before the conversion: casting a float that is out of the target's range is
  // undefined behaviour.
  if (x >= 4294967296.0)
    return U32_MAX;
  return static_cast<U32>(x);
}

// Brings a number to 32 bits without judging it. An S8 of -1 becomes 4294967295, which the caller
// refuses, while an S64 of 4294967361 wraps to 65, the letter A. False means that the type has no
// conversion, and dest is then unset.
bool to_u32 (const Tag *src, U32 *dest)
{
  switch (src->type) {
  case TAG_CHARACTER: *dest = src->data.character; return true;
  case TAG_S8:  *dest = static_cast<U32>(src->data.s8); return true;
  case TAG_S16: *dest = static_cast<U32>(src->data.s16); return true;
  case TAG_S32: *dest = static_cast<U32>(src->data.s32); return true;
  case TAG_S64: *dest = static_cast<U32>(src->data.s64); return true;
  case TAG_SW:  *dest = static_cast<U32>(src->data.sw); return true;
  case TAG_U8:  *dest = src->data.u8; return true;
  case TAG_U16: *dest = src->data.u16; return true;
  case TAG_U32: *dest = src->data.u32; return true;
  case TAG_U64: *dest = static_cast<U32>(src->data.u64); return true;
  case TAG_UW:  *dest = static_cast<U32>(src->data.uw); return true;
  case TAG_INTEGER: *dest = mp_get_u32(&src->data.integer); return true;
  case TAG_F32: *dest = float_to_u32(src->data.f32); return true;
  case TAG_F64: *dest = float_to_u32(src->data.f64); return true;
  default:
    return false;
  }
}

} // namespace

Character * character_init_cast (Character *dest, const Sym * const *type,
                                 const Tag *src)
{
  U32 c;
  if (! to_u32(src, &c)) {
    err_write_1("character_cast: cannot cast ");
    err_write_1(tag_type_to_string(src->type));
    // Any other type symbol that led here is printed under its own name, with Character as the
    // alias.
    if (*type == &g_sym_Character)
      err_puts(" to Character");
    else {
      err_write_1(" to ");
      err_inspect_psym(type);
      err_puts(" aka Character");
    }
    return nullptr;
  }
  // The one range check for all sources: wrapped negatives and floats capped at U32_MAX fail here.
  // Surrogates such as 0xD800 pass. dest is written only after it.
  if (c > 0x10FFFF) {
    err_puts("character_cast: invalid Unicode character");
    return nullptr;
  }
  *dest = c;
  return dest;
}
