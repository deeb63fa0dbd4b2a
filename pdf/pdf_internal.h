// Internal to libtyx_pdf (C++): what the reader's two files share.
#pragma once

#include <cstddef>
#include "libtyx/tyx.h"
#include "pdf/pdf_stream.h"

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

// Only a struct type laid out as the native record may receive or give
// a stream's members.
inline bool stream_layout_ok (const Struct *s)
{
  const StructType *st = s->pstruct_type;
  return st && st->offset && st->map.count >= 3 &&
    st->size >= offsetof(PDFStream, buf) &&
    st->offset[0] == offsetof(PDFStream, dictionary) &&
    st->offset[1] == offsetof(PDFStream, offset) &&
    st->offset[2] == offsetof(PDFStream, length);
}

} // namespace pdf
