// Reading from a Buf: raw values, packed integers, UTF-8 characters
// with line and column counting, literal texts and pieces up to a
// terminator.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/buf_fd.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/text/character.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"

namespace {

// Every raw peek: make w bytes unread, then copy them. The end of the
// input is -1 here, never 0.
Sw peek_bytes (Buf *buf, void *dest, Uw w)
{
  if (buf->rpos > buf->wpos || buf->wpos > buf->size) {
    err_puts("buf error");
    return -1;
  }
  if (buf->wpos - buf->rpos < w) {
    Sw r = buf_refill(buf, static_cast<Sw>(w));
    if (r < 0)
      return r;
    if (static_cast<Uw>(r) < w)
      return -1;
  }
  memcpy(dest, buf->ptr + buf->rpos, w);
  return static_cast<Sw>(w);
}

template <typename T>
Sw peek_raw (Buf *buf, T *dest)
{
  return peek_bytes(buf, dest, sizeof(T));
}

template <typename T>
Sw read_raw (Buf *buf, T *dest)
{
  Sw r = peek_raw<T>(buf, dest);
  if (r > 0)
    buf->rpos += static_cast<Uw>(r);
  return r;
}

void count_character (Buf *buf, Character c)
{
  if (buf->line < 0)
    return;
  if (c == '\n') {
    buf->line++;
    buf->pretty.column = 0;
  }
  else
    buf->pretty.column++;
}

// Copies the bytes from start to end of the block into dest through a
// Buf over the same bytes, so that nothing refills or compacts.
Sw copy_piece (const Buf *buf, Uw start, Uw end, Str *dest)
{
  Buf tmp;
  buf_init_const(&tmp, end, buf->ptr);
  tmp.rpos = start;
  tmp.line = -1;
  return buf_read_to_str(&tmp, dest);
}

// The test of the fast paths for characters: an ASCII byte is next in
// the block, and is the whole character.
bool ascii_next (const Buf *buf)
{
  return buf->rpos < buf->wpos && buf->ptr[buf->rpos] < 0x80;
}

// Fast path of the literal peeks: in a sound block, a text whose first
// byte is not the next byte fails before its length is measured.
bool first_byte_differs (const Buf *buf, const char *text)
{
  return buf->rpos < buf->wpos && buf->wpos <= buf->size && text[0] &&
    buf->ptr[buf->rpos] != static_cast<U8>(text[0]);
}

Sw fail_restore (Buf *buf, BufSave *save, Sw r)
{
  buf_save_restore_rpos(buf, save);
  buf_save_clean(buf, save);
  return r;
}

} // namespace

#define TYX_BUF_PEEK_READ(name, T)                                \
  Sw buf_peek_ ## name (Buf *buf, T *dest)                        \
  { return peek_raw<T>(buf, dest); }                              \
  Sw buf_read_ ## name (Buf *buf, T *dest)                        \
  { return read_raw<T>(buf, dest); }
TYX_BUF_PEEK_READ(u8, U8)
TYX_BUF_PEEK_READ(s8, S8)
TYX_BUF_PEEK_READ(u16, U16)
TYX_BUF_PEEK_READ(s16, S16)
TYX_BUF_PEEK_READ(u32, U32)
TYX_BUF_PEEK_READ(s32, S32)
TYX_BUF_PEEK_READ(f32, F32)
TYX_BUF_PEEK_READ(u64, U64)
TYX_BUF_PEEK_READ(s64, S64)
TYX_BUF_PEEK_READ(f64, F64)
TYX_BUF_PEEK_READ(sw, Sw)
TYX_BUF_PEEK_READ(uw, Uw)
#undef TYX_BUF_PEEK_READ

// Any byte other than 0 is true; copying it into a bool as it is
// would make an invalid bool.
Sw buf_peek_bool (Buf *buf, Bool *dest)
{
  U8 byte;
  Sw r = peek_raw<U8>(buf, &byte);
  if (r > 0)
    *dest = byte != 0;
  return r;
}

Sw buf_read_bool (Buf *buf, Bool *dest)
{
  Sw r = buf_peek_bool(buf, dest);
  if (r > 0)
    buf->rpos += static_cast<Uw>(r);
  return r;
}

