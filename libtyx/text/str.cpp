// Str, the text value: bytes, a 32-bit size and an optional owned
// block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"

namespace {

// Sizes are 32 bits wide: a larger text is refused, never cut.
bool size_fits (const char *function, Uw size)
{
  if (size <= U32_MAX)
    return true;
  err_write_1(function);
  err_puts(": size too large");
  return false;
}

Str make (void *free, Uw size, const void *bytes)
{
  Str str;
  str.free = free;
  str.size = static_cast<U32>(size);
  str.ptr = static_cast<const char *>(bytes);
  return str;
}

// A new owned block of size + 1 bytes holding a copy of the bytes and
// a zero byte, or only zero bytes without them.
bool alloc_copy (Str *tmp, const char *function, Uw size,
                 const void *bytes)
{
  if (! size_fits(function, size))
    return false;
  char *block = static_cast<char *>(bytes ? alloc_uninit(size + 1)
                                          : alloc(size + 1));
  if (! block)
    return false;
  if (bytes) {
    if (size)
      memcpy(block, bytes, size);
    block[size] = 0;
  }
  *tmp = make(block, size, block);
  return true;
}

Str * heap (const Str *tmp)
{
  Str *str = static_cast<Str *>(alloc(sizeof(Str)));
  if (! str)
    return nullptr;
  *str = *tmp;
  return str;
}

// Moves a built record to the heap, releasing it when that fails.
Str * heap_or_clean (Str *tmp)
{
  Str *str = heap(tmp);
  if (! str)
    str_clean(tmp);
  return str;
}

bool vformat (Str *tmp, const char *function, const char *format,
              va_list ap)
{
  char *text = nullptr;
  int len = vasprintf(&text, format, ap);
  if (len < 0) {
    err_write_1(function);
    err_puts(": vasprintf");
    return false;
  }
  *tmp = make(text, static_cast<Uw>(len), text);
  return true;
}

const char g_empty[] = "";

} // namespace

Str * str_init (Str *str, void *free, Uw size, const void *bytes)
{
  if (! size_fits("str_init", size))
    return nullptr;
  *str = make(free, size, bytes);
  return str;
}

Str * str_init_1 (Str *str, void *free, const char *text)
{
  return str_init(str, free, strlen(text), text);
}

Str * str_init_empty (Str *str)
{
  *str = make(nullptr, 0, nullptr);
  return str;
}

Str * str_init_alloc (Str *str, Uw size)
{
  Str tmp;
  if (! alloc_copy(&tmp, "str_init_alloc", size, nullptr))
    return nullptr;
  *str = tmp;
  return str;
}

Str * str_init_alloc_copy (Str *str, Uw size, const void *bytes)
{
  Str tmp;
  if (! alloc_copy(&tmp, "str_init_alloc_copy", size, bytes))
    return nullptr;
  *str = tmp;
  return str;
}

Str * str_init_1_alloc (Str *str, const char *text)
{
  Str tmp;
  if (! alloc_copy(&tmp, "str_init_1_alloc", strlen(text), text))
    return nullptr;
  *str = tmp;
  return str;
}

Str * str_init_copy_1 (Str *str, const char *text)
{
  return str_init_1_alloc(str, text);
}

Str * str_init_copy (Str *str, const Str *src)
{
  // An empty copy owns nothing: defaults such as a struct member's ""
  // copy for free, and a native fill that overwrites one loses nothing.
  if (! src->size) {
    *str = make(nullptr, 0, "");
    return str;
  }
  Str tmp;
  if (! alloc_copy(&tmp, "str_init_copy", src->size, src->ptr))
    return nullptr;
  *str = tmp;
  return str;
}

Str * str_init_vf (Str *str, const char *format, va_list ap)
{
  Str tmp;
  if (! vformat(&tmp, "str_init_vf", format, ap))
    return nullptr;
  *str = tmp;
  return str;
}

Str * str_init_f (Str *str, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  Str *result = str_init_vf(str, format, ap);
  va_end(ap);
  return result;
}

Str * str_new (void *free, Uw size, const void *bytes)
{
  if (! size_fits("str_new", size))
    return nullptr;
  Str tmp = make(free, size, bytes);
  return heap(&tmp);
}

Str * str_new_1 (void *free, const char *text)
{
  return str_new(free, strlen(text), text);
}

Str * str_new_1_alloc (const char *text)
{
  Str tmp;
  if (! alloc_copy(&tmp, "str_new_1_alloc", strlen(text), text))
    return nullptr;
  return heap_or_clean(&tmp);
}

// A copy in an owned block with a zero byte after it, as every owned
// text has one for the C functions it is handed to. An empty text is
// a valid empty record that owns nothing.
Str * str_new_cpy (const void *bytes, Uw size)
{
  if (! size)
    return str_new_empty();
  Str tmp;
  if (! alloc_copy(&tmp, "str_new_cpy", size, bytes))
    return nullptr;
  return heap_or_clean(&tmp);
}

Str * str_new_copy (const Str *src)
{
  return str_new_cpy(src->ptr, src->size);
}

Str * str_new_empty (void)
{
  Str tmp = make(nullptr, 0, g_empty);
  return heap(&tmp);
}

Str * str_new_vf (const char *format, va_list ap)
{
  Str tmp;
  if (! vformat(&tmp, "str_new_vf", format, ap))
    return nullptr;
  return heap_or_clean(&tmp);
}

Str * str_new_f (const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  Str *result = str_new_vf(format, ap);
  va_end(ap);
  return result;
}

void str_clean (Str *str)
{
  if (str->free)
    alloc_free(str->free);
}

void str_delete (Str *str)
{
  str_clean(str);
  alloc_free(str);
}
