// The stack of saved positions of a Buf.
#include "libtyx/buf/buf_save.h"
#include "libtyx/buf/buf.h"

// Links the caller's save on top of the buffer's stack without allocating, so it must stay alive
// until buf_save_clean; restoring leaves it linked.
BufSave * buf_save_init (Buf *buf, BufSave *save)
{
  save->next = buf->save;
  save->line = buf->line;
  save->rpos = buf->rpos;
  save->wpos = buf->wpos;
  buf->save = save;
  return save;
}

BufSave * buf_save_clean (Buf *buf, BufSave *save)
{
  // Drops any newer saves above this one too, so clean in reverse order of init.
  buf->save = save->next;
  return save;
}

BufSave * buf_save_restore_rpos (Buf *buf, BufSave *save)
{
  buf->line = save->line;
  buf->rpos = save->rpos;
  return save;
}

BufSave * buf_save_restore_wpos (Buf *buf, BufSave *save)
{
  buf->line = save->line;
  buf->wpos = save->wpos;
  return save;
}

BufSave * buf_save_update (Buf *buf, BufSave *save)
{
  save->line = buf->line;
  save->rpos = buf->rpos;
  save->wpos = buf->wpos;
  return save;
}

Uw buf_save_min_rpos (const Buf *buf)
{
  // With rpos 10 and saves at 7 and 4 the result is 4, the earliest position a restore can return
  // to.
  Uw min = buf->rpos;
  for (const BufSave *s = buf->save; s; s = s->next)
    if (s->rpos < min)
      min = s->rpos;
  return min;
}

Uw buf_save_min_wpos (const Buf *buf)
{
  Uw min = buf->wpos;
  for (const BufSave *s = buf->save; s; s = s->next)
    if (s->wpos < min)
      min = s->wpos;
  return min;
}
