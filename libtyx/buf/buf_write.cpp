// Writing to a Buf: raw values, packed integers, UTF-8 characters,
// texts and formatted text.
#include <cstdlib>
#include <cstring>
#include "libtyx/buf/ascii_run.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/text/character.h"
#include "libtyx/buf/io.h"
#include "libtyx/buf/pretty.h"
#include "libtyx/text/str.h"

namespace {

// Every raw writer: flush when the value does not fit, then copy the
// value's bytes in machine order. No flush afterwards.
template <typename T>
Sw write_raw (Buf *buf, T v, const char *overflow)
{
  constexpr Uw w = sizeof(T);
  if (buf->wpos + w > buf->size) {
    Sw room = buf_flush(buf);
    if (room < static_cast<Sw>(w))
      return -1;
  }
  if (buf->wpos + w > buf->size) {
    err_puts(overflow);
    return -1;
  }
  memcpy(buf->ptr + buf->wpos, &v, w);
  buf->wpos += w;
  return static_cast<Sw>(w);
}

// Makes room for n bytes behind wpos, flushing once if needed.
bool room_for (Buf *buf, Uw n)
{
  if (buf->wpos + n <= buf->size)
    return true;
  Sw room = buf_flush(buf);
  return room >= static_cast<Sw>(n) && buf->wpos + n <= buf->size;
}

Sw character_size (const Pretty *pretty, Character c, Sw *utf8)
{
  *utf8 = character_utf8_size(c);
  if (*utf8 <= 0)
    return *utf8;
  return *utf8 + (c == '\n' ? pretty->base_column : 0);
}

void move_column (Pretty *pretty, Character c)
{
  if (c == '\n')
    pretty->column = pretty->base_column;
  else
    pretty->column++;
}

constexpr char g_hex[] = "0123456789ABCDEF";

// memcpy without a call for the few bytes of most texts written
// whole, a line end above all.
inline void copy_few (U8 *d, const char *p, Uw n)
{
  if (n > 8) {
    memcpy(d, p, n);
    return;
  }
  for (Uw i = 0; i < n; i++)
    d[i] = static_cast<U8>(p[i]);
}

// Copies n bytes of an ascii_run as blocks, flushing whenever the
// block is full, as writing them one character at a time would.
Sw write_run (Buf *buf, const char *p, Uw n)
{
  for (Uw left = n; left; ) {
    if (buf->wpos >= buf->size && ! room_for(buf, 1))
      return -1;
    Uw k = buf->size - buf->wpos;
    if (k > left)
      k = left;
    memcpy(buf->ptr + buf->wpos, p, k);
    buf->wpos += k;
    buf->pretty.column += static_cast<Sw>(k);
    p += k;
    left -= k;
  }
  return static_cast<Sw>(n);
}

} // namespace

