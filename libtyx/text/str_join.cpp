// Strs made of other texts: joins, repetition and the date text. Sizes
// are added up first, so that each result is allocated once.
#include <cstdlib>
#include <cstring>
#include <ctime>
#include "libtyx/base/alloc.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"
#include "libtyx/text/str_join.h"

Str * str_init_concatenate (Str *str, const Str *a, const Str *b)
{
  const Str *both[2] = {a, b};
  Uw size = static_cast<Uw>(a->size) + b->size;
  if (size > U32_MAX) {
    err_puts("str_init_concatenate: size > U32_MAX");
    return nullptr;
  }
  return str_init_concatenate_v(str, 2, both);
}

Str * str_init_concatenate_v (Str *str, Uw count, const Str * const *src)
{
  if (! count)
    return str_init_empty(str);
  Uw size = 0;
  for (Uw i = 0; i < count; i++) {
    if (src[i]->size > U32_MAX - size) {
      err_puts("str_init_concatenate_v: size overflow (U32_MAX)");
      return nullptr;
    }
    size += src[i]->size;
  }
  char *block = static_cast<char *>(alloc(size + 1));
  if (! block)
    return nullptr;
  Uw pos = 0;
  for (Uw i = 0; i < count; i++) {
    if (src[i]->size > size - pos) {
      err_puts("str_init_concatenate_v: buffer overflow");
      free(block);
      return nullptr;
    }
    if (src[i]->size)
      memcpy(block + pos, src[i]->ptr, src[i]->size);
    pos += src[i]->size;
  }
  return str_init(str, block, size, block);
}

Str * str_init_mul (Str *str, const Str *src, Uw count)
{
  if (src->size && count > U32_MAX / src->size) {
    err_puts("str_init_mul: size > U32_MAX");
    return nullptr;
  }
  Uw size = count * src->size;
  Str tmp;
  if (! str_init_alloc(&tmp, size))
    return nullptr;
  char *block = static_cast<char *>(tmp.free);
  for (Uw i = 0; i < count && src->size; i++)
    memcpy(block + i * src->size, src->ptr, src->size);
  *str = tmp;
  return str;
}

// strftime reads its format up to a zero byte, which a Str need not
// have behind its text: the format always goes over as a terminated
// copy.
Str * str_init_ftime (Str *str, const Time *time, const Str *format)
{
  time_t seconds = static_cast<time_t>(time->tv_sec);
  struct tm broken;
  if (! gmtime_r(&seconds, &broken)) {
    err_puts("str_init_ftime: gmtime");
    return nullptr;
  }
  Str text;
  if (! str_init_alloc_copy(&text, format->size, format->ptr))
    return nullptr;
  Uw size = static_cast<Uw>(format->size) * 32;
  char *block = static_cast<char *>(alloc(size));
  if (! block) {
    str_clean(&text);
    return nullptr;
  }
  Uw n = strftime(block, size, text.ptr, &broken);
  str_clean(&text);
  Str *r = nullptr;
  if (! n || n >= size)
    err_puts("str_init_ftime: strftime");
  else
    r = str_init_alloc_copy(str, n, block);
  free(block);
  return r;
}
