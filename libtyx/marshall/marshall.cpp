/* tyx: the frame of the marshall format: the writer and its two
 * sections, the 32-byte header, serialisation to a Buf, a Str or a
 * file, and the reader over a Str, bytes or a file. */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include "libtyx/marshall/marshall_internal.h"
#include "libtyx/base/alloc.h"
#include "libtyx/base/alloc_internal.h"
#include "libtyx/buf/buf_read.h"
#include "libtyx/buf/file.h"
#include "libtyx/buf/io.h"
#include "libtyx/print/io_inspect.h"
#include "libtyx/text/str.h"
#include "libtyx/value/sym.h"

using namespace marshall_format;

namespace {

constexpr char magic[] = "TYXMARSH";
constexpr Uw section_size = 0x8000000;
constexpr Uw to_str_size = 0x100000;
constexpr Uw read_window = 0x10000;
constexpr Uw writer_buckets = 1024;

struct Header {
  char magic[8];
  U64 heap_count;
  U64 heap_size;
  U64 main_size;
};
static_assert(sizeof(Header) == header_size, "the header has no padding");

// The heap count sizes the reader's offset table, and nothing in the
// data backs a count larger than the bodies the heap, or the data that
// is there, can hold.
Uw reader_buckets (Uw heap_count, Uw heap_size, Uw data_size)
{
  Uw size = heap_size < data_size ? heap_size : data_size;
  Uw most = size / tag_size_min + 64;
  return heap_count < most ? heap_count : most;
}

// Over `block` of `size` bytes, which the reader owns from here on:
// the header read, the main section after the heap, the heap a second
// view that never runs into the main section. Answers the failed step,
// or null.
// `owned`: the reader frees the block when it is cleaned, or when it
// cannot be set over it.
const char * init_block (MarshallRead *mr, U8 *block, Uw size,
                         bool owned = true)
{
  MarshallRead tmp = {};
  buf_init(&tmp.buf, owned, size, block);
  tmp.buf.wpos = size;
  if (! marshall_read_header(&tmp)) {
    buf_clean(&tmp.buf);
    return "marshall_read_header";
  }
  Uw heap_end = header_size + tmp.heap_pos;
  if (tmp.heap_pos > size || tmp.buf_pos > size ||
      heap_end + tmp.buf_pos != size) {
    ht_clean(&tmp.ht);
    marshall_read_table_delete(tmp.table);
    buf_clean(&tmp.buf);
    return "invalid buffer size";
  }
  tmp.buf.rpos = heap_end;
  buf_init(&tmp.heap, false, heap_end, block);
  tmp.heap.rpos = header_size;
  tmp.heap.wpos = heap_end;
  tmp.heap.read_only = true;
  *mr = tmp;
  return nullptr;
}

} // namespace

namespace marshall_format {

bool backed (MarshallRead *mr, bool heap, Uw count, Uw unit,
             const char *who)
{
  if (count <= left(mr, heap) / unit)
    return true;
  fail(who, "count larger than the data");
  return false;
}

std::nullptr_t fail (const char *who, const char *what)
{
  err_write_1(who);
  err_write_1(": ");
  err_puts(what);
  return nullptr;
}

} // namespace marshall_format

Marshall * marshall_init (Marshall *m)
{
  Marshall tmp = {};
  if (! ht_init(&tmp.ht, &g_sym_Tag, writer_buckets))
    return nullptr;
  tmp.ht.compare = marshall_read_ht_compare;
  tmp.ht.hash = marshall_read_ht_hash;
  if (! buf_init_alloc(&tmp.heap, section_size)) {
    ht_clean(&tmp.ht);
    return nullptr;
  }
  if (! buf_init_alloc(&tmp.buf, section_size)) {
    buf_clean(&tmp.heap);
    ht_clean(&tmp.ht);
    return nullptr;
  }
  *m = tmp;
  return m;
}

Marshall * marshall_new (void)
{
  Marshall *m = static_cast<Marshall *>(alloc(sizeof(Marshall)));
  if (m && ! marshall_init(m)) {
    free(m);
    return nullptr;
  }
  return m;
}

void marshall_clean (Marshall *m)
{
  buf_clean(&m->buf);
  buf_clean(&m->heap);
  ht_clean(&m->ht);
}

void marshall_delete (Marshall *m)
{
  marshall_clean(m);
  free(m);
}

Sw marshall_size (const Marshall *m)
{
  if (! m)
    return -1;
  return static_cast<Sw>(header_size + m->heap_pos + m->buf_pos);
}

Marshall * marshall_1 (Marshall *m, bool heap, const char *text)
{
  if (! m || ! text || ! text[0])
    return fail("marshall_1", "invalid argument");
  if (! put(m, heap, text, strlen(text)))
    return fail("marshall_1", "buf_write_1");
  return m;
}

