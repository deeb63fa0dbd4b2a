// Buf, the one byte stream of the runtime.
#include <cstdlib>
#include <cstring>
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_internal.h"
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/io.h"
#include "libtyx/text/str.h"

namespace {

// Gives zero-size Bufs a non-null ptr without an allocation; they share it, so they are built with
// free unset.
U8 g_empty_block[1] = {0};

Buf * init (Buf *buf, bool free, Uw size, U8 *ptr, Uw wpos,
            bool read_only)
{
  // Zeroing first clears the callbacks, the save stack and rpos, so the other functions treat the
  // Buf as plain memory.
  Buf tmp = {};
  tmp.free = free;
  tmp.line = 1;
  tmp.ptr = ptr;
  tmp.read_only = read_only;
  tmp.size = size;
  tmp.wpos = wpos;
  *buf = tmp;
  return buf;
}

Buf * init_copy (Buf *buf, Uw size, const void *bytes)
{
  // Built aside so that a failed allocation leaves the caller's record untouched.
  Buf tmp;
  if (! buf_init_alloc(&tmp, size))
    return nullptr;
  if (size)
    memcpy(tmp.ptr, bytes, size);
  tmp.wpos = size;
  *buf = tmp;
  return buf;
}

// Keeps saved positions on the same bytes after the contents move down by n; with rpos false,
// saved read positions stay as they are.
void lower_saved (Buf *buf, Uw n, bool rpos)
{
  for (BufSave *s = buf->save; s; s = s->next) {
    if (rpos)
      s->rpos -= n;
    s->wpos -= n;
  }
}

} // namespace

// Drops the first n bytes and closes the gap: with wpos 10 and n 4, bytes 4 to 9 move to 0 to 5
// and wpos becomes 6. n must not exceed wpos, or the unsigned subtraction wraps.
void buf_sink_discard (Buf *buf, Uw n)
{
  if (! n)
    return;
  memmove(buf->ptr, buf->ptr + n, buf->wpos - n);
  buf->wpos -= n;
  lower_saved(buf, n, false);
}

Buf * buf_init (Buf *buf, bool free, Uw size, U8 *ptr)
{
  return init(buf, free, size, ptr, 0, false);
}

Buf * buf_init_const (Buf *buf, Uw size, const U8 *ptr)
{
  return init(buf, false, size, const_cast<U8 *>(ptr), size, true);
}

// A Buf over borrowed bytes must never compact into them, so it is
// read-only unless it owns the bytes.
Buf * buf_init_1 (Buf *buf, bool free, const char *text)
{
  Uw len = strlen(text);
  return init(buf, free, len,
              reinterpret_cast<U8 *>(const_cast<char *>(text)), len,
              ! free);
}

Buf * buf_init_1_const (Buf *buf, const char *text)
{
  Uw len = strlen(text);
  return buf_init_const(buf, len, reinterpret_cast<const U8 *>(text));
}

Buf * buf_init_1_copy (Buf *buf, const char *text)
{
  return init_copy(buf, strlen(text), text);
}

Buf * buf_init_alloc (Buf *buf, Uw size)
{
  if (! size)
    return init(buf, false, 0, g_empty_block, 0, false);
  // The extra byte lies outside size and is zero from alloc, so text filling the whole block is
  // still terminated.
  U8 *block = static_cast<U8 *>(alloc(size + 1));
  if (! block)
    return nullptr;
  return init(buf, true, size, block, 0, false);
}

Buf * buf_init_str (Buf *buf, bool free, const Str *str)
{
  return init(buf, free, str->size,
              reinterpret_cast<U8 *>(const_cast<char *>(str->ptr)),
              str->size, ! free);
}

Buf * buf_init_str_const (Buf *buf, const Str *str)
{
  return buf_init_const(buf, str->size,
                        reinterpret_cast<const U8 *>(str->ptr));
}

Buf * buf_init_str_copy (Buf *buf, const Str *str)
{
  return init_copy(buf, str->size, str->ptr);
}

Buf * buf_new (bool free, Uw size, U8 *ptr)
{
  Buf *buf = static_cast<Buf *>(alloc(sizeof(Buf)));
  if (! buf)
    return nullptr;
  return buf_init(buf, free, size, ptr);
}

Buf * buf_new_alloc (Uw size)
{
  Buf *buf = static_cast<Buf *>(alloc(sizeof(Buf)));
  if (! buf)
    return nullptr;
  if (! buf_init_alloc(buf, size)) {
    free(buf);
    return nullptr;
  }
  return buf;
}

