/* tyx: the saved position every parse operation keeps in its own
 * activation; not exported. */
#ifndef TYX_BUF_PARSE_INTERNAL_H
#define TYX_BUF_PARSE_INTERNAL_H

#include "libtyx/buf/buf_save.h"
#include "libtyx/base/types.h"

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

/* Gaps inside brackets: comments, then white space, again until
 * neither advances; `who` (or none) names the reader in the message
 * of a failed step, with its place. */
Sw parse_gaps (Buf *buf, const char *who, int place);
void err_printf_place (const char *who, const char *step, int place);

/* "(" type name, "[size]" groups ")", and a capitalised dotted name;
 * both answer 0 for text that is not theirs. */
Sw parse_paren_type_name (Buf *buf, const Sym **dest);
Sw parse_module_name_sym (Buf *buf, const Sym **dest);
/* A call record moved to the heap, or NULL. */
Call * parse_call_to_heap (Call *call);

/* Appends a cell (moved) at a list's tail link and advances it. */
bool parse_list_append (List ***tail, Tag *tag);

#endif