Sw buf_read_integer (Buf *buf, Integer *dest)
{
  U8 sign;
  U32 count;
  BufSave save;
  buf_save_init(buf, &save);
  Sw r = buf_read_u8(buf, &sign);
  if (r > 0)
    r = buf_read_u32(buf, &count);
  if (r <= 0)
    return fail_restore(buf, &save, r);
  buf_save_clean(buf, &save);
  Integer tmp;
  if (mp_init(&tmp) != MP_OKAY) {
    err_puts("buf_read_integer: mp_unpack failed");
    return -1;
  }
  if (! count) {
    *dest = tmp;
    return 5;
  }
  // In 64 bits: a count from hostile data must not wrap.
  Uw size = 4 * static_cast<Uw>(count);
  if (buf->wpos - buf->rpos < size) {
    r = buf_refill(buf, static_cast<Sw>(size));
    if (r < 0) {
      mp_clear(&tmp);
      return r;
    }
    if (static_cast<Uw>(r) < size) {
      mp_clear(&tmp);
      err_puts("buf_read_integer: short read");
      return -1;
    }
  }
  if (mp_unpack(&tmp, count, MP_LSB_FIRST, 4, MP_LITTLE_ENDIAN, 4,
                buf->ptr + buf->rpos) != MP_OKAY) {
    mp_clear(&tmp);
    err_puts("buf_read_integer: mp_unpack failed");
    return -1;
  }
  if (sign && mp_neg(&tmp, &tmp) != MP_OKAY) {
    mp_clear(&tmp);
    err_puts("buf_read_integer: mp_neg failed");
    return -1;
  }
  buf->rpos += size;
  *dest = tmp;
  return static_cast<Sw>(5 + size);
}

namespace {

// Lenient on purpose: only the lead byte and the continuation bytes
// are checked. Out of line, so that the fast path stays small.
__attribute__((noinline))
Sw peek_character_refill (Buf *buf, Character *dest)
{
  Sw r = buf_refill(buf, 1);
  if (r < 0)
    return r;
  if (! r)
    return -1;
  U8 lead = buf->ptr[buf->rpos];
  Sw len;
  Character c;
  if (lead < 0x80) {
    *dest = lead;
    return 1;
  }
  if ((lead & 0xE0) == 0xC0)      { len = 2; c = lead & 0x1F; }
  else if ((lead & 0xF0) == 0xE0) { len = 3; c = lead & 0x0F; }
  else if ((lead & 0xF8) == 0xF0) { len = 4; c = lead & 0x07; }
  else
    return 0;
  r = buf_refill(buf, len);
  if (r < 0)
    return r;
  if (r < len)
    return -1;
  // Read after the refill: compaction may have moved the bytes.
  const U8 *b = buf->ptr + buf->rpos;
  for (Sw i = 1; i < len; i++) {
    if ((b[i] & 0xC0) != 0x80)
      return 0;
    c = (c << 6) | (b[i] & 0x3F);
  }
  *dest = c;
  return len;
}

} // namespace

Sw buf_peek_character_utf8 (Buf *buf, Character *dest)
{
  // Fast path: an ASCII byte already in the block needs no refill.
  if (ascii_next(buf)) {
    *dest = buf->ptr[buf->rpos];
    return 1;
  }
  return peek_character_refill(buf, dest);
}

namespace {

// The general route of buf_read_character_utf8, out of line too.
__attribute__((noinline))
Sw read_character_refill (Buf *buf, Character *dest)
{
  Character c;
  Sw r = buf_peek_character_utf8(buf, &c);
  if (r <= 0)
    return r;
  buf->rpos += static_cast<Uw>(r);
  count_character(buf, c);
  *dest = c;
  return r;
}

} // namespace

Sw buf_read_character_utf8 (Buf *buf, Character *dest)
{
  // Fast path: an ASCII byte already in the block.
  if (ascii_next(buf)) {
    Character c = buf->ptr[buf->rpos++];
    count_character(buf, c);
    *dest = c;
    return 1;
  }
  return read_character_refill(buf, dest);
}

Sw buf_peek_next_character_utf8 (Buf *buf, Character *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  Character first;
  Sw r1 = buf_read_character_utf8(buf, &first);
  if (r1 <= 0)
    return fail_restore(buf, &save, r1);
  Sw r2 = buf_peek_character_utf8(buf, dest);
  buf_save_restore_rpos(buf, &save);
  buf_save_clean(buf, &save);
  return r2 <= 0 ? r2 : r1 + r2;
}

