// BufRW, a read Buf and a write Buf over one descriptor.
#include "libtyx/buf/buf.h"
#include "libtyx/buf/buf_fd.h"
#include "libtyx/buf/buf_rw.h"

// Builds the pair in a local, so *rw stays untouched unless both allocations succeed. Call
// buf_rw_fd_close before buf_rw_clean, which deletes both buffers.
BufRW * buf_rw_init_alloc (BufRW *rw, Uw size)
{
  BufRW tmp;
  if (! (tmp.r = buf_new_alloc(size)))
    return nullptr;
  if (! (tmp.w = buf_new_alloc(size))) {
    buf_delete(tmp.r);
    return nullptr;
  }
  *rw = tmp;
  return rw;
}

BufRW * buf_rw_fd_open (BufRW *rw, int fd)
{
  if (! buf_fd_open_r(rw->r, fd))
    return nullptr;
  if (! buf_fd_open_w(rw->w, fd)) {
    // Close the read side again, so a failure does not leave the pair half open.
    buf_fd_close(rw->r);
    return nullptr;
  }
  return rw;
}

void buf_rw_fd_close (BufRW *rw)
{
  buf_fd_close(rw->r);
  buf_fd_close(rw->w);
}

void buf_rw_clean (BufRW *rw)
{
  buf_delete(rw->w);
  buf_delete(rw->r);
}
