/* tyx: the stack of saved positions of a Buf. */
#ifndef TYX_BUF_SAVE_H
#define TYX_BUF_SAVE_H

#include "libtyx/base/types.h"

TYX_EXTERN_C_BEGIN

/* One saved read and write position; saves stack up. */
struct buf_save {
  BufSave *next;
  Sw line;
  Uw rpos;
  Uw wpos;
};

TYX_API BufSave * buf_save_init (Buf *buf, BufSave *save);
TYX_API BufSave * buf_save_clean (Buf *buf, BufSave *save);
TYX_API BufSave * buf_save_restore_rpos (Buf *buf, BufSave *save);
TYX_API BufSave * buf_save_restore_wpos (Buf *buf, BufSave *save);
TYX_API BufSave * buf_save_update (Buf *buf, BufSave *save);
TYX_API Uw        buf_save_min_rpos (const Buf *buf);
TYX_API Uw        buf_save_min_wpos (const Buf *buf);

TYX_EXTERN_C_END

#endif