Sw buf_peek_str (Buf *buf, const Str *str)
{
  if (! str->size)
    return 0;
  if (buf->rpos > buf->wpos) {
    err_puts("buf_peek_str: buf error: rpos > wpos");
    return -1;
  }
  if (buf->wpos > buf->size) {
    err_puts("buf_peek_str: buf error: wpos > size");
    return -1;
  }
  Uw len = str->size;
  Uw unread = buf->wpos - buf->rpos;
  if (unread < len) {
    // A mismatch in the bytes already there never waits for input.
    if (memcmp(buf->ptr + buf->rpos, str->ptr, unread))
      return 0;
    Sw r = buf_refill(buf, static_cast<Sw>(len));
    if (r < 0 || static_cast<Uw>(r) < len)
      return 0;
  }
  if (memcmp(buf->ptr + buf->rpos, str->ptr, len))
    return 0;
  return static_cast<Sw>(len);
}

namespace {

// The general routes of buf_peek_1 and buf_read_1, out of line so that
// their fast paths stay small.
__attribute__((noinline))
Sw peek_1 (Buf *buf, const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return buf_peek_str(buf, &str);
}

__attribute__((noinline))
Sw read_1 (Buf *buf, const char *text)
{
  Str str;
  str_init_1(&str, nullptr, text);
  return buf_read_str(buf, &str);
}

} // namespace

Sw buf_peek_1 (Buf *buf, const char *text)
{
  if (first_byte_differs(buf, text))
    return 0;
  return peek_1(buf, text);
}

Sw buf_read_str (Buf *buf, const Str *str)
{
  Sw r = buf_peek_str(buf, str);
  if (r <= 0)
    return r;
  return buf_ignore(buf, static_cast<Uw>(r));
}

Sw buf_read_1 (Buf *buf, const char *text)
{
  if (first_byte_differs(buf, text))
    return 0;
  // Fast path: a text of ASCII bytes already in a sound block is
  // compared and stepped over in place, lines counted as reading it
  // character by character counts them.
  Uw n = 0;
  for (; text[n]; n++) {
    U8 byte = static_cast<U8>(text[n]);
    if (byte >= 0x80 || buf->rpos + n >= buf->wpos || buf->wpos > buf->size)
      return read_1(buf, text);
    if (buf->ptr[buf->rpos + n] != byte)
      return 0;
  }
  for (Uw i = 0; i < n; i++)
    count_character(buf, static_cast<U8>(text[i]));
  buf->rpos += n;
  return static_cast<Sw>(n);
}

Sw buf_ignore (Buf *buf, Uw n)
{
  if (! n)
    return 0;
  // Fast path: ASCII bytes already in a sound block are stepped over in
  // place, lines counted as reading them one by one counts them.
  if (buf->rpos <= buf->wpos && buf->wpos <= buf->size &&
      buf->wpos - buf->rpos >= n) {
    const U8 *p = buf->ptr + buf->rpos;
    Uw i = 0;
    while (i < n && p[i] < 0x80)
      i++;
    if (i == n) {
      for (i = 0; i < n; i++)
        count_character(buf, p[i]);
      buf->rpos += n;
      return static_cast<Sw>(n);
    }
  }
  Sw r = buf_refill(buf, static_cast<Sw>(n));
  if (r < 0) {
    err_puts("buf_ignore: buf_refill");
    return r;
  }
  if (static_cast<Uw>(r) < n)
    return -1;
  Uw done = 0;
  while (done < n) {
    Character c;
    r = buf_read_character_utf8(buf, &c);
    if (r <= 0) {
      U8 byte;
      r = buf_read_u8(buf, &byte);
      if (r <= 0) {
        err_puts("buf_ignore: failed to read");
        return r < 0 ? r : -1;
      }
      buf->pretty.column++;
    }
    done += static_cast<Uw>(r);
  }
  return static_cast<Sw>(n);
}

Sw buf_ignore_line (Buf *buf)
{
  Sw total = 0;
  for (;;) {
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r <= 0)
      return total;
    r = buf_ignore(buf, static_cast<Uw>(r));
    if (r < 0)
      return r;
    total += r;
    if (c == '\n')
      return total;
  }
}

namespace {

// Skips white space; the newline too when asked to, and then the end
// of the input with nothing skipped is the failing peek's count.
Sw ignore_spaces (Buf *buf, bool newline)
{
  Sw total = 0;
  for (;;) {
    // Fast path: an ASCII byte already in a sound block, stepped over
    // in place as buf_ignore would.
    if (buf->rpos < buf->wpos && buf->wpos <= buf->size &&
        buf->ptr[buf->rpos] < 0x80) {
      U8 byte = buf->ptr[buf->rpos];
      if (! character_is_space(byte) || (! newline && byte == '\n'))
        return total;
      count_character(buf, byte);
      buf->rpos++;
      total++;
      continue;
    }
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r <= 0)
      return total || r == 0 || ! newline ? total : r;
    if (! character_is_space(c) || (! newline && c == '\n'))
      return total;
    r = buf_ignore(buf, static_cast<Uw>(r));
    if (r < 0)
      return r;
    total += r;
  }
}

} // namespace