#define TYX_BUF_WRITE(name, T)                                  \
  Sw buf_write_ ## name (Buf *buf, T v)                         \
  {                                                             \
    return write_raw<T>(buf, v, "buf_write_" #name ": buffer overflow"); \
  }
TYX_BUF_WRITE(u8, U8)
TYX_BUF_WRITE(s8, S8)
TYX_BUF_WRITE(bool, Bool)
TYX_BUF_WRITE(u16, U16)
TYX_BUF_WRITE(s16, S16)
TYX_BUF_WRITE(u32, U32)
TYX_BUF_WRITE(s32, S32)
TYX_BUF_WRITE(f32, F32)
TYX_BUF_WRITE(u64, U64)
TYX_BUF_WRITE(s64, S64)
TYX_BUF_WRITE(f64, F64)
TYX_BUF_WRITE(sw, Sw)
TYX_BUF_WRITE(uw, Uw)
#undef TYX_BUF_WRITE

Sw buf_write_integer (Buf *buf, const Integer *i)
{
  size_t count = mp_pack_count(i, 4, 4);
  if (count > U32_MAX) {
    err_write_1("buf_write_integer");
    err_puts(": buf_write_integer: count is too large");
    return -1;
  }
  Sw r;
  if ((r = buf_write_u8(buf, i->sign == MP_NEG ? 1 : 0)) <= 0)
    return r;
  if ((r = buf_write_u32(buf, static_cast<U32>(count))) <= 0)
    return r;
  if (! count)
    return 5;
  Uw size = 4 * count;
  if (buf->wpos + size > buf->size) {
    if (buf_flush(buf) < static_cast<Sw>(size))
      return -1;
    if (buf->wpos + size > buf->size) {
      err_puts("buf_write_integer: buffer overflow");
      return -1;
    }
  }
  size_t written = 0;
  if (mp_pack(buf->ptr + buf->wpos, count, &written, MP_LSB_FIRST, 4,
              MP_LITTLE_ENDIAN, 4, i) != MP_OKAY) {
    err_puts("buf_write_integer: mp_pack failed");
    return -1;
  }
  if (written != count) {
    err_puts("buf_write_integer: mp_pack count mismatch");
    return -1;
  }
  buf->wpos += size;
  return static_cast<Sw>(5 + size);
}

Sw buf_write_character_utf8 (Buf *buf, Character c)
{
  // Fast path: an ASCII character other than a newline, with room.
  if (c < 0x80 && c != '\n' && buf->wpos < buf->size) {
    buf->ptr[buf->wpos++] = static_cast<U8>(c);
    buf->pretty.column++;
    return 1;
  }
  Sw utf8;
  Sw t = character_size(&buf->pretty, c, &utf8);
  if (utf8 <= 0) {
    err_puts("buf_write_character_utf8: character_utf8_size");
    return utf8;
  }
  if (! room_for(buf, static_cast<Uw>(t)))
    return -1;
  char *p = reinterpret_cast<char *>(buf->ptr + buf->wpos);
  character_utf8(c, p);
  if (c == '\n')
    fill_spaces(reinterpret_cast<U8 *>(p + utf8), static_cast<Uw>(t - utf8));
  move_column(&buf->pretty, c);
  buf->wpos += static_cast<Uw>(t);
  return t;
}

namespace {

// The next character of cursor when its bytes are the character's own
// UTF-8 form. An overlong form or a byte that starts no character is
// not one: written again it would come out as other bytes, so the
// caller copies it byte by byte (binary data passes unchanged).
bool read_exact_character (Str *cursor, Character *c)
{
  Sw r = str_peek_character_utf8(cursor, c);
  if (r <= 0 || character_utf8_size(*c) != r)
    return false;
  cursor->ptr += r;
  cursor->size -= static_cast<U32>(r);
  return true;
}

// buf_write_str's general route: character by character, then the
// flush; out of line so that the fast path saves no registers for it.
__attribute__((noinline)) Sw write_str_slow (Buf *buf, const Str *str)
{
  Str cursor = *str;
  Sw total = 0;
  while (cursor.size) {
    Character c;
    Sw r;
    // Fast path: a run of ASCII other than a newline, copied as is.
    if (Uw run = ascii_run(cursor.ptr, cursor.size)) {
      r = write_run(buf, cursor.ptr, run);
      cursor.ptr += run;
      cursor.size -= static_cast<U32>(run);
    }
    else if (read_exact_character(&cursor, &c))
      r = buf_write_character_utf8(buf, c);
    else {
      U8 byte;
      str_read_u8(&cursor, &byte);
      r = buf_write_u8(buf, byte);
    }
    if (r < 0)
      return r;
    total += r;
  }
  buf_flush(buf);
  return total;
}

} // namespace

Sw buf_write_str (Buf *buf, const Str *str)
{
  // Fast path: no flush callback, room, and one ascii_run, or one
  // ending with a single newline that the base column's spaces follow;
  // the same bytes and column as the loop below, in one copy.
  if (! buf->flush) {
    Uw n = str->size;
    Uw run = ascii_run(str->ptr, n);
    Sw base = buf->pretty.base_column;
    if (run == n && buf->wpos + n <= buf->size) {
      copy_few(buf->ptr + buf->wpos, str->ptr, n);
      buf->wpos += n;
      buf->pretty.column += static_cast<Sw>(n);
      return static_cast<Sw>(n);
    }
    if (run + 1 == n && str->ptr[run] == '\n' && base >= 0 &&
        buf->wpos + n + static_cast<Uw>(base) <= buf->size) {
      copy_few(buf->ptr + buf->wpos, str->ptr, n);
      if (base)
        fill_spaces(buf->ptr + buf->wpos + n, static_cast<Uw>(base));
      buf->wpos += n + static_cast<Uw>(base);
      buf->pretty.column = base;
      return static_cast<Sw>(n) + base;
    }
  }
  return write_str_slow(buf, str);
}

Sw buf_write_1 (Buf *buf, const char *text)
{
  if (! buf || ! text)
    return -1;
  // Fast path for one ASCII byte, a line end above all: without a
  // flush callback and with room, the bytes and column buf_write_str's
  // fast path gives, without measuring the text or a second call.
  U8 c = static_cast<U8>(text[0]);
  if (c && ! text[1] && c < 0x80 && ! buf->flush) {
    if (c != '\n') {
      if (buf->wpos < buf->size) {
        buf->ptr[buf->wpos++] = c;
        buf->pretty.column++;
        return 1;
      }
    }
    else {
      Sw base = buf->pretty.base_column;
      if (base >= 0 && buf->wpos + 1 + static_cast<Uw>(base) <= buf->size) {
        buf->ptr[buf->wpos] = c;
        if (base)
          fill_spaces(buf->ptr + buf->wpos + 1, static_cast<Uw>(base));
        buf->wpos += 1 + static_cast<Uw>(base);
        buf->pretty.column = base;
        return 1 + base;
      }
    }
  }
  Str str;
  str_init_1(&str, nullptr, text);
  return buf_write_str(buf, &str);
}

Sw buf_write_str_without_indent (Buf *buf, const Str *str)
{
  PrettySave save;
  pretty_save_init(&save, &buf->pretty);
  pretty_indent_at_column(&buf->pretty, 0);
  Sw r = buf_write_str(buf, str);
  pretty_save_clean(&save, &buf->pretty);
  return r;
}

Sw buf_vf (Buf *buf, const char *format, va_list ap)
{
  Str *str = str_new_vf(format, ap);
  if (! str)
    return -1;
  Sw r = buf_write_str(buf, str);
  str_delete(str);
  return r;
}

Sw buf_f (Buf *buf, const char *format, ...)
{
  va_list ap;
  va_start(ap, format);
  Sw r = buf_vf(buf, format, ap);
  va_end(ap);
  return r;
}

Sw buf_write (Buf *buf, const void *data, Uw n)
{
  if (! n)
    return 0;
  if (buf->wpos > buf->size) {
    err_puts("buf_write: buf error: wpos > size");
    return -1;
  }
  if (buf->wpos + n > buf->size) {
    if (buf_flush(buf) < static_cast<Sw>(n)) {
      err_puts("buf_write: buffer is too small");
      return -1;
    }
    if (buf->wpos + n > buf->size) {
      err_puts("buf_write: buffer overflow");
      return -1;
    }
  }
  memcpy(buf->ptr + buf->wpos, data, n);
  buf->wpos += n;
  buf_flush(buf);
  return static_cast<Sw>(n);
}

Sw buf_write_character_utf8_size (Pretty *pretty, Character c)
{
  Sw utf8;
  Sw t = character_size(pretty, c, &utf8);
  if (utf8 > 0)
    move_column(pretty, c);
  return t;
}

Sw buf_write_str_size (Pretty *pretty, const Str *str)
{
  Str cursor = *str;
  Sw total = 0;
  while (cursor.size) {
    Character c;
    // Fast path: a run of ASCII other than a newline, one column each.
    if (Uw run = ascii_run(cursor.ptr, cursor.size)) {
      cursor.ptr += run;
      cursor.size -= static_cast<U32>(run);
      pretty->column += static_cast<Sw>(run);
      total += static_cast<Sw>(run);
    }
    else if (read_exact_character(&cursor, &c)) {
      Sw r = buf_write_character_utf8_size(pretty, c);
      if (r < 0)
        return r;
      total += r;
    }
    else {
      U8 byte;
      str_read_u8(&cursor, &byte);
      total++;
    }
  }
  return total;
}

Sw buf_write_1_size (Pretty *pretty, const char *text)
{
  if (! text)
    return -1;
  Str str;
  str_init_1(&str, nullptr, text);
  return buf_write_str_size(pretty, &str);
}

Sw buf_write_str_without_indent_size (Pretty *pretty, const Str *str)
{
  PrettySave save;
  pretty_save_init(&save, pretty);
  pretty_indent_at_column(pretty, 0);
  Sw r = buf_write_str_size(pretty, str);
  pretty_save_clean(&save, pretty);
  return r;
}

Sw buf_u8_to_hex_size (Pretty *pretty, const U8 *byte)
{
  (void) byte;
  pretty->column += 2;
  return 2;
}

Sw buf_u8_to_hex (Buf *buf, const U8 *byte)
{
  BufSave save;
  buf_save_init(buf, &save);
  Sw r = buf_write_character_utf8(buf, g_hex[*byte >> 4]);
  if (r > 0) {
    r = buf_write_character_utf8(buf, g_hex[*byte & 0xF]);
    if (r <= 0)
      buf_save_restore_wpos(buf, &save);
    else
      r = 2;
  }
  buf_save_clean(buf, &save);
  return r;
}

Sw buf_str_to_hex (Buf *buf, const Str *str)
{
  if (! str->size)
    return 0;
  Uw size = 2 * static_cast<Uw>(str->size);
  if (buf->size - buf->wpos < size)
    return -1;
  const U8 *b = reinterpret_cast<const U8 *>(str->ptr);
  for (Uw i = 0; i < str->size; i++) {
    Sw r = buf_u8_to_hex(buf, b + i);
    if (r <= 0)
      return r;
  }
  return static_cast<Sw>(size);
}

Sw buf_xfer (Buf *dest, Buf *src, Uw n)
{
  if (! n)
    return 0;
  if (src->wpos - src->rpos < n) {
    Sw r = buf_refill(src, static_cast<Sw>(n));
    if (r < 0)
      return r;
    if (src->wpos - src->rpos < n)
      return 0;
  }
  if (dest->wpos + n > dest->size) {
    Sw r = buf_flush(dest);
    if (r < 0)
      return r;
    if (r < static_cast<Sw>(n) || dest->wpos + n > dest->size)
      return -1;
  }
  memcpy(dest->ptr + dest->wpos, src->ptr + src->rpos, n);
  src->rpos += n;
  dest->wpos += n;
  return static_cast<Sw>(n);
}

Sw buf_xfer_reverse (Buf *src, Buf *dest)
{
  Uw count = src->wpos - src->rpos;
  if (dest->wpos + count > dest->size) {
    if (buf_flush(dest) < static_cast<Sw>(count) ||
        dest->wpos + count > dest->size)
      return -1;
  }
  for (Uw i = 0; i < count; i++)
    dest->ptr[dest->wpos + i] = src->ptr[src->wpos - 1 - i];
  src->rpos += count;
  dest->wpos += count;
  return static_cast<Sw>(count);
}

Str * buf_to_str (Buf *buf, Str *dest)
{
  Str tmp;
  if (! str_init(&tmp, buf->free ? buf->ptr : nullptr, buf->size,
                 buf->ptr))
    return nullptr;
  buf->free = false;
  buf_clean(buf);
  *dest = tmp;
  return dest;
}