Sw marshall_to_buf (Marshall *m, Buf *out)
{
  Header header;
  memcpy(header.magic, magic, sizeof(header.magic));
  header.heap_count = m->heap_count;
  header.heap_size = m->heap_pos;
  header.main_size = m->buf_pos;
  if (buf_write(out, &header, sizeof(header)) != sizeof(header)) {
    err_puts("marshall_to_buf: buf_write marshall header");
    return -1;
  }
  if (m->heap_pos &&
      buf_xfer(out, &m->heap, m->heap_pos) != static_cast<Sw>(m->heap_pos)) {
    err_puts("marshall_to_buf: buf_xfer heap");
    return -1;
  }
  if (m->buf_pos &&
      buf_xfer(out, &m->buf, m->buf_pos) != static_cast<Sw>(m->buf_pos)) {
    err_puts("marshall_to_buf: buf_xfer buf");
    return -1;
  }
  return marshall_size(m);
}

Str * marshall_to_str (Marshall *m, Str *dest)
{
  Buf scratch;
  if (! buf_init_alloc(&scratch, to_str_size))
    return nullptr;
  Str *r = nullptr;
  Sw size = marshall_to_buf(m, &scratch);
  if (size > 0 && str_init_alloc_copy(dest, static_cast<Uw>(size),
                                      scratch.ptr))
    r = dest;
  buf_clean(&scratch);
  return r;
}

// The sections go straight to the file: the bytes are those a Buf
// flushed to the file would receive, without a buffer of their size.
Sw marshall_to_file (Marshall *m, const Str *path)
{
  FILE *fp = file_open(path, "wb");
  if (! fp)
    return -1;
  Header header;
  memcpy(header.magic, magic, sizeof(header.magic));
  header.heap_count = m->heap_count;
  header.heap_size = m->heap_pos;
  header.main_size = m->buf_pos;
  bool ok = fwrite(&header, sizeof(header), 1, fp) == 1;
  if (! ok)
    err_puts("marshall_to_buf: buf_write marshall header");
  Buf *sections[] = {&m->heap, &m->buf};
  Uw sizes[] = {m->heap_pos, m->buf_pos};
  const char *what[] = {"marshall_to_buf: buf_xfer heap",
                        "marshall_to_buf: buf_xfer buf"};
  for (int i = 0; ok && i < 2; i++) {
    Buf *s = sections[i];
    if (s->wpos - s->rpos < sizes[i] ||
        (sizes[i] && fwrite(s->ptr + s->rpos, sizes[i], 1, fp) != 1)) {
      err_puts(what[i]);
      ok = false;
    }
    else
      s->rpos += sizes[i];
  }
  if (fclose(fp))
    ok = false;
  return ok ? marshall_size(m) : -1;
}

MarshallRead * marshall_read_init (MarshallRead *mr)
{
  MarshallRead tmp = {};
  if (! buf_init_alloc(&tmp.heap, read_window)) {
    err_puts("marshall_read_init: heap allocation error");
    return nullptr;
  }
  if (! buf_init_alloc(&tmp.buf, read_window)) {
    err_puts("marshall_read_init: buffer allocation error");
    buf_clean(&tmp.heap);
    return nullptr;
  }
  *mr = tmp;
  return mr;
}

MarshallRead * marshall_read_new (void)
{
  MarshallRead *mr = static_cast<MarshallRead *>(alloc(sizeof(*mr)));
  if (mr && ! marshall_read_init(mr)) {
    free(mr);
    return nullptr;
  }
  return mr;
}

MarshallRead * marshall_read_init_str (MarshallRead *mr, const Str *src)
{
  U8 *block = static_cast<U8 *>(malloc(src->size ? src->size : 1));
  if (! block) {
    err_puts("marshall_read_init_str: buf_init_str_copy");
    return nullptr;
  }
  if (src->size)
    memcpy(block, src->ptr, src->size);
  if (const char *failed = init_block(mr, block, src->size))
    return fail("marshall_read_init_str", failed);
  return mr;
}

MarshallRead * marshall_read_new_str (const Str *src)
{
  MarshallRead *mr = static_cast<MarshallRead *>(alloc(sizeof(*mr)));
  if (mr && ! marshall_read_init_str(mr, src)) {
    free(mr);
    return nullptr;
  }
  return mr;
}

MarshallRead * marshall_read_init_1 (MarshallRead *mr, const char *p,
                                     Uw size)
{
  if (! mr || ! p || ! size || size > U32_MAX)
    return fail("marshall_read_init_1", "invalid argument");
  Str src;
  str_init(&src, nullptr, size, p);
  return marshall_read_init_str(mr, &src);
}