Sw buf_ignore_spaces (Buf *buf)
{
  return ignore_spaces(buf, true);
}

Sw buf_ignore_spaces_but_newline (Buf *buf)
{
  return ignore_spaces(buf, false);
}

Sw buf_ignore_newline (Buf *buf)
{
  BufSave save;
  buf_save_init(buf, &save);
  Sw total = 0;
  for (;;) {
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r <= 0 || ! character_is_space(c))
      return fail_restore(buf, &save, 0);
    r = buf_ignore(buf, static_cast<Uw>(r));
    if (r < 0) {
      buf_save_clean(buf, &save);
      return r;
    }
    total += r;
    if (c == '\n') {
      buf_save_clean(buf, &save);
      return total;
    }
  }
}

Str * buf_read (Buf *buf, Uw n, Str *dest)
{
  if (! n)
    return str_init_empty(dest);
  Sw r = buf_refill(buf, static_cast<Sw>(n));
  if (r < 0 || static_cast<Uw>(r) < n)
    return nullptr;
  Str tmp;
  if (! str_init_alloc_copy(&tmp, n, buf->ptr + buf->rpos))
    return nullptr;
  buf->rpos += n;
  *dest = tmp;
  return dest;
}

Str * buf_read_max (Buf *buf, Str *dest)
{
  Sw r = buf_refill(buf, static_cast<Sw>(buf->size));
  // A source that ends before the block is full fails the read.
  if (r < 0 || (buf->refill && ! buf->read_only &&
                static_cast<Uw>(r) < buf->size))
    return nullptr;
  if (! r)
    return str_init_empty(dest);
  Str tmp;
  if (! str_init_alloc_copy(&tmp, static_cast<Uw>(r),
                            buf->ptr + buf->rpos))
    return nullptr;
  buf->rpos += static_cast<Uw>(r);
  *dest = tmp;
  return dest;
}

Sw buf_peek_to_str (Buf *buf, Str *dest)
{
  if (buf->rpos > buf->wpos || buf->wpos > buf->size)
    return -1;
  Uw n = buf->wpos - buf->rpos;
  if (! n) {
    str_init_empty(dest);
    return 0;
  }
  Str tmp;
  if (! str_init_alloc_copy(&tmp, n, buf->ptr + buf->rpos))
    return -1;
  *dest = tmp;
  return static_cast<Sw>(n);
}

Sw buf_read_to_str (Buf *buf, Str *dest)
{
  if (buf->rpos > buf->wpos) {
    err_puts("buf_read_to_str: buf->rpos > buf->wpos");
    return -1;
  }
  if (buf->wpos > buf->size) {
    err_puts("buf_read_to_str: buf->wpos > buf->size");
    return -1;
  }
  Uw n = buf->wpos - buf->rpos;
  if (! n) {
    str_init_empty(dest);
    return 0;
  }
  Str tmp;
  if (! str_init_alloc_copy(&tmp, n, buf->ptr + buf->rpos)) {
    err_puts("buf_read_to_str: str_init_alloc_copy");
    return -1;
  }
  Sw r = buf_ignore(buf, n);
  if (r < 0) {
    err_puts("buf_read_to_str: buf_ignore");
    str_clean(&tmp);
    return r;
  }
  *dest = tmp;
  return static_cast<Sw>(n);
}

Str * buf_slice_to_str (Buf *buf, Uw start, Uw end, Str *dest)
{
  if (start > buf->wpos) {
    err_puts("buf_slice_to_str: start > wpos");
    return nullptr;
  }
  if (end < start) {
    err_puts("buf_slice_to_str: end < start");
    return nullptr;
  }
  if (end > buf->wpos) {
    err_puts("buf_slice_to_str: end > wpos");
    return nullptr;
  }
  return str_init_alloc_copy(dest, end - start, buf->ptr + start);
}

// Pieces of text up to a terminator.

