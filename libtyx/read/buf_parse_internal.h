/* tyx: what the readers share: the saved position every parse
 * operation keeps in its own activation, the tag wrappers, the move
 * of a record read on the stack to the heap, and the name helpers;
 * not exported. */
#ifndef TYX_BUF_PARSE_INTERNAL_H
#define TYX_BUF_PARSE_INTERNAL_H

#include <cstdlib>
#include "libtyx/base/alloc.h"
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
/* buf_parse_tag_<name>: `parse` reads the payload `field` of the cell,
 * whose type becomes `code` when it read something. */
#define TYX_PARSE_TAG(name, parse, field, code)                         \
  Sw buf_parse_tag_ ## name (Buf *buf, Tag *dest)                       \
  {                                                                     \
    Sw r = parse(buf, &dest->data.field);                               \
    if (r > 0)                                                          \
      dest->type = code;                                                \
    return r;                                                           \
  }

/* A record moved into a new heap block, or NULL. */
template <typename T>
T * parse_to_heap (const T *value)
{
  T *p = static_cast<T *>(alloc(sizeof(T)));
  if (p)
    *p = *value;
  return p;
}

/* The end of a reader that built its record on the stack: the record
 * moved to a new heap block at *dest, and `total` answered; without
 * memory the record is cleaned, the text rolled back and -1 answered. */
template <typename T>
Sw parse_keep (ParseSave &save, T *value, void (*clean) (T *), T **dest,
               Sw total)
{
  T *p = parse_to_heap(value);
  if (! p) {
    clean(value);
    return save.fail(-1);
  }
  *dest = p;
  return total;
}

/* A record read by `parse` on the stack and kept on the heap at *dest. */
template <typename T>
Sw parse_new (Buf *buf, T **dest, Sw (*parse) (Buf *, T *),
              void (*clean) (T *))
{
  ParseSave save(buf);
  T value;
  Sw r = parse(buf, &value);
  if (r <= 0)
    return r;
  return parse_keep(save, &value, clean, dest, r);
}

/* A record built from text by `init` in a new heap block, or NULL. */
template <typename T>
T * parse_new_1 (const char *text, T * (*init) (T *, const char *))
{
  T *p = static_cast<T *>(alloc(sizeof(T)));
  if (p && ! init(p, text)) {
    free(p);
    return nullptr;
  }
  return p;
}

/* Moves one character of the input into a name buffer; -1 when it
 * does not fit. */
Sw parse_move_character (Buf *buf, Buf *name);
/* The quoted form of a name: the one-byte prefix the caller peeked,
 * then a string literal; its symbol in *dest. A failure rolls the
 * text back to `save`. */
Sw parse_quoted_sym (Buf *buf, ParseSave &save, const Sym **dest);

/* Appends a cell (moved) at a list's tail link and advances it. */
bool parse_list_append (List ***tail, Tag *tag);

#endif
