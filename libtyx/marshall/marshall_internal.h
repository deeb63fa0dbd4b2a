/* tyx: what the files of the marshall format share: the markers, the
 * section a heap flag selects, raw appends and takes, the guard that
 * every count read is backed by the data after it, and the nesting
 * limit. Internal C++ header, not exported. */
#ifndef TYX_MARSHALL_INTERNAL_H
#define TYX_MARSHALL_INTERNAL_H

#include <cstring>
#include "libtyx/marshall/marshall.h"

namespace marshall_format {

/* Values nest at most this deep, written or read: a read recurses once
 * per nested value and the data is not trusted. The nodes of a list
 * do not nest: they are written and read in a loop. */
constexpr Uw depth_max = 1000;

/* Offsets of the heap start after the header. */
constexpr Uw header_size = 32;

/* The smallest encoding of a value: a tag's marker and type byte. Every
 * count of values read is held to the bytes left divided by this. */
constexpr Uw tag_size_min = 16;

inline Buf * section (Marshall *m, bool heap)
{
  return heap ? &m->heap : &m->buf;
}

inline Buf * section (MarshallRead *mr, bool heap)
{
  return heap ? &mr->heap : &mr->buf;
}

/* Appends n bytes to a section and counts them; false when they do not
 * fit (the sections have no sink). */
inline bool put (Marshall *m, bool heap, const void *data, Uw n)
{
  Buf *buf = section(m, heap);
  if (n > buf->size - buf->wpos)
    return false;
  memcpy(buf->ptr + buf->wpos, data, n);
  buf->wpos += n;
  (heap ? m->heap_pos : m->buf_pos) += n;
  return true;
}

inline Uw left (MarshallRead *mr, bool heap)
{
  Buf *buf = section(mr, heap);
  return buf->wpos > buf->rpos ? buf->wpos - buf->rpos : 0;
}

/* Consumes n bytes of a section into dest; false, consuming nothing,
 * when fewer are left. */
inline bool take (MarshallRead *mr, bool heap, void *dest, Uw n)
{
  if (left(mr, heap) < n)
    return false;
  Buf *buf = section(mr, heap);
  memcpy(dest, buf->ptr + buf->rpos, n);
  buf->rpos += n;
  return true;
}

/* Whether the unread bytes of a section begin with the n bytes of text
 * (consumed when they do). */
inline bool take_marker (MarshallRead *mr, bool heap, const char *text,
                         Uw n)
{
  Buf *buf = section(mr, heap);
  if (left(mr, heap) < n || memcmp(buf->ptr + buf->rpos, text, n))
    return false;
  buf->rpos += n;
  return true;
}

inline bool take_marker (MarshallRead *mr, bool heap, const char *text)
{
  return take_marker(mr, heap, text, strlen(text));
}

/* marshall_read_1 of a literal marker: its length known, its bytes
 * compared in place; a mismatch is reported by marshall_read_1. */
template <Uw N>
inline MarshallRead * read_marker (MarshallRead *mr, bool heap,
                                   const char (&text)[N])
{
  static_assert(N > 1, "a marker has a letter at least");
  if (mr) {
    Buf *buf = section(mr, heap);
    if (left(mr, heap) >= N - 1 &&
        ! memcmp(buf->ptr + buf->rpos, text, N - 1)) {
      buf->rpos += N - 1;
      return mr;
    }
  }
  return marshall_read_1(mr, heap, text);
}

/* Whether count items of at least `unit` bytes each can follow in the
 * section; reports "<who>: count larger than the data" otherwise, so
 * that nothing is allocated from a count the data does not back. */
bool backed (MarshallRead *mr, bool heap, Uw count, Uw unit,
             const char *who);

/* Reports "<who>: <what>" as one line; answers null of any pointer. */
std::nullptr_t fail (const char *who, const char *what);

/* The kinds of shared object. The reader's table knows a body by its
 * offset and the kind it was read as: a reference of another kind to
 * the same offset does not find it, so data that names one body as two
 * kinds never hands one record out as another. */
enum Shared : U8 {
  shared_any, shared_call, shared_callable, shared_complex, shared_cow,
  shared_frame, shared_list, shared_struct, shared_struct_type, shared_tag,
  shared_var, shared_sym, shared_facts, shared_pointer,
};

/* A reference of a kind: its offset, and the object already read from
 * that body as that kind, or null. */
MarshallRead * marshall_read_reference (MarshallRead *mr, bool heap,
                                        Shared kind, U64 *offset,
                                        void **present);

/* Records the object read from a body as a kind. */
bool marshall_read_known (MarshallRead *mr, Shared kind, U64 offset,
                          void *p);

/* The reader's table for the value being read: begun before a body is
 * read, so that a reference back into it is refused rather than read
 * without end, and ended once it is whole. Reset empties a table (the
 * writer's or the reader's) when a value at the top is done. */
bool marshall_read_begin_body (MarshallRead *mr, Shared kind, U64 offset,
                               void *p);
void marshall_read_end_body (MarshallRead *mr, Shared kind, U64 offset);

/* Counts a copy of the body read at `offset` for a later holder, as
 * many tags as reading it made; false after "<who>: copies larger than
 * the data" when that passes the size of the data. */
bool marshall_read_copy_body (MarshallRead *mr, Shared kind, U64 offset,
                              const char *who);
void marshall_table_reset (Ht *ht);

/* Keeps a heap cell the reader made and no record owns until the
 * reader's table is emptied; false, after releasing it, when it cannot
 * be kept. */
bool marshall_read_keep (MarshallRead *mr, Tag *tag);

/* A void cell of the reader's, for a value that no record keeps: it is
 * released (what it holds, then the cell) when the table is emptied.
 * Carved out of blocks of the reader's table, or allocated and kept
 * when there is none; NULL without the memory. */
Tag * marshall_read_cell (MarshallRead *mr);

/* marshall_read_ptag for a holder that keeps none of the values read:
 * a body read is read into a cell of the reader's (marshall_read_cell),
 * which a later reference to the body finds again. */
MarshallRead * marshall_read_ptag_kept (MarshallRead *mr, bool heap,
                                        Tag **dest);

/* The reader's table for a heap of about `count` bodies (it grows past
 * them); NULL when it cannot be allocated. */
MarshallReadTable * marshall_read_table_new (Uw count);
void marshall_read_table_delete (MarshallReadTable *table);

/* Empties the reader's table and releases what it kept. */
void marshall_read_table_reset (MarshallRead *mr);

/* Moves the heap read position to a body's offset; false when the
 * offset is not inside the heap section. */
bool marshall_read_seek_body (MarshallRead *mr, U64 offset);

/* A reader over a file mapped privately, for a reader done with the
 * file before its caller returns (an environment dump read at start-up:
 * mapped pages come from the page cache many at a time, where a block
 * read into fresh memory takes a fault a page). 1 with the mapping in
 * `*mapping`, which marshall_read_unmap releases once the reader is
 * cleaned; 0 when the file cannot be mapped (marshall_read_init_file
 * then says why); -1 after the messages of marshall_read_init_file when
 * it is no reader's data. */
int  marshall_read_init_mapped (MarshallRead *mr, const Str *path,
                                U8 **mapping, Uw *size);
void marshall_read_unmap (U8 *mapping, Uw size);

} // namespace marshall_format

#endif
