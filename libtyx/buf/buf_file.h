/* tyx: Buf sources and sinks over stdio streams. */
#ifndef TYX_BUF_FILE_H
#define TYX_BUF_FILE_H

#include "libtyx/base/types.h"

/* Attaches a caller's stdio stream to a Buf by installing callbacks that fill or drain its block,
   seek, and report position and total size. Closing flushes and frees only the attachment; the
   caller still calls fclose. */
TYX_EXTERN_C_BEGIN

TYX_API Buf *  buf_file_open_r (Buf *buf, FILE *fp);
TYX_API Buf *  buf_file_open_w (Buf *buf, FILE *fp);
TYX_API void   buf_file_close (Buf *buf);
TYX_API bool   buf_file_is_open (Buf *buf);
TYX_API FILE * buf_file_fp (Buf *buf);

TYX_API Sw     buf_file_open_r_refill (Buf *buf);
TYX_API Sw     buf_file_open_r_seek (Buf *buf, Sw offset, U8 from);
TYX_API Uw *   buf_file_open_r_tell (Buf *buf, Uw *dest);
TYX_API Sw     buf_file_open_w_flush (Buf *buf);
TYX_API Sw     buf_file_open_w_seek (Buf *buf, Sw offset, U8 from);
TYX_API Uw *   buf_file_open_w_tell (Buf *buf, Uw *dest);
TYX_API Uw *   buf_file_total_size (Buf *buf, Uw *dest);

TYX_EXTERN_C_END

#endif