namespace {

// The descriptor of a regular file that is not empty and whose size a
// reader takes, with that size; -1 when there is none such.
int open_regular (const Str *path, Uw *size)
{
  char name[PATH_MAX];
  if (! path->size || path->size >= sizeof(name) ||
      memchr(path->ptr, 0, path->size))
    return -1;
  memcpy(name, path->ptr, path->size);
  name[path->size] = 0;
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  if (fstat(fd, &st) || ! S_ISREG(st.st_mode) || st.st_size <= 0 ||
      static_cast<Uw>(st.st_size) > U32_MAX) {
    close(fd);
    return -1;
  }
  *size = static_cast<Uw>(st.st_size);
  return fd;
}

// The whole of such a file, in a block that the reading fills, none of
// it cleared first: a dump is read at every start. NULL when the file
// cannot be read so, for file_read_all to try again and say why.
U8 * read_block (const Str *path, Uw *size)
{
  Uw want;
  int fd = open_regular(path, &want);
  if (fd < 0)
    return nullptr;
  U8 *block = static_cast<U8 *>(alloc_uninit(want));
  if (block) {
    Uw done = 0;
    while (done < want) {
      ssize_t r = read(fd, block + done, want - done);
      if (r < 0 && errno == EINTR)
        continue;
      if (r <= 0)
        break;
      done += static_cast<Uw>(r);
    }
    if (done == want)
      *size = want;
    else {
      free(block);
      block = nullptr;
    }
  }
  close(fd);
  return block;
}

// The whole of such a file, mapped privately (a write to it stays in
// the process). NULL when it cannot be mapped.
U8 * map_block (const Str *path, Uw *size)
{
  Uw want;
  int fd = open_regular(path, &want);
  if (fd < 0)
    return nullptr;
  void *p = mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
  close(fd);
  if (p == MAP_FAILED)
    return nullptr;
  *size = want;
  return static_cast<U8 *>(p);
}

} // namespace

int marshall_format::marshall_read_init_mapped (MarshallRead *mr,
                                                const Str *path,
                                                U8 **mapping, Uw *size)
{
  *mapping = nullptr;
  U8 *block = map_block(path, size);
  if (! block)
    return 0;
  if (const char *failed = init_block(mr, block, *size, false)) {
    munmap(block, *size);
    err_write_1("marshall_read_init_file: ");
    err_inspect_str(path);
    err_write_1(": ");
    err_puts(failed);
    return -1;
  }
  // The mapping is the caller's to release, after the reader is cleaned.
  *mapping = block;
  return 1;
}

void marshall_format::marshall_read_unmap (U8 *mapping, Uw size)
{
  if (mapping)
    munmap(mapping, size);
}

// The whole file is read at once: its sizes are then checked against
// its length as a Str's are, and a value may be as long as the file.
MarshallRead * marshall_read_init_file (MarshallRead *mr, const Str *path)
{
  Uw size;
  U8 *block = read_block(path, &size);
  if (! block) {
    Str data;
    if (! file_read_all(path, &data)) {
      err_write_1("marshall_read_init_file: ");
      err_inspect_str(path);
      err_puts(": file_open buf");
      return nullptr;
    }
    block = static_cast<U8 *>(data.free);
    if (! block) {
      block = static_cast<U8 *>(malloc(data.size ? data.size : 1));
      if (! block)
        return nullptr;
      memcpy(block, data.ptr, data.size);
    }
    size = data.size;
  }
  if (const char *failed = init_block(mr, block, size)) {
    err_write_1("marshall_read_init_file: ");
    err_inspect_str(path);
    err_write_1(": ");
    err_puts(failed);
    return nullptr;
  }
  return mr;
}

MarshallRead * marshall_read_header (MarshallRead *mr)
{
  MarshallRead tmp = *mr;
  Header header;
  if (! take(&tmp, false, &header, sizeof(header))) {
    err_puts("marshall_read_header: buf_read");
    return nullptr;
  }
  if (memcmp(header.magic, magic, sizeof(header.magic))) {
    err_puts("marshall_read_header: invalid magic");
    return nullptr;
  }
  tmp.heap_count = header.heap_count;
  tmp.heap_pos = header.heap_size;
  tmp.buf_pos = header.main_size;
  if (tmp.heap_pos && ! tmp.heap_count) {
    err_puts("marshall_read_header: invalid heap count");
    return nullptr;
  }
  tmp.ht = {};
  tmp.table = nullptr;
  if (tmp.heap_count &&
      ! (tmp.table = marshall_read_table_new
         (reader_buckets(tmp.heap_count, tmp.heap_pos, left(&tmp, false))))) {
    err_puts("marshall_read_header: ht_init");
    return nullptr;
  }
  *mr = tmp;
  return mr;
}

void marshall_read_clean (MarshallRead *mr)
{
  marshall_read_table_reset(mr);
  if (mr->heap.ptr != mr->buf.ptr)
    buf_clean(&mr->heap);
  buf_clean(&mr->buf);
  ht_clean(&mr->ht);
  marshall_read_table_delete(mr->table);
  mr->table = nullptr;
}

void marshall_read_delete (MarshallRead *mr)
{
  marshall_read_clean(mr);
  free(mr);
}

Sw marshall_read_size (const MarshallRead *mr)
{
  return static_cast<Sw>(header_size + mr->heap_pos + mr->buf_pos);
}

MarshallRead * marshall_read_1 (MarshallRead *mr, bool heap,
                                const char *text)
{
  if (! mr || ! text || ! text[0])
    return fail("marshall_read_1", "invalid argument");
  if (take_marker(mr, heap, text))
    return mr;
  err_puts("marshall_read_1: buf_read_1");
  err_write_1("Expected: ");
  err_puts(text);
  err_puts("Buffer contents:");
  err_inspect_buf(section(mr, heap));
  return nullptr;
}
