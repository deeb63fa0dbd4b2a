/* tyx: the saved position every parse operation keeps in its own
 * activation; not exported. */
#ifndef TYX_BUF_PARSE_INTERNAL_H
#define TYX_BUF_PARSE_INTERNAL_H

#include "buf_save.h"
#include "types.h"

struct ParseSave {
  Buf *buf;
  BufSave save;
  explicit ParseSave (Buf *b) : buf(b) { buf_save_init(buf, &save); }
  ~ParseSave () { buf_save_clean(buf, &save); }
  // Rolls the read position back and answers r.
  Sw fail (Sw r)
  {
    buf_save_restore_rpos(buf, &save);
    return r;
  }
  void restore () { buf_save_restore_rpos(buf, &save); }
  void update () { buf_save_update(buf, &save); }
  ParseSave (const ParseSave &) = delete;
  ParseSave & operator= (const ParseSave &) = delete;
};

/* The gap between two parts of a construct: comments and white space
 * of any kind, newlines included, repeated until neither advances, so
 * that a comment on a line of its own is skipped wherever white space
 * is. Answers the bytes skipped or a negative read error. */
Sw buf_parse_gap (Buf *buf);

#endif
