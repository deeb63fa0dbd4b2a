/* tyx: Buf, the one byte stream of the runtime: a fixed block with
 * read and write positions, a save stack, and callbacks to a source
 * or a sink. */
#ifndef TYX_BUF_H
#define TYX_BUF_H

#include <stdarg.h>
#include "libtyx/base/types.h"
#include "libtyx/buf/pretty.h"

/* Carries bytes through one block: writing advances wpos, reading advances rpos, and the bytes
   between them are unread. Without callbacks the block is the whole stream; when set, refill
   supplies more bytes, and flush, seek, tell and total_size answer in place of the block's own
   positions. A Buf must be initialised before use and is released with buf_clean, or with
   buf_delete when the record itself is on the heap. */
TYX_EXTERN_C_BEGIN

typedef Sw  (*f_buf_flush) (Buf *buf);
/* A negative answer is a failure and zero means no more bytes. buf_refill calls again after a
   positive answer until enough is unread, so the callback must advance wpos or the loop never
   ends. */
typedef Sw  (*f_buf_refill) (Buf *buf);
typedef Sw  (*f_buf_seek) (Buf *buf, Sw offset, U8 from);
typedef Uw *(*f_buf_tell) (Buf *buf, Uw *dest);
typedef Uw *(*f_buf_total_size) (Buf *buf, Uw *dest);

/* Readers and printers read its positions and bytes directly. */
struct buf {
  f_buf_flush flush;
  /* Set when the Buf owns ptr: buf_clean then passes it to free, so it must be the start of a heap
     block. */
  bool free;
  Sw line;
  Pretty pretty;
  U8 *ptr;
  /* Makes buf_refill and buf_refill_compact leave the bytes and positions alone, as borrowed
     memory needs. */
  bool read_only;
  f_buf_refill refill;
  /* Must stay at or below wpos: the unread count wpos - rpos is unsigned and would wrap. */
  Uw rpos;
  /* Saved positions are offsets into the same block, so code that shifts its bytes must lower them
     too. */
  BufSave *save;
  f_buf_seek seek;
  /* Capacity in bytes, without the terminating byte that allocated blocks have past it. */
  Uw size;
  f_buf_tell tell;
  f_buf_total_size total_size;
  void *user_ptr;
  Uw wpos;
};

/* Record, positions, refill and flush. */
TYX_API Buf * buf_init (Buf *buf, bool free, Uw size, U8 *ptr);
TYX_API Buf * buf_init_const (Buf *buf, Uw size, const U8 *ptr);
TYX_API Buf * buf_init_1 (Buf *buf, bool free, const char *text);
TYX_API Buf * buf_init_1_const (Buf *buf, const char *text);
TYX_API Buf * buf_init_1_copy (Buf *buf, const char *text);
/* Size 0 succeeds without allocating. */
TYX_API Buf * buf_init_alloc (Buf *buf, Uw size);
TYX_API Buf * buf_init_str (Buf *buf, bool free, const Str *str);
TYX_API Buf * buf_init_str_const (Buf *buf, const Str *str);
TYX_API Buf * buf_init_str_copy (Buf *buf, const Str *str);
TYX_API Buf * buf_new (bool free, Uw size, U8 *ptr);
TYX_API Buf * buf_new_alloc (Uw size);
TYX_API void  buf_clean (Buf *buf);
TYX_API void  buf_delete (Buf *buf);
TYX_API Buf * buf_empty (Buf *buf);
TYX_API Sw    buf_refill (Buf *buf, Sw n);
TYX_API Sw    buf_refill_compact (Buf *buf, Sw n);
/* Without a flush callback, answers the room left after wpos. */
TYX_API Sw    buf_flush (Buf *buf);
TYX_API Sw    buf_seek (Buf *buf, Sw offset, U8 from);
TYX_API Sw    buf_seek_set (Buf *buf, Sw position);
TYX_API Uw *  buf_tell_r (Buf *buf, Uw *dest);
TYX_API Uw *  buf_tell_w (Buf *buf, Uw *dest);
TYX_API Uw *  buf_total_size (Buf *buf, Uw *dest);

/* Writing. */
TYX_API Sw buf_write_u8 (Buf *buf, U8 v);
TYX_API Sw buf_write_s8 (Buf *buf, S8 v);
TYX_API Sw buf_write_bool (Buf *buf, Bool v);
TYX_API Sw buf_write_u16 (Buf *buf, U16 v);
TYX_API Sw buf_write_s16 (Buf *buf, S16 v);
TYX_API Sw buf_write_u32 (Buf *buf, U32 v);
TYX_API Sw buf_write_s32 (Buf *buf, S32 v);
TYX_API Sw buf_write_f32 (Buf *buf, F32 v);
TYX_API Sw buf_write_u64 (Buf *buf, U64 v);
TYX_API Sw buf_write_s64 (Buf *buf, S64 v);
TYX_API Sw buf_write_f64 (Buf *buf, F64 v);
TYX_API Sw buf_write_sw (Buf *buf, Sw v);
TYX_API Sw buf_write_uw (Buf *buf, Uw v);
TYX_API Sw buf_write_integer (Buf *buf, const Integer *i);
TYX_API Sw buf_write_character_utf8 (Buf *buf, Character c);
TYX_API Sw buf_write_str (Buf *buf, const Str *str);
TYX_API Sw buf_write_1 (Buf *buf, const char *text);
TYX_API Sw buf_write_str_without_indent (Buf *buf, const Str *str);
TYX_API Sw buf_f (Buf *buf, const char *format, ...)
  __attribute__((format(printf, 2, 3)));
TYX_API Sw buf_vf (Buf *buf, const char *format, va_list ap);
TYX_API Sw buf_write (Buf *buf, const void *data, Uw n);

/* Size twins: the count the writer would answer, on a Pretty. */
TYX_API Sw buf_write_character_utf8_size (Pretty *pretty, Character c);
TYX_API Sw buf_write_str_size (Pretty *pretty, const Str *str);
TYX_API Sw buf_write_1_size (Pretty *pretty, const char *text);
TYX_API Sw buf_write_str_without_indent_size (Pretty *pretty,
                                              const Str *str);
TYX_API Sw buf_u8_to_hex_size (Pretty *pretty, const U8 *byte);

TYX_API Sw buf_u8_to_hex (Buf *buf, const U8 *byte);
TYX_API Sw buf_str_to_hex (Buf *buf, const Str *str);
TYX_API Sw buf_xfer (Buf *dest, Buf *src, Uw n);
TYX_API Sw buf_xfer_reverse (Buf *src, Buf *dest);
TYX_API Str * buf_to_str (Buf *buf, Str *dest);

TYX_EXTERN_C_END

#endif