Sw buf_read_until_str_into_str (Buf *buf, const Str *end, Str *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  for (;;) {
    Sw r = buf_read_str(buf, end);
    if (r < 0)
      return fail_restore(buf, &save, r);
    if (r > 0) {
      Str tmp;
      if (copy_piece(buf, save.rpos, buf->rpos - static_cast<Uw>(r),
                     &tmp) < 0) {
        err_puts("buf_read_until_str_into_str: buf_read_to_str");
        return fail_restore(buf, &save, -1);
      }
      Sw total = static_cast<Sw>(buf->rpos - save.rpos);
      buf_save_clean(buf, &save);
      *dest = tmp;
      return total;
    }
    Character c;
    r = buf_read_character_utf8(buf, &c);
    if (r <= 0)
      return fail_restore(buf, &save, r);
  }
}

Sw buf_read_until_1_into_str (Buf *buf, const char *end, Str *dest)
{
  Str str;
  str_init_1(&str, nullptr, end);
  return buf_read_until_str_into_str(buf, &str, dest);
}

Sw buf_read_line_ended (Buf *buf, Str *dest, bool *ended)
{
  *ended = false;
  for (;;) {
    Sw r = buf_read_until_1_into_str(buf, "\n", dest);
    if (r != -1 || ! buf->refill || buf->read_only)
      return r;
    // No line end up to the end of what the source gave: one more
    // byte asked for tells whether it has ended (it answers with room
    // and nothing), gave more, or may give more later (it failed for
    // now, or the block is too full to take the rest).
    Uw unread = buf->wpos - buf->rpos;
    Sw more = buf_refill(buf, static_cast<Sw>(unread) + 1);
    if (more < 0)
      return -1;
    if (static_cast<Uw>(more) > unread)
      continue;
    *ended = true;
    if (! unread)
      return -1;
    return buf_read_to_str(buf, dest);
  }
}

Sw buf_read_line (Buf *buf, Str *dest)
{
  bool ended;
  return buf_read_line_ended(buf, dest, &ended);
}

Sw buf_read_until_character_into_str (Buf *buf, Character end,
                                      Str *dest)
{
  char utf8[4];
  Sw len = character_utf8(end, utf8);
  if (len < 0)
    return -1;
  Str str;
  str_init(&str, nullptr, static_cast<Uw>(len), utf8);
  return buf_read_until_str_into_str(buf, &str, dest);
}

Sw buf_read_until_list_into_str (Buf *buf, const List *end, Str *dest)
{
  bool valid = end != nullptr;
  for (const List *l = end; valid && l;
       l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr)
    valid = l->tag.type == TAG_STR && l->tag.data.str.size > 0;
  if (! valid) {
    err_puts("buf_read_until_list_into_str: invalid end List of Str");
    return -1;
  }
  BufSave save;
  buf_save_init(buf, &save);
  for (;;) {
    for (const List *l = end; l;
         l = l->next.type == TAG_PLIST ? l->next.data.plist : nullptr) {
      Sw r = buf_read_str(buf, &l->tag.data.str);
      if (r < 0)
        return fail_restore(buf, &save, 0);
      if (! r)
        continue;
      Str tmp;
      if (copy_piece(buf, save.rpos, buf->rpos - static_cast<Uw>(r),
                     &tmp) <= 0) {
        err_puts("buf_read_until_list_into_str: buf_read_to_str");
        return fail_restore(buf, &save, 0);
      }
      Sw total = static_cast<Sw>(buf->rpos - save.rpos);
      buf_save_clean(buf, &save);
      *dest = tmp;
      return total;
    }
    Character c;
    if (buf_read_character_utf8(buf, &c) <= 0)
      return fail_restore(buf, &save, 0);
  }
}

Sw buf_read_until_space_into_str (Buf *buf, Str *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  for (;;) {
    Character c;
    Sw r = buf_peek_character_utf8(buf, &c);
    if (r <= 0)
      return fail_restore(buf, &save, r);
    if (character_is_space(c)) {
      Str tmp;
      if (buf->rpos == save.rpos ||
          copy_piece(buf, save.rpos, buf->rpos, &tmp) <= 0)
        return fail_restore(buf, &save, 0);
      Sw total = static_cast<Sw>(buf->rpos - save.rpos);
      buf_save_clean(buf, &save);
      *dest = tmp;
      return total;
    }
    r = buf_read_character_utf8(buf, &c);
    if (r <= 0)
      return fail_restore(buf, &save, r);
  }
}

