// Internal to libtyx_pdf (C++): what the reader's two files share.
#pragma once

#include "libtyx/tyx.h"

namespace pdf {

// buf_seek to an absolute offset, moving only the read position when
// the offset lies in the block already loaded from a file: the body's
// objects mostly sit a few hundred bytes apart. The offset reached, or
// buf_seek's result.
inline Sw seek (Buf *buf, Sw offset)
{
  Uw here;
  if (buf->seek && offset >= 0 && buf->rpos <= buf->wpos &&
      buf_tell_r(buf, &here) && here >= buf->rpos) {
    Uw start = here - buf->rpos;
    Uw o = static_cast<Uw>(offset);
    if (o >= start && o - start < buf->wpos) {
      buf->rpos = o - start;
      return offset;
    }
  }
  return buf_seek(buf, offset, 0);
}

} // namespace pdf
