// Stand-ins, inside the numbers, for services of the parser, the
// printer and the tag operations that are not written yet.
#include <cinttypes>
#include <cstdarg>
#include <limits>
#include <cstdio>
#include <type_traits>
#include "libtyx/buf/io.h"
#include "libtyx/number/number_pending.h"

// Until the list printer exists a stack trace shows as [] or [...].
Sw pending_err_inspect_list (const List *list)
{
  return err_write_1(list ? "[...]" : "[]");
}

bool pending_tag_is_zero (const Tag *tag)
{
  switch (tag->type) {
  case TAG_F32:     return tag->data.f32 == 0.0f;
  case TAG_F64:     return tag->data.f64 == 0.0;
  case TAG_INTEGER: return mp_iszero(&tag->data.integer);
  case TAG_SW:      return tag->data.sw == 0;
  case TAG_S64:     return tag->data.s64 == 0;
  case TAG_S32:     return tag->data.s32 == 0;
  case TAG_S16:     return tag->data.s16 == 0;
  case TAG_S8:      return tag->data.s8 == 0;
  case TAG_U8:      return tag->data.u8 == 0;
  case TAG_U16:     return tag->data.u16 == 0;
  case TAG_U32:     return tag->data.u32 == 0;
  case TAG_U64:     return tag->data.u64 == 0;
  case TAG_UW:      return tag->data.uw == 0;
  default:          return false;
  }
}