Sw buf_read_word_into_str (Buf *buf, Str *dest)
{
  BufSave save;
  buf_save_init(buf, &save);
  Character c;
  Sw r;
  for (;;) {
    r = buf_peek_character_utf8(buf, &c);
    if (r <= 0)
      return fail_restore(buf, &save, r);
    if (character_is_alphanum(c))
      break;
    r = buf_ignore(buf, static_cast<Uw>(r));
    if (r < 0)
      return fail_restore(buf, &save, r);
  }
  // Offsets from the saved position: a refill may compact the block,
  // which moves every position by the same amount.
  Uw start = buf->rpos - save.rpos;
  Uw end;
  for (;;) {
    r = buf_read_character_utf8(buf, &c);
    if (r <= 0)
      return fail_restore(buf, &save, r);
    if (! character_is_alphanum(c)) {
      end = buf->rpos - static_cast<Uw>(r) - save.rpos;
      break;
    }
  }
  for (;;) {
    r = buf_peek_character_utf8(buf, &c);
    if (r <= 0 || character_is_alphanum(c))
      break;
    r = buf_ignore(buf, static_cast<Uw>(r));
    if (r < 0)
      return fail_restore(buf, &save, r);
  }
  Str tmp;
  r = copy_piece(buf, save.rpos + start, save.rpos + end, &tmp);
  if (r < 0) {
    err_puts("buf_read_word_into_str: buf_read_to_str");
    return fail_restore(buf, &save, r);
  }
  Sw total = static_cast<Sw>(buf->rpos - save.rpos);
  buf_save_clean(buf, &save);
  *dest = tmp;
  return total;
}

Sw buf_read_until_str_into_buf (Buf *buf, const Str *end, Buf *dest)
{
  Sw copied = 0;
  for (;;) {
    Sw r = buf_read_str(buf, end);
    if (r < 0) {
      err_puts("buf_read_until_str_into_buf: buf_read_str");
      return r;
    }
    if (r > 0)
      return copied + r;
    U8 byte;
    r = buf_read_u8(buf, &byte);
    if (r <= 0) {
      // Counts and positions only: the source may hold a request
      // body, which has no place in the error log.
      char line[128];
      snprintf(line, sizeof(line),
               "buf_read_until_str_into_buf: copied %lld bytes,"
               " rpos %llu, wpos %llu",
               static_cast<long long>(copied),
               static_cast<unsigned long long>(buf->rpos),
               static_cast<unsigned long long>(buf->wpos));
      err_puts("buf_read_until_str_into_buf: buf_read_u8");
      err_puts(line);
      return r < 0 ? r : -1;
    }
    r = buf_write_u8(dest, byte);
    if (r <= 0) {
      err_puts("buf_read_until_str_into_buf: buf_write_u8");
      return r < 0 ? r : -1;
    }
    copied++;
  }
}

namespace {

typedef Sw * (*f_open_w) (const Str *path, Sw *dest);

// Streams through a sink of the terminator's length + 1 bytes.
Sw read_until_into_file (Buf *buf, const Str *end, const Str *path,
                         f_open_w open_w, const char *name,
                         const char *open_name)
{
  Sw fd;
  if (! open_w(path, &fd)) {
    err_write_1(name);
    err_write_1(": ");
    err_puts(open_name);
    return -1;
  }
  Buf out;
  if (! buf_init_alloc(&out, static_cast<Uw>(end->size) + 1)) {
    err_write_1(name);
    err_puts(": buf_init_alloc");
    close(static_cast<int>(fd));
    return -1;
  }
  if (! buf_fd_open_w(&out, fd)) {
    err_write_1(name);
    err_puts(": buf_fd_open_w");
    buf_clean(&out);
    close(static_cast<int>(fd));
    return -1;
  }
  Sw r = buf_read_until_str_into_buf(buf, end, &out);
  if (r < 0) {
    err_write_1(name);
    err_puts(": buf_read_until_str_into_buf");
    r = -1;
  }
  // The last bytes go out here: a failure must not pass for a whole
  // file.
  else if (buf_flush(&out) < 0) {
    err_write_1(name);
    err_puts(": buf_flush");
    r = -1;
  }
  buf_fd_close(&out);
  buf_clean(&out);
  close(static_cast<int>(fd));
  return r;
}

} // namespace

Sw buf_read_until_str_into_file (Buf *buf, const Str *end,
                                 const Str *path)
{
  return read_until_into_file(buf, end, path, file_open_w,
                              "buf_read_until_str_into_file",
                              "file_open_w");
}

Sw buf_read_until_str_into_file_exclusive (Buf *buf, const Str *end,
                                           const Str *path)
{
  return read_until_into_file(buf, end, path, file_open_w_exclusive,
                              "buf_read_until_str_into_file_exclusive",
                              "file_open_w_exclusive");
}