Buf * buf_new_alloc_unfilled (Uw size)
{
  Buf *buf = static_cast<Buf *>(alloc(sizeof(Buf)));
  U8 *block = buf ? static_cast<U8 *>(alloc_uninit(size + 1)) : nullptr;
  // One test covers both failures, since free accepts NULL when the record itself was not
  // allocated.
  if (! block) {
    free(buf);
    return nullptr;
  }
  // The block arrives unfilled, so these two zeros terminate it both while empty and once full.
  block[0] = 0;
  block[size] = 0;
  return init(buf, true, size, block, 0, false);
}

Buf * buf_init_alloc_unfilled (Buf *buf, Uw size)
{
  U8 *block = static_cast<U8 *>(alloc_uninit(size + 1));
  if (! block)
    return nullptr;
  block[0] = 0;
  block[size] = 0;
  return init(buf, true, size, block, 0, false);
}

void buf_clean (Buf *buf)
{
  if (buf->free)
    free(buf->ptr);
}

void buf_delete (Buf *buf)
{
  buf_clean(buf);
  free(buf);
}

Buf * buf_empty (Buf *buf)
{
  buf->rpos = 0;
  buf->wpos = 0;
  return buf;
}

// Answers the unread count, which may be less than n at the end of the source. With rpos 6, wpos 8
// and n 4, two bytes are unread; if compaction drops 6, the positions become 0 and 2, and a
// callback adding 3 bytes makes the answer 5.
Sw buf_refill (Buf *buf, Sw n)
{
  if (n < 0) {
    err_puts("buf_refill: size < 0");
    return -1;
  }
  if (buf->read_only || ! n || buf->wpos - buf->rpos >= static_cast<Uw>(n))
    return static_cast<Sw>(buf->wpos - buf->rpos);
  Sw r = buf_refill_compact(buf, n);
  if (r < 0)
    return r;
  if (buf->refill)
    while (buf->wpos - buf->rpos < static_cast<Uw>(n)) {
      r = buf->refill(buf);
      if (r < 0)
        return r;
      if (! r) {
        // A full block cannot give the bytes wanted; at the end of the
        // source the answer is what is unread, as over memory.
        if (buf->wpos == buf->size)
          return -1;
        break;
      }
    }
  return static_cast<Sw>(buf->wpos - buf->rpos);
}

// Makes room at the end by dropping the bytes before m and lowering every position alike: with m
// 3, rpos 5 and wpos 9 become 2 and 6. Answers 1 even when nothing could be dropped, 0 for a
// read-only Buf and -1 for inconsistent positions.
Sw buf_refill_compact (Buf *buf, Sw n)
{
  (void) n;
  if (buf->read_only)
    return 0;
  Uw m = buf_save_min_rpos(buf);
  if (buf->wpos < m || buf->size < buf->wpos)
    return -1;
  if (! m)
    return 1;
  if (m < buf->wpos)
    memmove(buf->ptr, buf->ptr + m, buf->wpos - m);
  buf->rpos -= m;
  buf->wpos -= m;
  lower_saved(buf, m, true);
  return 1;
}

Sw buf_flush (Buf *buf)
{
  if (buf->flush)
    return buf->flush(buf);
  return static_cast<Sw>(buf->size - buf->wpos);
}

Sw buf_seek (Buf *buf, Sw offset, U8 from)
{
  if (buf->seek)
    return buf->seek(buf, offset, from);
  switch (from) {
  case 0: return buf_seek_set(buf, offset);
  // Relative to the read position: rpos 5 and offset -2 give 3.
  case 1: return buf_seek_set(buf, static_cast<Sw>(buf->rpos) + offset);
  case 2: return buf_seek_set(buf, static_cast<Sw>(buf->size) + offset);
  default:
    err_puts("buf_seek: invalid 'from' argument");
    return -1;
  }
}

// Moves rpos alone, within 0 to wpos, so earlier bytes can be read again; on failure rpos keeps
// its value.
Sw buf_seek_set (Buf *buf, Sw position)
{
  if (position < 0) {
    err_puts("buf_seek_set: negative position");
    return -1;
  }
  if (buf->size < buf->wpos) {
    err_puts("buf_seek_set: buf wpos > size");
    return -1;
  }
  if (static_cast<Uw>(position) > buf->wpos) {
    err_puts("buf_seek_set: position > buf wpos");
    return -1;
  }
  buf->rpos = static_cast<Uw>(position);
  return position;
}

Uw * buf_tell_r (Buf *buf, Uw *dest)
{
  if (buf->tell)
    return buf->tell(buf, dest);
  *dest = buf->rpos;
  return dest;
}

Uw * buf_tell_w (Buf *buf, Uw *dest)
{
  if (buf->tell)
    return buf->tell(buf, dest);
  *dest = buf->wpos;
  return dest;
}

// Over plain memory the total is what has been written, not the block's capacity.
Uw * buf_total_size (Buf *buf, Uw *dest)
{
  if (buf->total_size)
    return buf->total_size(buf, dest);
  *dest = buf->wpos;
  return dest;
}
