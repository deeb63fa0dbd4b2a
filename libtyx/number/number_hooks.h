/* tyx: what the numbers ask of the layers above them, handed over by
 * the environment layer when the library is loaded (env/env_hooks.cpp):
 * the reader's literal parsers, behind the casts from Str and the
 * constructors from text, and the current stack trace, shown when a
 * cast is refused. A parser left NULL reads nothing (-1); a stack trace
 * left NULL is empty. Internal: C++ only. */
#ifndef TYX_NUMBER_HOOKS_H
#define TYX_NUMBER_HOOKS_H

#include "libtyx/base/types.h"

struct NumberHooks {
  /* The contracts of buf_parse_integer, buf_parse_ratio and
   * buf_parse_<t> for each fixed-width type. */
  Sw (*parse_integer) (Buf *buf, Integer *dest);
  Sw (*parse_ratio) (Buf *buf, Ratio *dest);
  Sw (*parse_s8) (Buf *buf, S8 *dest);
  Sw (*parse_s16) (Buf *buf, S16 *dest);
  Sw (*parse_s32) (Buf *buf, S32 *dest);
  Sw (*parse_s64) (Buf *buf, S64 *dest);
  Sw (*parse_sw) (Buf *buf, Sw *dest);
  Sw (*parse_u8) (Buf *buf, U8 *dest);
  Sw (*parse_u16) (Buf *buf, U16 *dest);
  Sw (*parse_u32) (Buf *buf, U32 *dest);
  Sw (*parse_u64) (Buf *buf, U64 *dest);
  Sw (*parse_uw) (Buf *buf, Uw *dest);
  /* The current environment's stack trace. */
  const List * (*stacktrace) ();
};

void number_hooks_set (const NumberHooks &hooks);
const NumberHooks & number_hooks ();

/* Runs a parser that may not have been handed over. */
template <typename T>
Sw number_parse (Sw (*parse) (Buf *, T *), Buf *buf, T *dest)
{
  return parse ? parse(buf, dest) : -1;
}

#endif
